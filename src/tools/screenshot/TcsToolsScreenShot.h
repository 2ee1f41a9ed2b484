// The "Web Capture" dialog: the address, the image file and format, the page size, a time-out and
// fifteen Yes/No answers; "Make Screenshot" captures the page through ScreenShotCapture while the
// dialog waits with its controls disabled and a "Cancel" button in their place.
#pragma once

#include "capture/PageCaptureThread.h"
#include "tools/ToolDialog.h"
#include "tools/screenshot/AnswerList.h"
#include "tools/screenshot/ScreenShotCapture.h"
#include "tools/screenshot/ScreenShotOptions.h"

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;

class TcsToolsScreenShot : public ToolDialog
{
    Q_OBJECT

public:
    // Without a factory each capture runs in a headless Chromium of its own.
    explicit TcsToolsScreenShot(CaptureBrowserFactory browserFactory = {});

    void ReadSettings(const QString& iniPath);
    bool WriteSettings(const QString& iniPath) const;

    // The answers as the list shows them, and back.
    ScreenShotAnswers Answers() const;
    void SetAnswers(const ScreenShotAnswers& answers);
    // The format chosen last: its code, the file dialog's default extension and filter.
    const ScreenShotFormat& Format() const { return ScreenShotFormatAt(m_formatIndex); }

    ScreenShotCapture& Capture() { return m_capture; }

    // Runs the file dialog (dlgOpen) and gives the chosen name, or nothing; tests replace it.
    std::function<QString()> ChooseFileName;

    QLabel* lblURL = nullptr;
    QLineEdit* edtURL = nullptr;
    QLabel* lblFileName = nullptr;
    QComboBox* edtFileName = nullptr;
    QToolButton* edtFileNameAltButton = nullptr;
    QComboBox* edtFormat = nullptr;
    QLabel* lblWidth = nullptr;
    QSpinBox* edtWidth = nullptr;
    QLabel* lblHeight = nullptr;
    QSpinBox* edtHeight = nullptr;
    QLabel* lblTimeOut = nullptr;
    QSpinBox* edtTimeOut = nullptr;
    AnswerList* ask = nullptr;
    TvaButton* btnDefault = nullptr;
    TvaButton* btnMakeScreenShot = nullptr;
    // Shown in place of "Make Screenshot" while a capture runs.
    TvaButton* btnCancel = nullptr;

public slots:
    void edtFormatChange();
    void btnDefaultClick();
    void edtFileNameAltButtonClick();
    void btnMakeScreenShotClick();
    void btnCancelClick();

protected:
    bool ToolKeyUp(QKeyEvent* event) override;
    // While a capture runs, closing ends the capture first; the dialog closes when it has ended.
    bool FormCloseQuery() override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void SetBusy(bool busy);
    QString RunFileDialog();

    ScreenShotCapture m_capture;
    int m_formatIndex = 0;
    bool m_closeAfterCapture = false;
};

// Creates the dialog with the address, reads its settings from the settings file, shows it
// modally, writes the settings however it was closed, and frees it.
void ShowScreenShot(const QString& URL, const QString& iniPath, CaptureBrowserFactory browserFactory = {});
