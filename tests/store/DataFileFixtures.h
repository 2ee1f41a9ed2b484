// Data files built by hand from the format's rules, with OpenSSL standing in for our cipher, so
// that reading is tested against bytes our own writer did not make.
#pragma once

#include "cipher/DataFileCipher.h"
#include "store/DataFile.h"
#include "support/OpenSslReference.h"

#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace testsupport {

inline QByteArray Utf16BeWithBom(const QString& text)
{
    QByteArray bytes("\xFE\xFF", 2);
    for (const QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() >> 8));
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
    }
    return bytes;
}

inline QByteArray ReferenceEncipher(const QByteArray& plain)
{
    Bytes key(dec::kDefaultDataFileKeyPhrase, dec::kDefaultDataFileKeyPhrase + 27);
    key.resize(32, 0);
    const Bytes coded = OpenSslFeedbackXorEncode(key, Bytes(plain.begin(), plain.end()));
    return QByteArray(reinterpret_cast<const char*>(coded.data()), static_cast<qsizetype>(coded.size()));
}

// The whole file for a document given as text: header line, then the enciphered UTF-16BE text.
inline QByteArray HandBuiltDataFile(const QString& documentText)
{
    return QByteArray("QV10, Quillaby v1.0 Data File \r\n\x1A", 33) +
           ReferenceEncipher(Utf16BeWithBom(documentText));
}

inline void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The document text of a data file written by us, deciphered with our own routines.
inline QString DocumentText(const QString& path)
{
    DataFile file;
    const QByteArray plain = file.DecipherImage(ReadFile(path));
    QString text;
    for (qsizetype i = 2; i + 1 < plain.size(); i += 2)
        text.append(QChar(static_cast<char16_t>((static_cast<unsigned char>(plain[i]) << 8) |
                                                static_cast<unsigned char>(plain[i + 1]))));
    return text;
}

} // namespace testsupport
