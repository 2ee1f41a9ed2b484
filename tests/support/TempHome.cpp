/*
 * Saves whether and how QUILLABY_HOME was set, points it at the temporary folder, then restores or
 * clears it.
 */
#include "support/TempHome.h"

namespace testsupport {

TempHome::TempHome()
    : m_previous(qgetenv("QUILLABY_HOME")), m_hadPrevious(qEnvironmentVariableIsSet("QUILLABY_HOME"))
{
    qputenv("QUILLABY_HOME", m_dir.path().toLocal8Bit());
}

TempHome::~TempHome()
{
    if (m_hadPrevious)
        qputenv("QUILLABY_HOME", m_previous);
    else
        qunsetenv("QUILLABY_HOME");
}

} // namespace testsupport
