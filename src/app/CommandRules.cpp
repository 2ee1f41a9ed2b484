/*
 * Holds four fixed lists of command object names. Each list is built once, on the first call, into
 * a function-local static and returned by reference, so every caller shares the same list. The
 * unlocked list holds exactly the names of the open-file list and the locked list together, in an
 * order of its own.
 */
#include "app/CommandRules.h"

namespace CommandRules {

const QStringList& FileCommandButtons()
{
    // 22 names. All of them appear again in the unlocked list below.
    static const QStringList names = {"btnPAddA",     "btnPAddB",        "btnPEdit",   "btnPDel",
                                      "btnPLogon",    "btnPLogonSubmit", "btnGeneral", "btnOptionPass",
                                      "btnOGenerate", "btnReport",       "btnDBackup", "btnDRestore",
                                      "btnDExport",   "btnDImport",      "btnCopy",    "btnCheckDuplicates",
                                      "btnCheck",     "btnPing",         "btnMail",    "btnEExp",
                                      "btnECmd",      "btnFSave"};
    return names;
}

const QStringList& LockedCommandButtons()
{
    static const QStringList names = {"btnHSaver", "btnFStayOnTop", "btnFNew2",
                                      "btnFOpen2", "btnFOpen",      "btnFNew"};
    return names;
}

const QStringList& UnlockedCommandButtons()
{
    // 28 names: the 22 open-file names plus the 6 locked ones. A name added to or removed from
    // either list above needs the same change here.
    static const QStringList names = {
        "btnPAddA",        "btnPAddB",  "btnPEdit",   "btnPDel",     "btnPLogon",
        "btnPLogonSubmit", "btnCopy",   "btnEExp",    "btnECmd",     "btnHSaver",
        "btnFStayOnTop",   "btnFNew2",  "btnFOpen2",  "btnGeneral",  "btnOptionPass",
        "btnOGenerate",    "btnReport", "btnDBackup", "btnDRestore", "btnDExport",
        "btnDImport",      "btnFSave",  "btnFNew",    "btnFOpen",    "btnCheckDuplicates",
        "btnCheck",        "btnPing",   "btnMail"};
    return names;
}

const QStringList& AvailableCommands()
{
    // Also 28 names, but a different set. It adds the lock, exit, hide, capture, help and website
    // commands, and leaves out the general options, report, data, duplicate, check, ping and mail
    // ones.
    static const QStringList names = {
        "btnPLock",      "btnFNew",       "btnFNew2",     "btnFOpen",        "btnFOpen2",     "btnFSave",
        "btnExit",       "btnHSaver",     "btnHHelp",     "btnHAbout",       "btnHUpdate",    "btnHMorvenne2",
        "btnHMorvenne3", "btnHTutorials", "btnPLogon",    "btnPLogonSubmit", "btnOptionPass", "btnOGenerate",
        "btnPAddB",      "btnPAddA",      "btnPEdit",     "btnPDel",         "btnCopy",       "btnEExp",
        "btnECmd",       "btnHide",       "btnFStayOnTop", "btnScreenshot"};
    return names;
}

} // namespace CommandRules
