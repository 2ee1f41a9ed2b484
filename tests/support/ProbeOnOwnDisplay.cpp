/*
 * Runs a probe program to its end on a fresh Xvfb server, with a temporary home folder and a
 * chosen Qt scale factor. It returns what the probe printed and, if the run failed, why. The
 * server and the folder live only for the duration of this call.
 */
#include "support/ProbeOnOwnDisplay.h"

#include "support/OwnXServer.h"
#include "support/TempHome.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace testsupport {

ProbeRun RunProbeOnOwnDisplay(const QString& program, const QString& screen, const QString& scale,
                              const QStringList& arguments)
{
    ProbeRun run;
    // Destroyed at return, which is after the probe has ended or been killed.
    OwnXServer server(screen);
    if (server.Display().isEmpty()) {
        run.problem = QStringLiteral("Xvfb did not start");
        return run;
    }
    TempHome home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Any platform chosen for the test process is not passed on to the probe.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("DISPLAY"), server.Display());
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
    // The temporary folder is the probe's home; it is removed at return.
    environment.insert(QStringLiteral("QUILLABY_HOME"), home.path());
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(program, arguments);
    // The probe gets two minutes; if it is still running after that, it is killed and reaped.
    if (!probe.waitForFinished(120000)) {
        probe.kill();
        probe.waitForFinished(5000);
        run.problem = QStringLiteral("%1 did not end").arg(program);
    } else if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
        run.problem = QStringLiteral("%1 ended with code %2: %3")
                          .arg(program)
                          .arg(probe.exitCode())
                          .arg(QString::fromLocal8Bit(probe.readAllStandardError()));
    }
    // The output is read in every case, so a failed run still shows what the probe printed.
    run.output = QString::fromUtf8(probe.readAllStandardOutput());
    return run;
}

} // namespace testsupport
