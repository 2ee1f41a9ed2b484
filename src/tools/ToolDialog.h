// The frame every tool dialog shares: a fixed dialog border, centred on the screen when it shows;
// F1 opens the tool's help topic and Esc closes it, both on the release of a key pressed in the
// dialog; a "Close" button; and, for tools that offer them, What's This mode and a help button.
// A tool's launcher makes its dialog without an owner, shows it modally and frees it.
#pragma once

#include "toolkit/TForm.h"

#include <QSet>

class QRect;
class TmdFormHelp;
class TvaButton;

// Places the window in the middle of its screen's free area.
void CentreOnScreen(QWidget* window);

class ToolDialog : public TForm
{
    Q_OBJECT

public:
    ToolDialog(const QString& name, const QString& caption, int width, int height, const QString& helpTopic);

    TvaButton* btnClose = nullptr;
    // Present only after AddHelpButtons.
    TvaButton* mnuHelpQ3 = nullptr;
    TvaButton* btnHelp = nullptr;
    TmdFormHelp* mdHelp = nullptr;

public slots:
    void btnCloseClick();
    void btnHelpClick();
    void mnuHelpQ3Click();

protected:
    TvaButton* AddCloseButton(const QRect& geometry);
    // The What's This button (mnuHelpQ3) and the help button (btnHelp), with their glyphs.
    void AddHelpButtons(const QRect& whatsThis, const QRect& help);

    // A tool's own keys, on release; F1 and Esc are handled before. True when handled.
    virtual bool ToolKeyUp(QKeyEvent* event);

    bool FormKeyDown(QKeyEvent* event) override;
    // Acts only on the release of a key whose press reached this dialog: the release of the
    // shortcut that opened it belongs to the window it was pressed in.
    bool FormKeyUp(QKeyEvent* event) final;
    void showEvent(QShowEvent* event) override;

private:
    QSet<int> m_pressed;
};
