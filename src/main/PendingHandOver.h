// A file that a later start of the program handed over while the user works in the window: it
// waits until the user has ended that work, so that no dialog ends and no run is cancelled for it.
#pragma once

#include <QString>

// What on the window holds a handed-over file back.
struct WorkUnderWay
{
    // Modal dialogs shown: an entry editor, Options, a tool's dialog, a question.
    int dialogs = 0;
    // The "Add using Browser" page, which is a page of the window, not a dialog.
    bool addWizard = false;
    // A command waiting in its nested event loop (a log-on for its page).
    bool busy = false;

    bool Any() const { return dialogs > 0 || addWizard || busy; }
};

class PendingHandOver
{
public:
    // The file waits from now on. One that waited already gives way to it: the file the user
    // asked for last is the one that opens.
    void Take(const QString& path);
    bool Waiting() const { return !m_file.isEmpty(); }
    const QString& File() const { return m_file; }
    // The file that waited before and gave way to File(); empty when none did.
    const QString& Replaced() const { return m_replaced; }

    // The file to open, which then no longer waits, when nothing is under way; empty otherwise.
    QString TakeWhenFree(const WorkUnderWay& work);

    // What the user is told while the file waits for the work.
    QString NoticeText(const WorkUnderWay& work) const;

private:
    QString m_file;
    QString m_replaced;
};
