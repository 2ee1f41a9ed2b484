// The "Check Duplicates by URL" dialog: on show and on "Show Duplicates" it lists the entries that
// share address, log-on field list and folder with another entry; "Delete Selected" deletes the
// selected entry at once. The search is FindDuplicates'.
#pragma once

#include "tools/ToolDialog.h"

class QLabel;
class QTreeWidget;
class Session;

class TcsToolsDuplicates : public ToolDialog
{
    Q_OBJECT

public:
    explicit TcsToolsDuplicates(Session& session);

    static inline const QString FooterStart = QStringLiteral("List of links, that duplicates by URL");

    QTreeWidget* ItemGrid = nullptr;
    // The footer of the Values column.
    QLabel* ValuesFooter = nullptr;
    TvaButton* btnDelete = nullptr;
    TvaButton* btnShowDuplicates = nullptr;

public slots:
    void btnShowDuplicatesClick();
    void btnDeleteClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Session& m_session;
};

// Shows the dialog modally over the session's file and frees it.
void ShowDuplicateCheck(Session& session);
