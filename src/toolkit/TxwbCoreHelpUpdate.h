// The "Auto-Update" dialog: runs the update check, shows its log, and hands over to the
// downloader program when a newer version exists.
#pragma once

#include "toolkit/TForm.h"
#include "toolkit/UpdateCheck.h"

class QLabel;
class QPlainTextEdit;
class TvaButton;

class TxwbCoreHelpUpdate : public TForm
{
    Q_OBJECT

public:
    explicit TxwbCoreHelpUpdate(QWidget* parent = nullptr);

    // True while a check runs.
    bool Busy() const { return updateCheck->Busy(); }

    QLabel* imLogo = nullptr;
    QLabel* lblStatus = nullptr;
    QPlainTextEdit* memDebug = nullptr;
    TvaButton* btnOK = nullptr;
    TvaButton* btnView = nullptr;
    TvaButton* btnUpdate2 = nullptr;
    TvaButton* btnCancel = nullptr;
    UpdateCheck* updateCheck = nullptr;

public slots:
    void btnOKClick();
    void btnCancelClick();
    void btnViewClick();
    void btnUpdate2Click();

protected:
    bool FormKeyUp(QKeyEvent* event) override;

private:
    void FormCreate();
    void CheckFinished(UpdateCheck::Outcome outcome);
};

// Creates the dialog, shows it modally and frees it.
void ShowUpdateCheck();
