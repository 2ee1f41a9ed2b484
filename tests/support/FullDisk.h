// Ways for a test to make file writes fail as they do on a full disk, without filling a real one.
#pragma once

#include <QString>
#include <sys/resource.h>
#include <sys/types.h>

namespace testsupport {

// A small tmpfs mounted on a folder inside a mount namespace of this process's own, so that the
// mount is private to the test and ends with the process whatever happens. Mounting needs the
// right to do so: where it is refused, Mounted() is false and Refusal() says why.
class SmallTmpfs
{
public:
    explicit SmallTmpfs(const QString& folder, int kilobytes = 64);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool Mounted() const { return m_mounted; }
    QString Refusal() const { return m_refusal; }
    // Takes up every free block with a filler file, so that the next write that needs a block
    // fails with "No space left on device". True when the file system is then full.
    bool Fill();

private:
    QString m_folder;
    bool m_mounted = false;
    QString m_refusal;
};

// For its life, no file of the process can grow beyond the given size: a write past it fails with
// "File too large" (the signal that would end the process is ignored meanwhile). It works for
// every user and needs no mount.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool Active() const { return m_active; }

private:
    struct rlimit m_previous
    {
    };
    void (*m_previousHandler)(int) = nullptr;
    bool m_active = false;
};

} // namespace testsupport
