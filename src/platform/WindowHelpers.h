// Small window services the rest of the program shares: bringing a window to the front, dropping
// queued keystrokes before a dialog opens, ending the modal dialogs still open, and the folder
// picker.
#pragma once

#include <QList>
#include <QString>

class QDialog;
class QWidget;

// Restores the window when asked and it is minimised, raises and activates it; true when it is
// the active window afterwards.
bool ForceForegroundWindow(QWidget* window, bool restore);

// Puts a window in or out of the stay-on-top band without moving or sizing it; false when it is
// not a window.
bool SetWindowTopmost(QWidget* window, bool onTop);

// Drops every keystroke still waiting in the queue, so that the key that started a command does
// not reach the dialog the command opens.
void FlushKeyMessages();

// The modal dialogs shown now, over any window of the program.
QList<QDialog*> ShownModalDialogs();
// Every modal dialog still shown ends as cancelled.
void RejectModalDialogs();

// The folder picker over the active window; path is empty when the user cancels.
void BrowseForFolder(const QString& title, int flags, QString& path);
