// A Yes/No answer list: one row per question, its answer in the row's check box and in words beside
// it. A row that cannot be answered is greyed, with the reason as its hint; assistive technology is
// told the same: the list's cells report such a row as disabled, with the reason as their
// description (the cells Qt gives an item view report every row as enabled).
#pragma once

#include <QTreeWidget>

class AnswerList : public QTreeWidget
{
    Q_OBJECT

public:
    explicit AnswerList(QWidget* parent = nullptr);

    // Makes the row answerable, or greys it with the reason why it cannot be answered.
    static void SetRowEnabled(QTreeWidgetItem* row, bool enabled, const QString& reason);
};
