/*
 * Builds the "Capture Flash" form by hand, placing two captioned boxes and two buttons at fixed
 * positions and connecting no signal. ShowCaptureFlash keeps the form on the stack, so it is freed
 * once ShowModal returns.
 */
#include "tools/screenshot/TcsToolsFlash.h"

#include "toolkit/TvaButton.h"
#include "tools/ToolDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

TcsToolsFlash::TcsToolsFlash() : TForm(nullptr)
{
    SetUpDialog(QStringLiteral("csToolsFlash"), QStringLiteral("Capture Flash"), 420, 120);
    KeyPreview = false;
    lblURL = new QLabel(QStringLiteral("URL:"), this);
    lblURL->setObjectName(QStringLiteral("lblURL"));
    lblURL->setGeometry(8, 10, 70, 18);
    edtURL = new QLineEdit(this);
    edtURL->setObjectName(QStringLiteral("edtURL"));
    edtURL->setGeometry(80, 8, 332, 23);
    lblURL->setBuddy(edtURL);
    lblFileName = new QLabel(QStringLiteral("Filename:"), this);
    lblFileName->setObjectName(QStringLiteral("lblFileName"));
    lblFileName->setGeometry(8, 42, 70, 18);
    edtFileName = new QComboBox(this);
    edtFileName->setObjectName(QStringLiteral("edtFileName"));
    // The file-name box is editable, so a name can be typed as well as picked.
    edtFileName->setEditable(true);
    edtFileName->setGeometry(80, 40, 332, 23);
    lblFileName->setBuddy(edtFileName);
    btnMakeScreenShot =
        TvaButton::Make(this, QStringLiteral("btnMakeScreenShot"), QStringLiteral("Make Screenshot"));
    btnMakeScreenShot->setGeometry(178, 84, 136, 27);
    btnClose = TvaButton::Make(this, QStringLiteral("btnClose"), QStringLiteral("Close"));
    btnClose->setGeometry(322, 84, 90, 27);
}

void TcsToolsFlash::showEvent(QShowEvent* event)
{
    TForm::showEvent(event);
    // Centring follows the base show event, so it runs each time the form is shown.
    CentreOnScreen(this);
}

void ShowCaptureFlash()
{
    TcsToolsFlash form;
    form.ShowModal();
}
