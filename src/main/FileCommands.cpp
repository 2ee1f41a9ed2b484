#include "main/FileCommands.h"

#include "app/Session.h"
#include "main/CommandActions.h"
#include "main/EntryListView.h"
#include "main/FileNewRules.h"
#include "main/TcsFileNew.h"
#include "platform/SingleInstance.h"
#include "platform/WindowHelpers.h"
#include "store/Settings.h"
#include "store/StoreError.h"
#include "toolkit/DialogService.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <utility>

FileCommands::FileCommands(Session& session, MainView& view, QWidget* dialogOwner, QObject* parent)
    : QObject(parent), m_session(session), m_view(view)
{
    m_templatePath = QCoreApplication::applicationDirPath() + QStringLiteral("/default.qvd");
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
    // Queued: the command that made the session busy is still returning when it says so.
    connect(&m_session, &Session::BusyChanged, this, [this](bool busy) {
        if (!busy)
            QMetaObject::invokeMethod(this, &FileCommands::OpenHandedOverWhenIdle, Qt::QueuedConnection);
    });
}

void FileCommands::Bind(CommandActions& commands)
{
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
    if (path.isEmpty() || path == m_session.Store().DataFile())
        return;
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
    m_view.WMActivateInstance();
    m_handedOver = path;
    OpenHandedOverWhenIdle();
}

void FileCommands::OpenHandedOverWhenIdle()
{
    if (m_handedOver.isEmpty())
        return;
    bool waiting = m_session.Busy();
    // Held by guards: ending one dialog may end another one with it.
    QList<QPointer<QDialog>> dialogs;
    for (QDialog* dialog : ShownModalDialogs())
        dialogs << dialog;
    for (const QPointer<QDialog>& dialog : dialogs) {
        if (dialog.isNull() || !dialog->isVisible())
            continue;
        waiting = true;
        // Queued: the next try comes once the dialog's caller has returned, and so has ended what
        // it does after the dialog.
        connect(dialog, &QDialog::finished, this, &FileCommands::OpenHandedOverWhenIdle,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
        dialog->reject();
    }
    if (waiting)
        return;
    // A dialog that had come to the front has gone: the window comes itself.
    if (m_session.OpenFile(std::exchange(m_handedOver, QString())))
        m_view.WMActivateInstance();
}
