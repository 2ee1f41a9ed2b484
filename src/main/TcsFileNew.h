// The "Create New Database" dialog of the main window's New command: create a data file with a
// master password, open an existing one, or set up the demo file. The checks behind it are in
// FileNewRules; the dialog only gathers the input and shows the outcome.
#pragma once

#include "main/FileNewRules.h"
#include "toolkit/TForm.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QToolButton;
class TvaButton;

class TcsFileNew : public TForm
{
    Q_OBJECT

public:
    // Asks the user for a file; parent is the dialog, current the combo's text. Empty when the user
    // cancelled. Replaced in tests so that no file dialog ever opens there.
    using FileChooser = std::function<QString(QWidget* parent, const QString& current)>;

    explicit TcsFileNew(QWidget* parent = nullptr);
    ~TcsFileNew() override;

    // The chosen path, set by a valid confirmation.
    QString FileName;
    // False until a valid confirmation.
    bool OK = false;

    // 0 create, 1 open an existing file, 2 the demo file; from the page and choice at the end.
    int Mode() const;
    // The values ShowFileNewDialog hands to its caller. The password is only handed out for a new
    // database; no other mode uses it.
    void GetResults(int& mode, QString& path, QString& password, bool& forceDemo) const;

    // True when text is not an item of edtDbPath's drop-down list.
    bool IsNewPath(const QString& text) const;

    FileChooser ChooseSaveFile;
    FileChooser ChooseOpenFile;

    QTabWidget* main = nullptr;

    QWidget* advmain = nullptr;
    QLabel* lblDbPath = nullptr;
    QComboBox* edtDbPath = nullptr;
    QToolButton* btnDbPathBrowse = nullptr;
    QLabel* lblNew = nullptr;
    QLineEdit* edtNew = nullptr;
    QLabel* lblNew2 = nullptr;
    QLineEdit* edtNew2 = nullptr;
    QLabel* lblLength = nullptr;
    QLabel* lblDisclaimer = nullptr;
    QLabel* lblDisclaimerText = nullptr;
    TvaButton* btnApply = nullptr;
    TvaButton* btnCancel = nullptr;

    QWidget* tsOpen = nullptr;
    QLabel* Label1 = nullptr;
    QRadioButton* rbOpen = nullptr;
    QComboBox* edtOpen = nullptr;
    QToolButton* btnOpenBrowse = nullptr;
    QRadioButton* rbDemo = nullptr;
    QCheckBox* cbCheck = nullptr;
    TvaButton* btnOpen = nullptr;
    TvaButton* btnCancel2 = nullptr;

public slots:
    void btnApplyClick();
    void btnCancelClick();
    void edtDbPathButtonClickAlt();
    void edtOpenButtonClickAlt();
    void edtOpenMouseMove();

protected:
    bool FormKeyUp(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateCreatePage();
    void CreateOpenPage();
    void FormCreate();
    void FormDestroy();
    // The box where a path is typed on the page shown.
    void FocusFirstBox();
    void ShowVerdict(const FileNewVerdict& verdict);
    void ChooseInto(QComboBox* combo, const FileChooser& chooser);

    // Set when the create page named an existing file, which is then opened instead.
    bool m_openExisting = false;
};

// Runs the dialog modally and fills the out values (see TcsFileNew::GetResults); true when the
// user confirmed.
bool ShowFileNewDialog(int& mode, QString& path, QString& password, bool& forceDemo);
