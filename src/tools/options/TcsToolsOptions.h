// The "Options" dialog: the main window's start-up and behaviour settings, its two hot keys and the
// external file manager (handed in and given back as one value), and what acts at once: the
// program's launchers at their places, the association of the data files, and the clearing of the
// tools' recently-used lists.
#pragma once

#include "tools/ToolDialog.h"
#include "tools/options/FileTypeRegistration.h"
#include "tools/options/OptionsValues.h"
#include "tools/options/StartupShortcuts.h"

#include <functional>
#include <optional>

class HotKeyEdit;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;

class TcsToolsOptions : public ToolDialog
{
    Q_OBJECT

public:
    TcsToolsOptions(const StartupShortcuts& shortcuts, const FileTypeRegistration& association,
                    const QString& iniPath);

    void SetValues(const OptionsValues& values);
    OptionsValues Values() const;
    // Set by OK.
    bool Accepted = false;

    // The open dialog (dlgOpen) for the file manager's program: the chosen path, or nothing. Tests
    // put their own in its place.
    std::function<QString(QWidget*)> ChooseProgram;

    QTabWidget* main = nullptr;
    QWidget* atpStatup = nullptr;
    QWidget* tsIcons = nullptr;
    QWidget* tsFileManager = nullptr;

    QCheckBox* cbMinimizeA = nullptr;
    QCheckBox* cbMinimizeB = nullptr;
    QCheckBox* cbVisit = nullptr;
    QGroupBox* grpHotkey = nullptr;
    HotKeyEdit* hotkey = nullptr;
    HotKeyEdit* hotkey2 = nullptr;
    TvaButton* btnClearAllMRU = nullptr;

    QLabel* lblDesktop = nullptr;
    QLabel* lblQuick = nullptr;
    QLabel* lblStartup = nullptr;
    QLabel* lblStartupCommon = nullptr;
    TvaButton* btnDeskTopIcon = nullptr;
    TvaButton* btnRemoveDesktopI = nullptr;
    TvaButton* btnQuickIcon = nullptr;
    TvaButton* btnRemoveQuickI = nullptr;
    TvaButton* btnStartupIcon = nullptr;
    TvaButton* btnRemoveStartupI = nullptr;
    TvaButton* btnCommonStIcon = nullptr;
    TvaButton* btnRemoveCommonStI = nullptr;
    QLabel* lblAdmin = nullptr;
    TvaButton* btnAssociate = nullptr;

    QCheckBox* cbExternal = nullptr;
    QComboBox* edtExtCmd1 = nullptr;
    QToolButton* edtExtCmd1AltButton = nullptr;
    QLineEdit* edtExtCmd2 = nullptr;
    TvaButton* btnCmd = nullptr;

    TvaButton* btnCancel = nullptr;

public slots:
    void BuildStartup();
    void btnDeskTopIconClick();
    void btnQuickIconClick();
    void btnStartupIconClick();
    void btnCommonStIconClick();
    void btnRemoveDesktopIClick();
    void btnRemoveQuickIClick();
    void btnRemoveStartupIClick();
    void btnRemoveCommonStIClick();
    void btnAssociateClick();
    void btnClearAllMRUClick();
    void btnCmdClick();
    void edtExtCmd1AltButtonClick();
    void edtExtCmd1MouseMove();
    void btnCloseClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void MakeGeneralPage();
    void MakeIconsPage();
    void MakeFileManagerPage();
    void AddShortcut(ShortcutPlace place);
    void RemoveShortcut(ShortcutPlace place);

    StartupShortcuts m_shortcuts;
    FileTypeRegistration m_association;
    QString m_iniPath;
};

// Shows the dialog with the values; the values as the dialog left them when it was closed with OK,
// nothing when it was cancelled. Launchers, the association and the clearing act at once either way.
std::optional<OptionsValues> ShowOptions(const OptionsValues& values);
