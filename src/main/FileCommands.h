// The file commands: New (a new file, an existing one, or the demo file made from the template),
// Open, Save As and Close; and the file a later start of the program hands over.
#pragma once

#include "main/PendingHandOver.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class CommandActions;
class HandOverNotice;
class MainView;
class QWidget;
class Session;
class SingleInstance;

class FileCommands : public QObject
{
    Q_OBJECT

public:
    FileCommands(Session& session, MainView& view, QWidget* dialogOwner, QObject* parent = nullptr);

    void Bind(CommandActions& commands);

    // Replaceable in tests: the file dialogs of Open and Save As and the new/open dialog (mode,
    // path, password, force a new demo file; true when OK was pressed).
    void SetChooseFileToOpen(std::function<QString()> choose) { m_chooseFileToOpen = std::move(choose); }
    void SetChooseFileToSave(std::function<QString()> choose) { m_chooseFileToSave = std::move(choose); }
    void SetFileNewDialog(std::function<bool(int&, QString&, QString&, bool&)> dialog)
    {
        m_fileNewDialog = std::move(dialog);
    }
    // The data-file template a first start copies; beside the program unless a test moves it.
    void SetTemplatePath(const QString& path) { m_templatePath = path; }

    QString DefaultDataFile() const;

    void btnFNewClick();
    void btnFOpenClick();
    void btnFSaveClick();
    void btnFCloseClick();

    // Copies the template onto the default data file; false (after its notice) when it cannot.
    bool CreateFromTemplate();

    // What a later start asks of this one: the window to come forward, or a file to open.
    void ListenForSecondInstance(SingleInstance& instance);
    // Work on the window that is no dialog (the "Add using Browser" page) has ended: a handed-over
    // file that waited for it opens unless other work still holds it back.
    void WorkEnded();
    // The notice of a handed-over file that waits; none while no file waits.
    HandOverNotice* WaitingNotice() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A file handed over by a later start: the window (or the dialog on top) comes forward and the
    // file is opened, asking for its password as Open does, once the user has ended the work under
    // way: the open dialogs closed, "Add using Browser" left, a command waiting in its nested event
    // loop finished. Nothing is ended or cancelled for it, so nothing the user typed is lost, and a
    // ping or dead-links run saves into its own file when the user closes it. Meanwhile a notice
    // beside the window the user works in says so. A file handed over meanwhile takes the place of
    // the one waiting.
    void OpenHandedOverFile(const QString& path);
    void OpenHandedOverWhenIdle();
    // The next try, once what the event at hand belongs to has returned; one at a time.
    void RetryHandedOverLater();
    void ShowWaitingNotice(const WorkUnderWay& work);
    void EndWaiting();

    Session& m_session;
    MainView& m_view;
    std::function<QString()> m_chooseFileToOpen;
    std::function<QString()> m_chooseFileToSave;
    std::function<bool(int&, QString&, QString&, bool&)> m_fileNewDialog;
    QString m_templatePath;
    QWidget* m_window;
    // A handed-over file waiting for the work on the window to end.
    PendingHandOver m_handOver;
    QPointer<HandOverNotice> m_notice;
    bool m_retryQueued = false;
};
