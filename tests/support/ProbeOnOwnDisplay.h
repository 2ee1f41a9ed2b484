// A probe: a small program of a test's own that shows windows and prints what it sees, run on an X
// server of the test's own at a given scale factor (which is fixed once an application starts),
// with a home folder of its own.
#pragma once

#include <QString>
#include <QStringList>

namespace testsupport {

struct ProbeRun
{
    // What the probe printed on its standard output.
    QString output;
    // Why it did not run to its end with code 0; empty when it did.
    QString problem;
};

// screen: Xvfb's screen ("1280x1024x24"); scale: QT_SCALE_FACTOR ("1", "1.25").
ProbeRun RunProbeOnOwnDisplay(const QString& program, const QString& screen, const QString& scale,
                              const QStringList& arguments = {});

} // namespace testsupport
