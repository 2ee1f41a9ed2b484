// The "Properties" dialog of the main window: changes or sets the master password of the data file
// and shows a few maintenance facts (entry, keyword and deleted-entry counts, the file's path).
// The rules are in PropertiesRules; the dialog never writes anything itself, the caller stores what
// it hands back.
#pragma once

#include "toolkit/TForm.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class TmdFormHelp;
class TvaButton;

class TcsNewMasterPass : public TForm
{
    Q_OBJECT

public:
    explicit TcsNewMasterPass(QWidget* parent = nullptr);

    // Keeps the four administration values and fills the boxes; which password boxes are open
    // depends on whether a master password exists.
    void SetValues(const QString& masterPassword, const QString& admin2, const QString& admin3,
                   const QString& admin4, int entryCount, int deletedCount, int keywordCount,
                   const QString& dataPath);

    // False until OK accepted a change.
    bool Accepted = false;
    // The master password: the one handed in until OK accepts a new one.
    QString MasterPassword;
    // Carried through unchanged.
    QString Admin2;
    QString Admin3;
    QString Admin4;

    QTabWidget* main = nullptr;

    QWidget* tsPass = nullptr;
    QLabel* lblMaster = nullptr;
    QLabel* lblOld = nullptr;
    QLineEdit* edtOld = nullptr;
    QLabel* lblNew1 = nullptr;
    QLineEdit* edtNew = nullptr;
    QLabel* lblNew2 = nullptr;
    QLineEdit* edtNew2 = nullptr;
    QLabel* lblDisclaimer = nullptr;
    QLabel* lblWrapA = nullptr;
    QLabel* lblInfo = nullptr;
    TvaButton* btnOK = nullptr;
    TvaButton* btnCancel = nullptr;
    TvaButton* btnHelp = nullptr;
    TvaButton* mnuHelpQ3 = nullptr;

    QWidget* tsProfile = nullptr;
    QLineEdit* lblCountBookmark = nullptr;
    QLineEdit* lblCountKeys = nullptr;
    QLineEdit* lblCountDeleted = nullptr;
    QPlainTextEdit* lblWorkingFilePath = nullptr;
    TvaButton* btnClose2 = nullptr;

    TmdFormHelp* mdFormHelp1 = nullptr;

public slots:
    void btnOKClick();
    void btnCancelClick();
    void btnHelpClick();
    void mnuHelpQ3Click();

public:
    // After every key released in the password boxes.
    void edtOldKeyUp(QKeyEvent* event);
    void edtNewKeyUp(QKeyEvent* event);
    void edtNew2KeyUp(QKeyEvent* event);

protected:
    bool FormKeyUp(QKeyEvent* event) override;

private:
    void CreatePasswordPage();
    void CreateMaintenancePage();
    void FormCreate();
    void UpdateNewPasswordBoxes();
    void CheckCapsLock(QKeyEvent* event);
};

// Runs the dialog modally. On OK the four strings are handed back (only the master password can
// have changed); otherwise they stay as they were. True when the user accepted a change.
bool ShowPropertiesDialog(QString& masterPassword, QString& admin2, QString& admin3, QString& admin4,
                          int entryCount, int deletedCount, int keywordCount, const QString& dataPath);
