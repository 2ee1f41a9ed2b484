// The commands on entries: add, edit, duplicate, rename and delete the selected entry, log on to
// it, open its folder or a command prompt there, capture its page, mail its address, and the
// file's properties. Each
// command refuses a locked list itself, whatever state its button was left in.
#pragma once

#include "logon/ShellLaunch.h"
#include "main/DesktopPrograms.h"
#include "store/EntryStore.h"

#include <QObject>
#include <functional>

class CommandActions;
class EntryListView;
class QWidget;
class Session;

class EntryCommands : public QObject
{
    Q_OBJECT

public:
    // The dialogs are owned by `dialogOwner`; the file manager and the terminal are started through
    // `programs`.
    EntryCommands(Session& session, EntryListView& list, QWidget* dialogOwner, DesktopPrograms& programs,
                  QObject* parent = nullptr);

    // Gives the commands of this class their handlers.
    void Bind(CommandActions& commands);

    // Replaceable in tests: the entry editor of Add and Edit (record, keyword list, mode; true
    // when OK was pressed), the rename dialog (name, keywords, keyword list) and the starter of
    // the file manager and the terminal.
    void SetEditEntryDialog(std::function<bool(caBlock&, const QStringList&, bool)> dialog);
    void SetRenameDialog(std::function<bool(QString&, QString&, const QStringList&)> dialog);
    void SetStartProgram(std::function<void(DesktopPrograms::Program, const ShellRequest&)> start);

    // True while the edit command puts its button back up: no tooltip is built meanwhile.
    bool EditGuard() const { return m_editGuard; }

    // Add: an empty entry, or from the global add key one started from the browser's history.
    void btnPAddAClick(bool fromHotKey = false);
    void btnPEditClick();
    void btnPDelClick();
    void btnCopyClick();
    void mnuPmRenameClick();
    void btnEExpClick();
    void btnECmdClick();
    // Logon and "Logon and Submit" for the selected entry.
    void btnPLogonClick(bool submit);
    void btnScreenshotClick();
    // The selected entry's address into a new mail.
    void btnMailClick();
    void btnOptionPassClick();

    // Reads the entry with the id; says so and gives false when no entry has it any more.
    bool ReadEntry(int id, caBlock& entry);

signals:
    // The edit command's button is to be shown released.
    void EditButtonReleased();

private:
    // The selected row's entry; the select-an-item hint when no row is selected.
    bool ReadSelectedEntry(caBlock& entry);

    Session& m_session;
    EntryListView& m_list;
    QWidget* m_dialogOwner;
    std::function<bool(caBlock&, const QStringList&, bool)> m_editEntryDialog;
    std::function<bool(QString&, QString&, const QStringList&)> m_renameDialog;
    std::function<void(DesktopPrograms::Program, const ShellRequest&)> m_startProgram;
    bool m_editGuard = false;
};
