// The entry editor, caption "Link": every field of one entry on six pages, the log-on field grid,
// the page tools, and the OK checks (duplicate entry, name, site). The duplicate check and the
// grid's list rules are plain classes (EntryDuplicateCheck, LogonFieldGrid); the tools that drive
// the browser or the network are in TcsEditDetailBrowser.cpp. The dialog writes nothing itself:
// the caller stores the record EditEntry hands back.
#pragma once

#include "store/caBlock.h"
#include "toolkit/KeyRepeat.h"
#include "toolkit/TForm.h"

#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class EditorRecapture;
class EntryStore;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QSlider;
class QSpinBox;
class QTableWidget;
class QTabWidget;
class QTextEdit;
class HttpCheck;
class PingCheck;
struct PingOutcome;
class TmdFormHelp;
class TvaButton;

class TcsEditDetail : public TForm
{
    Q_OBJECT

public:
    // Where the address list and the newest visit come from; GetIEHistory's parameters.
    using HistorySource = std::function<void(bool wantNewest, bool wantNewest2, QString& url, QString& title,
                                             QDateTime& visited, QDateTime& visited2, QString& urlList)>;
    // Replaces the browser's history for every editor made from now on (tests); an empty source
    // restores the browser's own.
    static void SetHistorySource(HistorySource source);

    // keywords: the known keywords the pick menu offers.
    TcsEditDetail(EntryStore& store, const QStringList& keywords, QWidget* parent = nullptr);
    ~TcsEditDetail() override;

    // Shows the record. Mode: a new record starts from the newest address of the history.
    void LoadRecord(const caBlock& rec, bool mode);
    // Writes every field the editor shows back into the record; the store's own fields (Read,
    // Deleted, New, NodeIndex, id, Reserved) stay as they are.
    void SaveRecord(caBlock& rec);

    // Replaces the grid's rows by the items of the field list.
    void LoadGrid(QString list);
    // FieldList := the list the grid's rows give.
    void SaveGrid();
    // True when the fields would repeat another live entry (see EntryDuplicateCheck).
    bool CheckExist(const QString& name, const QString& site, const QString& list, const QString& folder);

    // Set by OK, cleared by Cancel.
    bool Accepted = false;
    // The record's New flag and id when it was loaded.
    bool IsNew = false;
    int EntryId = 0;
    // Carried through the editor unchanged.
    QString SpareText;
    QString FieldList;
    QStringList KeywordList;
    // True while a tool waits for the browser; the editor cannot be closed then.
    bool Busy = false;

    // The re-capture's browser window and its watch; both end when the editor closes.
    std::unique_ptr<EditorRecapture> Recapture;
    // The checks behind "P" and "H". They answer while the editor stays usable; a check still
    // running when the editor closes is dropped. Tests may put checks of their own in place.
    PingCheck* Ping = nullptr;
    HttpCheck* Http = nullptr;

    // The pickers the tools open; tests replace them. A chosen file or folder, "" when cancelled.
    std::function<QString()> ChooseFile;
    std::function<QString(const QString& startFolder)> ChooseFolder;
    // The date and time dialog: true with text set when the user chose a line.
    std::function<bool(QString& text)> ChooseDateTime;
    // Drops the keystrokes still queued after a picker closed.
    std::function<void()> FlushKeys;

    QTabWidget* main = nullptr;

    QWidget* pager = nullptr;
    QLabel* lblName = nullptr;
    QLineEdit* edtName = nullptr;
    TvaButton* btnGet = nullptr;
    QLabel* lblCategory = nullptr;
    QPlainTextEdit* cbCategory = nullptr;
    TvaButton* btnKeyword = nullptr;
    TvaButton* btnSortKeywords = nullptr;
    TvaButton* btnGet2 = nullptr;
    QLabel* lblSite = nullptr;
    QComboBox* edtSite = nullptr;
    TvaButton* btnDir = nullptr;
    TvaButton* btnPing = nullptr;
    TvaButton* btnHttp = nullptr;
    QLabel* lblFolder = nullptr;
    QLineEdit* edtFolder = nullptr;
    TvaButton* btnPath = nullptr;
    QLabel* lblArgs = nullptr;
    QLineEdit* edtArgs = nullptr;
    QLabel* lblPasswd = nullptr;
    QTableWidget* grPasswd = nullptr;
    QCheckBox* cbHide = nullptr;
    TvaButton* btnPlus = nullptr;
    TvaButton* btnDel2 = nullptr;
    TvaButton* btnGetPassAgain = nullptr;

    QWidget* tsMore = nullptr;
    QTextEdit* memSum1 = nullptr;
    QTextEdit* memSum2 = nullptr;
    QTextEdit* memComments = nullptr;
    QTextEdit* memAuthor = nullptr;
    TvaButton* btnName = nullptr;

    QWidget* tsTrack = nullptr;
    QSpinBox* seVisit = nullptr;
    QCheckBox* cbTrack = nullptr;
    QDateTimeEdit* dtCreated = nullptr;
    QDateTimeEdit* dtModified = nullptr;
    QDateTimeEdit* dtSiteLastU = nullptr;
    QDateTimeEdit* dtSiteLastH = nullptr;
    QDateTimeEdit* dtPing = nullptr;
    QDateTimeEdit* dtLastV = nullptr;
    QCheckBox* cbPing = nullptr;
    QCheckBox* cbBadLink = nullptr;

    QWidget* tsRatings = nullptr;
    QSlider* seRatings = nullptr;
    QLabel* lblRatingA = nullptr;
    QSlider* seImportant = nullptr;
    QLabel* lblImportanceA = nullptr;
    QCheckBox* cbHot = nullptr;
    QCheckBox* cbVeryHot = nullptr;
    QCheckBox* cbPrivate = nullptr;

    QWidget* tsBrowser = nullptr;
    QComboBox* cbWindow = nullptr;
    QLabel* lblBrowser = nullptr;
    QComboBox* edtBrowser = nullptr;

    QWidget* tsSpecific = nullptr;
    QCheckBox* cbSpecific = nullptr;
    QComboBox* edtSiteF = nullptr;

    QWidget* pnlBottom = nullptr;
    TvaButton* mnuHelpQ3 = nullptr;
    TvaButton* btnHelp = nullptr;
    TvaButton* btnOK = nullptr;
    TvaButton* btnCancel = nullptr;

    QMenu* memPopup = nullptr;
    TmdFormHelp* mdFormHelp1 = nullptr;

public slots:
    void btnOKClick();
    void btnCancelClick();
    void btnHelpClick();
    void mnuHelpQ3Click();
    void mainChange(int index);

    void cbHideClick();
    void btnPlusClick();
    void btnDel2Click();

    void btnKeywordClick();
    void AddUnicKeywords(QMenu* menu);
    void mnuPopUpClick(const QString& keyword);
    void btnSortKeywordsClick();
    void btnDirClick();
    void btnPathClick();
    void btnNameClick();
    void seRatingsChange();

    // The tools that drive the browser or the network (TcsEditDetailBrowser.cpp).
    void btnGetClick();
    void btnGet2Click();
    void btnGetPassAgainClick();
    void btnPingClick();
    void btnHttpClick();
    // Kind 1: the page's title into the name box; kind 2: its keywords and description.
    void GetPageInfo(int kind);
    // What the checks found, shown to the user; an answer stamps its date.
    void PingFinished(const PingOutcome& outcome);
    void HttpFinished(int statusCode);

protected:
    bool FormKeyDown(QKeyEvent* event) override;
    bool FormKeyUp(QKeyEvent* event) override;
    bool FormCloseQuery() override;
    void done(int result) override;

private:
    void CreateStandardPage();
    // The password list with its buttons, on the standard page.
    void CreatePasswordGrid();
    void LayOutStandardPage();
    void ConnectStandardPage();
    void CreateMorePage();
    void CreateTrackPage();
    void CreateRatingsPage();
    void CreateBrowserPage();
    void CreateSpecificPage();
    void CreateBottomPanel();
    void FormCreate();
    void FormClose();
    // Shows the notice and leaves the Standard page open with the focus on the control.
    void Refuse(const QString& notice, QWidget* focus);
    void FocusFirstField();
    bool IsNoteOrKeywordEditor(const QWidget* widget) const;
    // Whether a cell of the field grid is being edited in its own editor.
    bool CellEditorOpen() const;
    void NoteFocusChanged(QWidget* now);

    EntryStore& m_store;
    // The note editor that last had the input focus: where a time stamp goes.
    QPointer<QTextEdit> m_lastNote;
    // The Enter strokes that begin in the editor.
    KeyStroke m_enterStroke;
    // An Enter whose press a focused button took as its own click, or an open grid cell as the
    // end of its editing.
    bool m_enterTaken = false;
};

// Opens the entry editor on the record; true when the user pressed OK, the record then holding
// the edits. Mode: a new record starts from the newest address of the browser's history.
bool EditEntry(EntryStore& store, caBlock& rec, const QStringList& keywords, bool mode,
               QWidget* parent = nullptr);
