// The main window's ribbon: its four pages with their button groups. Each button shows its
// command's action: caption, hint, enabled state and what a click runs are the action's.
#pragma once

#include "app/CommandTable.h"

#include <QHash>
#include <QStringList>
#include <QTabWidget>
#include <QWidget>

class CommandActions;
class QAbstractButton;
class QGridLayout;
class QToolButton;

// One captioned group of ribbon buttons: buttons with a caption stand side by side at full height,
// buttons that show only an icon are stacked three to a column.
class RibbonGroup : public QWidget
{
    Q_OBJECT

public:
    explicit RibbonGroup(const QString& caption, QWidget* parent = nullptr);

    QString Caption() const { return m_caption; }
    void AddLargeButton(QToolButton* button);
    void AddSmallButton(QToolButton* button);

private:
    static constexpr int smallRows = 3;

    QString m_caption;
    QGridLayout* m_buttons = nullptr;
    int m_column = 0;
    int m_smallRow = 0;
};

class MainRibbon : public QTabWidget
{
    Q_OBJECT

public:
    explicit MainRibbon(CommandActions& commands, QWidget* parent = nullptr);

    // Every button of the ribbon by its name; nullptr when none.
    QAbstractButton* Button(const QString& name) const;
    QStringList ButtonNames() const;
    RibbonPage ActivePage() const;
    // The lock button's caption and hint.
    void SetLockIndicator(bool locked);

private:
    void BuildPages();
    void AddButton(RibbonGroup* group, const CommandRow& row);
    void ApplyColors();

    CommandActions& m_commands;
    QHash<QString, QToolButton*> m_buttons;
    QStringList m_buttonNames;
};
