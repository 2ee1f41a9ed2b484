// The "Rename Link" dialog of the entry grid's Rename command: only the name and the keywords of
// one entry, with the entry editor's keyword pick menu and sort. The rules are in RenameRules; the
// caller reads and writes the entry.
#pragma once

#include "toolkit/TForm.h"

#include <QStringList>

class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class TvaButton;

class TcsRename : public TForm
{
    Q_OBJECT

public:
    explicit TcsRename(QWidget* parent = nullptr);

    // Fills the boxes and the keywords the pick menu offers.
    void SetValues(const QString& name, const QString& keywords, const QStringList& keywordList);
    // The boxes' texts as typed.
    QString Name() const;
    QString Keywords() const;

    // False until OK accepted the name.
    bool Accepted = false;

    QLabel* lblName = nullptr;
    QLineEdit* edtName = nullptr;
    QLabel* lblCategory = nullptr;
    QPlainTextEdit* cbCategory = nullptr;
    TvaButton* btnGet = nullptr;
    TvaButton* btnSortKeywords = nullptr;
    TvaButton* btnOK = nullptr;
    TvaButton* btnCancel = nullptr;
    QMenu* memPopup = nullptr;

public slots:
    void btnOKClick();
    void btnCancelClick();
    void btnGetClick();
    void AddUnicKeywords();
    void mnuPopUpClick(const QString& keyword);
    void btnSortKeywordsClick();

protected:
    bool FormKeyUp(QKeyEvent* event) override;

private:
    void FormCreate();
    void PopUpKeywords();

    QStringList m_keywordList;
};

// Runs the dialog modally over owner (the main window). On OK, name and keywords become the boxes'
// texts as typed; otherwise they stay as they were. True when the user accepted.
bool ShowRenameDialog(QString& name, QString& keywords, QWidget* owner, const QStringList& keywordList);
