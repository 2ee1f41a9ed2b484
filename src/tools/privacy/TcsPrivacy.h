// The "Privacy" dialog: four pages listing the program's browser's cookies, visited addresses and
// cache, Netscape Navigator's cookies and history, and the desktop's recently used documents, with
// buttons that clear them and export three of the lists as comma-separated files. The lists are
// made and cleared by PrivacyCleaner; the dialog shows them.
#pragma once

#include "tools/ToolDialog.h"
#include "tools/privacy/PrivacyCleaner.h"

#include <functional>

class QLabel;
class QTabWidget;
class QTableWidget;

class TcsPrivacy : public ToolDialog
{
    Q_OBJECT

public:
    explicit TcsPrivacy(const PrivacySources& sources);

    // Asks where an export goes, starting at the suggested path; empty when the user cancelled.
    // Tests replace it.
    std::function<QString(const QString& suggested)> ChooseFileName;

    QTabWidget* main = nullptr;
    QTableWidget* grCookiesGrid = nullptr;
    QTableWidget* grHistoryGrid = nullptr;
    QTableWidget* grTempGrid = nullptr;
    QTableWidget* grRec = nullptr;
    QLabel* lblC1 = nullptr;
    QLabel* lblHisA = nullptr;
    QLabel* lblTempA = nullptr;
    QLabel* lblRecentA = nullptr;
    TvaButton* btExp = nullptr;
    TvaButton* btnClearNSCookie = nullptr;
    TvaButton* btnClearIECookie = nullptr;
    TvaButton* btnClearCookie = nullptr;
    TvaButton* btnClearAllCookies = nullptr;
    TvaButton* btnCloseCook = nullptr;
    TvaButton* btnExportCSV = nullptr;
    TvaButton* btnClearNS = nullptr;
    TvaButton* btnClearIEHistory = nullptr;
    TvaButton* btnClearAllHistory = nullptr;
    TvaButton* btnCloseHis = nullptr;
    TvaButton* btnClearTemp = nullptr;
    TvaButton* btnCloseTemp = nullptr;
    TvaButton* btnExportRecent = nullptr;
    TvaButton* btnClearRecent = nullptr;
    TvaButton* btnCloseRec = nullptr;

public slots:
    void mainChange(int index);
    void btnClearAllCookiesClick();
    void btnClearCookieClick();
    void clIE();
    void ClearNetSC();
    void btExpClick();
    void btnCloseRecClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FitButtonRows();
    // The busy wrapper: pending events run, the hourglass shows while work runs.
    void Busy(const std::function<void()>& work);
    // Fills a page's grid from its list and sets its count label.
    void LoadPage(int page);
    void ShowErrors(const QStringList& errors);
    QTableWidget* GridOf(int page) const;
    QLabel* CountLabelOf(int page) const;
    void ExportGridCSV(QTableWidget* grid, const QString& fileName);
    QString RunFileDialog(const QString& suggested);

    PrivacyCleaner m_cleaner;
    bool m_shown = false;
};

// Creates the dialog over the program's browser profile (and its browser, when it runs), shows it
// modally and frees it.
void ShowPrivacy(ChromiumBrowser* browser, const QString& browserProfile);
