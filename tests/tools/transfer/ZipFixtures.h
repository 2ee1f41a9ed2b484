// Zip archives made member by member, for the restore's crafted cases: any name, any content,
// and the Unix file type a member says it had.
#pragma once

#include "store/DataFile.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QVector>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

namespace testsupport {

struct ZipMember
{
    QByteArray name;
    QByteArray content;
    // The Unix mode the archive records for the member; 0 records none.
    mode_t mode = 0;
};

inline void MakeZip(const QString& path, const QVector<ZipMember>& members)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr) << "libzip error " << error;
    for (const ZipMember& member : members) {
        // The buffer must live until zip_close: keep a copy libzip frees.
        void* copy = std::malloc(static_cast<size_t>(std::max<qsizetype>(member.content.size(), 1)));
        std::memcpy(copy, member.content.constData(), static_cast<size_t>(member.content.size()));
        zip_source_t* source =
            zip_source_buffer(archive, copy, static_cast<zip_uint64_t>(member.content.size()), 1);
        ASSERT_NE(source, nullptr);
        const zip_int64_t index = zip_file_add(archive, member.name.constData(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << zip_strerror(archive);
        if (member.mode != 0) {
            ASSERT_EQ(zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                                       ZIP_OPSYS_UNIX,
                                                       static_cast<zip_uint32_t>(member.mode) << 16),
                      0);
        }
    }
    ASSERT_EQ(zip_close(archive), 0) << zip_strerror(archive);
}

// A member's content that starts as every data file does, followed by noise: what a backup
// holds, as far as the restore looks at it.
inline QByteArray DataFileMember(int noiseBytes, quint32 seed = 11)
{
    QByteArray bytes = DataFile::Header();
    QRandomGenerator generator(seed);
    for (int i = 0; i < noiseBytes; ++i)
        bytes.append(static_cast<char>(generator.bounded(256)));
    return bytes;
}

// The names of an archive's members, as libzip reads them.
inline QStringList ZipMemberNames(const QString& path)
{
    QStringList names;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, nullptr);
    if (!archive)
        return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
        names.append(QString::fromUtf8(zip_get_name(archive, static_cast<zip_uint64_t>(i), 0)));
    zip_discard(archive);
    return names;
}

} // namespace testsupport
