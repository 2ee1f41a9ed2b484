// Makes a folder the working folder of the process for the life of the object, and then goes back
// to the one before, so that whatever the program resolves against the working folder lands in
// the test's own home.
#pragma once

#include <QDir>
#include <QString>

namespace testsupport {

class WorkingFolder
{
public:
    explicit WorkingFolder(const QString& path) : m_previous(QDir::currentPath())
    {
        QDir().mkpath(path);
        QDir::setCurrent(path);
    }
    ~WorkingFolder() { QDir::setCurrent(m_previous); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    QString m_previous;
};

} // namespace testsupport
