// The "Add using Browser" wizard page of the main window: the user names the entry and gives the
// site's address, logs on to the site once in a browser window the page opens, and the log-on
// becomes a new entry. The watching and the capture are LogonCapture's; the page holds the boxes
// and the three steps (the boxes, waiting for the log-on, done).
#pragma once

#include "logon/LogonCapture.h"

#include <QWidget>

class EntryLists;
class EntryStore;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QStackedWidget;
class TvaButton;

class AddWizardPage : public QWidget
{
    Q_OBJECT

public:
    // The keyword pick menu offers the keyword rows of lists, which the main window keeps read.
    AddWizardPage(EntryStore& store, EntryLists& lists, QWidget* parent = nullptr);
    ~AddWizardPage() override;

    LogonCapture& Capture() { return m_capture; }
    // The id of the entry the last capture made; -1 before.
    int NewId() const { return m_newId; }

    // The page's part of the "Add using Browser" command: the first step with empty boxes, the
    // browser's history as the address list, the focus in the name box.
    void StartAdd();
    // Fills the menu with one item per keyword row (the "All Sites" row left out); an item's
    // data is its row number.
    void BuildKeywordMenu(QMenu* menu);

    QStackedWidget* controb = nullptr;
    QWidget* adv1 = nullptr;
    QWidget* adv2 = nullptr;
    QWidget* tsDone = nullptr;
    QLineEdit* edtName = nullptr;
    QComboBox* edtURL = nullptr;
    QCheckBox* cbMulti = nullptr;
    QPlainTextEdit* cbCategory = nullptr;
    TvaButton* btnKeyword = nullptr;
    QMenu* memPopup = nullptr;
    QPlainTextEdit* edtComment = nullptr;
    TvaButton* btnClearA = nullptr;
    QCheckBox* cbGoToDetail = nullptr;
    TvaButton* btnNNext = nullptr;
    TvaButton* btnNCancel = nullptr;
    QLabel* lblNav = nullptr;
    TvaButton* btnNSaveValues = nullptr;
    TvaButton* btnNCancel2 = nullptr;
    QLabel* lblDone = nullptr;
    QLabel* lblOverwrite = nullptr;
    TvaButton* btnOK = nullptr;
    TvaButton* btnOverwrite = nullptr;
    TvaButton* btnSaveAsNew = nullptr;

public slots:
    void btnNNextClick();
    void btnNSaveValuesClick();
    void btnNCancelClick();
    void btnNCancel2Click() { btnNCancelClick(); }
    void btnOverwriteClick();
    void btnClearAClick();
    void btnKeywordClick();
    void memPopupPopup();
    // Appends the picked keyword to the keyword memo, after ", " when it holds text already.
    void KeywordMenuItemClick(const QString& keyword);

signals:
    // The wizard is left (OK, Save as new, Overwrite or Cancel): back to the entry list, whose
    // lists are read again; the window stops being top-most unless it was before the capture.
    void finished();
    // A capture appended the entry: its row and the keywords belong in the lists now. Like
    // doneShown, it may come while the browser holds the user's log-on until the capture is
    // over, so its slots must return at once (no modal windows).
    void entryAdded(int id);
    // The done page shows: the window remembers whether it was top-most and becomes top-most, so
    // that the page shows over the browser.
    void doneShown();
    // "Go to Edit Detail Screen After this": the entry editor for the new entry (-1 when there
    // is none). Delivered after the capture is over.
    void editRequested(int id);

private:
    void BuildFirstStep();
    void BuildNavigateStep();
    void BuildDoneStep();
    CaptureInput Input() const;
    // Manual Save, and what a detected log-on runs; raises what the capture raises.
    void SaveValues();

    EntryLists& m_lists;
    LogonCapture m_capture;
    int m_newId = -1;
};
