/*
 * Runs the file commands against the session and opens files that a later start of the program
 * hands over. The dialogs are held as replaceable functions set up in the constructor, and Bind
 * wires the command names to the click handlers. A handed-over file is kept in m_handOver and
 * retried through a single queued call whenever the session stops being busy, WorkEnded is called,
 * or any top-level window shows or hides. While the file waits, an application-wide event filter
 * and a HandOverNotice stay in place, and EndWaiting removes both once the file is taken.
 */
#include "main/FileCommands.h"

#include "app/Session.h"
#include "main/CommandActions.h"
#include "main/EntryListView.h"
#include "main/FileNewRules.h"
#include "main/HandOverNotice.h"
#include "main/TcsFileNew.h"
#include "platform/SingleInstance.h"
#include "platform/WindowHelpers.h"
#include "store/Settings.h"
#include "store/StoreError.h"
#include "toolkit/DialogService.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>
#include <utility>

FileCommands::FileCommands(Session& session, MainView& view, QWidget* dialogOwner, QObject* parent)
    : QObject(parent), m_session(session), m_view(view), m_window(dialogOwner)
{
    m_templatePath = QCoreApplication::applicationDirPath() + QStringLiteral("/default.qvd");
    // Both file dialogs start in the folder of the session's current data file.
    m_chooseFileToOpen = [this, dialogOwner] {
        return QFileDialog::getOpenFileName(dialogOwner, QString(),
                                            QFileInfo(m_session.DataFile()).absolutePath(),
                                            QStringLiteral("Quillaby Files (*.qvkx)"));
    };
    m_chooseFileToSave = [this, dialogOwner] {
        QFileDialog dialog(dialogOwner, QString(), QFileInfo(m_session.DataFile()).absolutePath(),
                           QStringLiteral("Quillaby Files (*.qvkx)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("qvkx"));
        // The replace question is asked by Save As itself, once.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    m_fileNewDialog = [](int& mode, QString& path, QString& password, bool& forceDemo) {
        return ShowFileNewDialog(mode, path, password, forceDemo);
    };
    // Later: the command that made the session busy is still returning when it says so.
    connect(&m_session, &Session::BusyChanged, this, [this](bool busy) {
        // Only the change to idle matters: a handed-over file may be waiting for the busy command
        // to end.
        if (!busy)
            RetryHandedOverLater();
    });
}

void FileCommands::Bind(CommandActions& commands)
{
    // Each binding calls the handler through a member pointer on this object, so btnFNew2 and
    // btnFOpen2 reach the same handlers as btnFNew and btnFOpen.
    const auto bind = [&](const char* name, void (FileCommands::*handler)()) {
        commands.Bind(QLatin1String(name), [this, handler] { (this->*handler)(); });
    };
    bind("btnFNew", &FileCommands::btnFNewClick);
    bind("btnFNew2", &FileCommands::btnFNewClick);
    bind("btnFOpen", &FileCommands::btnFOpenClick);
    bind("btnFOpen2", &FileCommands::btnFOpenClick);
    bind("btnFSave", &FileCommands::btnFSaveClick);
}

QString FileCommands::DefaultDataFile() const
{
    return GetProductDocumentsDir() + QStringLiteral("qvk-data.qvkx");
}

bool FileCommands::CreateFromTemplate()
{
    const QString notice = CopyDataFileTemplate(m_templatePath, DefaultDataFile());
    if (notice.isEmpty())
        return true;
    ShowInfo(QString(), notice, QString());
    return false;
}

void FileCommands::btnFNewClick()
{
    int mode = 0;
    QString path;
    QString password;
    bool forceDemo = false;
    if (!m_fileNewDialog(mode, path, password, forceDemo)) {
        m_session.UpdateCaption();
        return;
    }
    // A path that already holds a file is opened with its own password, never re-keyed.
    if (mode == 0 && QFileInfo::exists(path))
        mode = 1;
    if (mode == 0) {
        m_session.CreateFile(path, password);
        return;
    }
    if (mode == 1) {
        m_session.OpenFile(path);
        return;
    }
    // Any other mode is the demo. An existing default file is opened unless forceDemo asks for a
    // fresh copy, and that copy is made only after the user answers 1 to the replace question.
    const QString defaultFile = DefaultDataFile();
    const bool exists = QFileInfo::exists(defaultFile);
    if (exists && !forceDemo) {
        m_session.OpenFile(defaultFile);
        return;
    }
    if (exists && AskYesNo(QString(),
                           QStringLiteral("The demo database ") + HtmlText(defaultFile) +
                               QStringLiteral(" already exists. Replace it with a new demo database?"),
                           QString()) != 1)
        return;
    if (!CreateFromTemplate())
        return;
    // The session is pointed at the fresh copy with MasterPassword and the AdminM fields emptied,
    // then locked, and the view shows the first-password page for that file.
    m_session.Store().SetDataFile(defaultFile);
    m_session.Store().MasterPassword.clear();
    m_session.Store().AdminM2.clear();
    m_session.Store().AdminM3.clear();
    m_session.Store().AdminM4.clear();
    m_session.UpdateFileState();
    m_session.SetLocked(true);
    m_view.LockCommand();
    m_view.ShowFirstPasswordPage(defaultFile);
}

void FileCommands::btnFOpenClick()
{
    const QString path = m_chooseFileToOpen();
    if (path.isEmpty())
        return;
    m_session.OpenFile(path);
}

void FileCommands::btnFSaveClick()
{
    const QString path = m_chooseFileToSave();
    // Choosing the file already in use does nothing.
    if (path.isEmpty() || path == m_session.Store().DataFile())
        return;
    // Any answer other than 1 keeps the existing file.
    if (QFileInfo::exists(path) &&
        AskYesNo(QString(), HtmlText(path) + QStringLiteral(" already exists. Do you want to replace it?"),
                 QString()) != 1)
        return;
    m_session.SaveAs(path);
}

void FileCommands::btnFCloseClick()
{
    m_session.CloseFile();
}

void FileCommands::ListenForSecondInstance(SingleInstance& instance)
{
    // Queued: the later start has its answer before anything here shows a dialog.
    connect(
        &instance, &SingleInstance::activationRequested, this, [this] { m_view.WMActivateInstance(); },
        Qt::QueuedConnection);
    connect(&instance, &SingleInstance::fileHandedOver, this, &FileCommands::OpenHandedOverFile,
            Qt::QueuedConnection);
}

void FileCommands::OpenHandedOverFile(const QString& path)
{
    // The window comes forward at once, before it is known whether the file can open now.
    m_view.WMActivateInstance();
    m_handOver.Take(path);
    OpenHandedOverWhenIdle();
}

HandOverNotice* FileCommands::WaitingNotice() const
{
    return m_notice.data();
}

void FileCommands::WorkEnded()
{
    RetryHandedOverLater();
}

void FileCommands::RetryHandedOverLater()
{
    // std::exchange sets the flag and returns its old value, so a request made while a call is
    // already queued returns early. OpenHandedOverWhenIdle clears the flag first thing.
    if (!m_handOver.Waiting() || std::exchange(m_retryQueued, true))
        return;
    QMetaObject::invokeMethod(this, &FileCommands::OpenHandedOverWhenIdle, Qt::QueuedConnection);
}

void FileCommands::OpenHandedOverWhenIdle()
{
    m_retryQueued = false;
    if (!m_handOver.Waiting())
        return;
    // A modal window that is no dialog counts as one.
    const int dialogs = std::max(static_cast<int>(ShownModalDialogs().size()),
                                 QApplication::activeModalWidget() != nullptr ? 1 : 0);
    // Example: an empty ShownModalDialogs list with a modal window active gives dialogs = max(0,
    // 1) = 1.
    const WorkUnderWay work{dialogs, m_view.AddWizardShown(), m_session.Busy()};
    const QString file = m_handOver.TakeWhenFree(work);
    // An empty result means the work still holds the file back. The notice is shown or updated,
    // and the next Show or Hide event tries again.
    if (file.isEmpty()) {
        ShowWaitingNotice(work);
        return;
    }
    // The filter and the notice go before OpenFile, which may ask for the file's password in a
    // dialog of its own.
    EndWaiting();
    // A dialog that had come to the front has gone: the window comes itself.
    if (m_session.OpenFile(file))
        m_view.WMActivateInstance();
}

void FileCommands::ShowWaitingNotice(const WorkUnderWay& work)
{
    // Every window shown or hidden may be a dialog opened or closed: each is a reason to look again.
    qApp->installEventFilter(this);
    // Beside the window the user works in, where it is seen whatever covers the main window.
    QWidget* anchor = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : m_window;
    // A notice beside a different window is deleted and rebuilt, because its anchor is its parent
    // and also the window it follows.
    if (m_notice && m_notice->Anchor() != anchor)
        delete m_notice;
    if (!m_notice)
        m_notice = new HandOverNotice(anchor);
    m_notice->SetText(m_handOver.NoticeText(work));
}

void FileCommands::EndWaiting()
{
    // Deleting through the QPointer leaves m_notice null, so WaitingNotice returns nullptr
    // afterwards.
    qApp->removeEventFilter(this);
    delete m_notice;
}

bool FileCommands::eventFilter(QObject* watched, QEvent* event)
{
    // The notice itself is skipped, because its own showing and hiding says nothing about the
    // user's work. The filter never consumes an event.
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && watched->isWidgetType() &&
        watched != m_notice && static_cast<QWidget*>(watched)->isWindow())
        RetryHandedOverLater();
    return QObject::eventFilter(watched, event);
}
