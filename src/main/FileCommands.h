// The file commands: New (a new file, an existing one, or the demo file made from the template),
// Open, Save As and Close; and the file a later start of the program hands over.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class CommandActions;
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

private:
    // A file handed over by a later start: the window comes forward and asks for the file's
    // password, as Open does. Whatever still works on the open file ends first, so that what it
    // writes goes to the file it came from: the dialogs over the window end as cancelled (a ping
    // or dead-links run stops and saves its dates), a command waiting in its nested event loop is
    // let finish. A file handed over meanwhile takes the place of the one waiting.
    void OpenHandedOverFile(const QString& path);
    void OpenHandedOverWhenIdle();

    Session& m_session;
    MainView& m_view;
    std::function<QString()> m_chooseFileToOpen;
    std::function<QString()> m_chooseFileToSave;
    std::function<bool(int&, QString&, QString&, bool&)> m_fileNewDialog;
    QString m_templatePath;
    // A handed-over file waiting for the work on the open file to end.
    QString m_handedOver;
};
