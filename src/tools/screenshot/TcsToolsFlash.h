// The "Capture Flash" dialog: an address box, a file-name box and two buttons, none of which does
// anything; it closes only through its window's close box.
#pragma once

#include "toolkit/TForm.h"

class QComboBox;
class QLabel;
class QLineEdit;
class TvaButton;

class TcsToolsFlash : public TForm
{
    Q_OBJECT

public:
    TcsToolsFlash();

    QLabel* lblURL = nullptr;
    QLineEdit* edtURL = nullptr;
    QLabel* lblFileName = nullptr;
    QComboBox* edtFileName = nullptr;
    TvaButton* btnMakeScreenShot = nullptr;
    TvaButton* btnClose = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

// Creates the dialog, shows it modally and frees it.
void ShowCaptureFlash();
