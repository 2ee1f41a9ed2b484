// The program's version number as text, for the About box and the update check. The version is
// the one the build was made with; there is no separate version resource to read.
#pragma once

#include <QString>

class acVerInfo
{
public:
    // The version this program was built as.
    acVerInfo();
    // A given version; each part must fit the 16-bit field of a file version, else the object is
    // not valid.
    acVerInfo(int major, int minor, int release, int build);

    bool Valid() const { return m_valid; }

    // shortForm: "major-minor"; otherwise "major.minor.release.build". "Unknown" when not valid.
    void FileVersion(bool shortForm, QString& text) const;
    // shortForm: "major-minor"; otherwise "major.minor.release". "Unknown" when not valid.
    void FileVersion3(bool shortForm, QString& text) const;

private:
    int m_major = 0;
    int m_minor = 0;
    int m_release = 0;
    int m_build = 0;
    bool m_valid = false;
};
