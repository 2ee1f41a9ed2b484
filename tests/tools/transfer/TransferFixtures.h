// Where the transfer tests find their files: our own small fixtures and golden files beside the
// tests, and the real files written by browsers in the shared folder next to the project.
#pragma once

#include <QDir>
#include <QString>

namespace testsupport {

inline QString TransferFixture(const QString& name)
{
    return QStringLiteral(QUILLABY_SOURCE_DIR "/tests/tools/transfer/fixtures/") + name;
}

inline QString TransferGolden(const QString& name)
{
    return QStringLiteral(QUILLABY_SOURCE_DIR "/tests/tools/transfer/golden/") + name;
}

// The real-world files, beside the project or in the machine's shared folder (where a worktree
// lives apart from the project); empty when neither is there.
inline QString RealWorldFolder()
{
    for (const QString& folder :
         {QDir::cleanPath(QStringLiteral(QUILLABY_SOURCE_DIR "/../shared/fixtures/real-world")),
          QStringLiteral("/work/shared/fixtures/real-world")}) {
        if (QDir(folder).exists())
            return folder;
    }
    return {};
}

} // namespace testsupport

#define REQUIRE_REAL_WORLD(folder)                                                                           \
    const QString folder = testsupport::RealWorldFolder();                                                   \
    if (folder.isEmpty())                                                                                    \
    GTEST_SKIP() << "The real-world fixtures (../shared/fixtures/real-world beside the project) are absent"
