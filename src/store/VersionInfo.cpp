/*
 * Holds the four parts of a version and formats them. The object is valid only when every part
 * lies in 0 to 65535, and an invalid one formats as "Unknown".
 */
#include "store/VersionInfo.h"

namespace {

bool fitsVersionField(int part)
{
    return part >= 0 && part <= 0xFFFF;
}

const QString unknownVersion = QStringLiteral("Unknown");

} // namespace

#if defined(QUILLABY_VERSION_MAJOR) && defined(QUILLABY_VERSION_MINOR) &&                                    \
    defined(QUILLABY_VERSION_RELEASE) && defined(QUILLABY_VERSION_BUILD)
// Uses the build's version macros when all four are defined.
acVerInfo::acVerInfo()
    : acVerInfo(QUILLABY_VERSION_MAJOR, QUILLABY_VERSION_MINOR, QUILLABY_VERSION_RELEASE,
                QUILLABY_VERSION_BUILD)
{
}
#else
// A build without version numbers reports its version as unknown.
acVerInfo::acVerInfo() = default;
#endif

acVerInfo::acVerInfo(int major, int minor, int release, int build)
    : m_major(major), m_minor(minor), m_release(release), m_build(build),
      m_valid(fitsVersionField(major) && fitsVersionField(minor) && fitsVersionField(release) &&
              fitsVersionField(build))
{
}

void acVerInfo::FileVersion(bool shortForm, QString& text) const
{
    if (!m_valid)
        text = unknownVersion;
    else if (shortForm)
        text = QStringLiteral("%1-%2").arg(m_major).arg(m_minor);
    else
        text = QStringLiteral("%1.%2.%3.%4").arg(m_major).arg(m_minor).arg(m_release).arg(m_build);
}

void acVerInfo::FileVersion3(bool shortForm, QString& text) const
{
    if (!m_valid)
        text = unknownVersion;
    else if (shortForm)
        text = QStringLiteral("%1-%2").arg(m_major).arg(m_minor);
    else
        text = QStringLiteral("%1.%2.%3").arg(m_major).arg(m_minor).arg(m_release);
}
