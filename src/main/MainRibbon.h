// The main window's ribbon: its four pages with their button groups. Every button reports its
// click by name; which buttons are enabled, and what a command does, is the window's business.
#pragma once

#include "main/ShortcutTable.h"

#include <QHash>
#include <QStringList>
#include <QTabWidget>
#include <QWidget>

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
    explicit MainRibbon(QWidget* parent = nullptr);

    // Every button of the ribbon by its name; nullptr when none.
    QAbstractButton* Button(const QString& name) const;
    QStringList ButtonNames() const;
    RibbonPage ActivePage() const;
    // The lock button's caption and hint.
    void SetLockIndicator(bool locked);

signals:
    void commandTriggered(const QString& buttonName);

private:
    void BuildPages();
    void ApplyColors();

    QHash<QString, QToolButton*> m_buttons;
    QStringList m_buttonNames;
};
