// The "Password Generation Options" dialog of the main window's Generate command: draws a random
// password from the character groups and length range the user chooses and copies it to the
// clipboard on request. The rules are in PasswordGenerator; the dialog gathers the choices, shows
// the result and keeps the choices in options.ini.
#pragma once

#include "main/PasswordGenerator.h"
#include "toolkit/TForm.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class TmdFormHelp;
class TvaButton;

class TmdMuPassword : public TForm
{
    Q_OBJECT

public:
    explicit TmdMuPassword(QWidget* parent = nullptr);

    // The choices as the controls show them, and back.
    PasswordOptions Options() const;
    void SetOptions(const PasswordOptions& options);

    void LoadINI();
    void SaveINI();

    QLabel* lblGen = nullptr;
    QLineEdit* edtGen = nullptr;
    TvaButton* btnGenerate = nullptr;
    TvaButton* btnCopy = nullptr;
    TvaButton* btnOK2 = nullptr;
    TvaButton* btnCancel = nullptr;
    TvaButton* btnHelp = nullptr;
    TvaButton* mnuHelpQ3 = nullptr;

    QGroupBox* gbCase = nullptr;
    QRadioButton* rbC1 = nullptr;
    QRadioButton* rbC2 = nullptr;
    QRadioButton* rbC3 = nullptr;

    QGroupBox* gbInclude = nullptr;
    QCheckBox* cbA1 = nullptr;
    QCheckBox* cbA2 = nullptr;
    QCheckBox* cbA3 = nullptr;
    QCheckBox* cbA4 = nullptr;

    QGroupBox* gbLength = nullptr;
    QLabel* lblP1 = nullptr;
    QSpinBox* edtP1 = nullptr;
    QLabel* lblP2 = nullptr;
    QSpinBox* edtP2 = nullptr;

    TmdFormHelp* mdHelp = nullptr;

public slots:
    void btnGenerateClick();
    void btnCopyClick();
    void btnOK2Click();
    void btnCancelClick();
    void btnHelpClick();
    void mnuHelpQ3Click();

protected:
    bool FormKeyUp(QKeyEvent* event) override;

private:
    void FormCreate();
};

// Creates the dialog, shows it modally, saves its choices however it was left, and frees it.
void ShowPasswordGenerator();
