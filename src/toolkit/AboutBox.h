// The "About" dialog: product name, version and supported systems on one page, support
// information with links on another.
#pragma once

#include "toolkit/TForm.h"

class QLabel;
class QTabWidget;
class QWidget;
class TmdFormHelp;
class TvaButton;

class TxwbHelpAbout : public TForm
{
    Q_OBJECT

public:
    explicit TxwbHelpAbout(QWidget* parent = nullptr);

    static const QString ProductName;
    static const QString CopyrightYear;
    // The text of the "About" page before its placeholders are filled in.
    static const QString AboutTemplate;
    // Replaces every "%PRODUCT%", then "%VERSION%", then "%YEAR%", then "%QT%" (the Qt version
    // the program runs with) in text.
    static QString FillTemplate(QString text, const QString& version);

    QWidget* pnlBottom = nullptr;
    TvaButton* btnOK = nullptr;
    TvaButton* mnuHelpQ3 = nullptr;
    QTabWidget* nb = nullptr;
    QLabel* about = nullptr;
    QLabel* imLogo = nullptr;
    QLabel* htmlc = nullptr;
    TmdFormHelp* mdFormHelp = nullptr;

public slots:
    void FormShow();
    // A target with "http" in it opens in the user's browser; any other is a help topic.
    void htmlcLinkClick(const QString& href);
    void mnuHelpQ3Click();
    void btnOKClick();

protected:
    bool FormKeyUp(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

// Creates the dialog, shows it modally and frees it.
void ShowAbout();
