// The file commands: New (a new file, an existing one, or the demo file made from the template),
// Open, Save As and Close.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class CommandActions;
class MainView;
class QWidget;
class Session;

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

private:
    Session& m_session;
    MainView& m_view;
    std::function<QString()> m_chooseFileToOpen;
    std::function<QString()> m_chooseFileToSave;
    std::function<bool(int&, QString&, QString&, bool&)> m_fileNewDialog;
    QString m_templatePath;
};
