/*
 * Builds the ribbon as four tab pages from the command table. Each page takes, in table order, the
 * rows whose page matches its index and that are not marked NotOnRibbon. Runs of rows with the
 * same group caption share one RibbonGroup, with a thin separator between groups. Every button
 * shows the QAction that CommandActions holds for its row name, with a standard icon made only
 * when needed, and is recorded by name in m_buttons and in build order in m_buttonNames. The
 * colour style sheet is set before any page is built.
 */
#include "main/MainRibbon.h"

#include "main/CommandActions.h"
#include "main/LazyStandardIcon.h"
#include "main/TcsMainStyle.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaEnum>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <iterator>

namespace {

// The name becomes the page widget's object name, and the title its tab text.
struct PageSpec
{
    const char* name;
    const char* title;
};

// In the order of their indices (RibbonPage).
constexpr PageSpec pageSpecs[] = {
    {"atbHome", "Home"}, {"atbAdmin", "Admin"}, {"tsPrivacy", "Page"}, {"atbHelp", "Help"}};

// Maps an icon name onto the QStyle::StandardPixmap key of the same spelling through Qt's
// meta-enum, so "SP_DirOpenIcon" gives that value; a name that is no key of the enum gives
// SP_FileIcon.
QStyle::StandardPixmap StandardIcon(const QString& name)
{
    static const QMetaEnum icons = QMetaEnum::fromType<QStyle::StandardPixmap>();
    bool known = false;
    const int value = icons.keyToValue(name.toLatin1().constData(), &known);
    return known ? static_cast<QStyle::StandardPixmap>(value) : QStyle::SP_FileIcon;
}

QWidget* GroupSeparator(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedWidth(1);
    line->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 50);"));
    return line;
}

} // namespace

RibbonGroup::RibbonGroup(const QString& caption, QWidget* parent) : QWidget(parent), m_caption(caption)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    m_buttons = new QGridLayout;
    m_buttons->setSpacing(1);
    layout->addLayout(m_buttons);
    layout->addStretch();
    auto* label = new QLabel(caption, this);
    label->setAlignment(Qt::AlignHCenter);
    layout->addWidget(label);
}

// A column half filled with small buttons is closed first, so the large button never shares it:
// after two small buttons in column 0, the large one goes to column 1 spanning all three rows, and
// the next button starts at column 2.
void RibbonGroup::AddLargeButton(QToolButton* button)
{
    if (m_smallRow > 0) {
        m_smallRow = 0;
        ++m_column;
    }
    m_buttons->addWidget(button, 0, m_column++, smallRows, 1, Qt::AlignTop);
}

// Small buttons fill a column top to bottom; the third one closes it and moves on to the next
// column.
void RibbonGroup::AddSmallButton(QToolButton* button)
{
    m_buttons->addWidget(button, m_smallRow, m_column, Qt::AlignLeft);
    if (++m_smallRow == smallRows) {
        m_smallRow = 0;
        ++m_column;
    }
}

MainRibbon::MainRibbon(CommandActions& commands, QWidget* parent) : QTabWidget(parent), m_commands(commands)
{
    setObjectName(QStringLiteral("main"));
    // Lets the style sheet paint the strip beside the tabs as well.
    setAttribute(Qt::WA_StyledBackground);
    // Before the pages: set afterwards, the sheet would restyle every button already made.
    ApplyColors();
    // Fills m_buttons, which the name lookup below needs.
    BuildPages();

    // The log-on command submits the form when the clicked control carries Tag 1.
    Button(QStringLiteral("btnPLogonSubmit"))->setProperty("Tag", 1);
    // A list starts locked.
    SetLockIndicator(true);
}

// Tabs are added in pageSpecs order, so a tab's index equals its RibbonPage value. A new group
// starts whenever a row's caption differs from the current group's, so rows of one group that are
// split apart in the table make two groups with the same caption.
void MainRibbon::BuildPages()
{
    for (int index = 0; index < int(std::size(pageSpecs)); ++index) {
        auto* page = new QWidget(this);
        page->setObjectName(QLatin1String(pageSpecs[index].name));
        auto* pageLayout = new QHBoxLayout(page);
        pageLayout->setContentsMargins(2, 2, 2, 2);
        pageLayout->setSpacing(2);
        RibbonGroup* group = nullptr;
        for (const CommandRow& row : CommandTable::Rows()) {
            if (int(row.page) != index || row.Has(NotOnRibbon))
                continue;
            if (group == nullptr || group->Caption() != row.group) {
                if (group != nullptr)
                    pageLayout->addWidget(GroupSeparator(page));
                group = new RibbonGroup(row.group, page);
                pageLayout->addWidget(group);
            }
            AddButton(group, row);
        }
        pageLayout->addStretch();
        addTab(page, QLatin1String(pageSpecs[index].title));
    }
}

void MainRibbon::AddButton(RibbonGroup* group, const CommandRow& row)
{
    QAction* action = m_commands.Action(row.name);
    // The icon is taken from the style only when it is first drawn or sized.
    action->setIcon(LazyStandardIcon(style(), StandardIcon(row.icon)));
    action->setCheckable(row.Has(Checkable));
    auto* button = new QToolButton(group);
    button->setObjectName(row.name);
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    button->setProperty("Tag", 0);
    if (row.Has(IconOnly)) {
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setIconSize(QSize(16, 16));
        group->AddSmallButton(button);
    } else {
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(32, 32));
        group->AddLargeButton(button);
    }
    // Hidden buttons are still recorded below, so Button and ButtonNames know them.
    button->setHidden(row.Has(HiddenButton));
    m_buttons.insert(row.name, button);
    m_buttonNames << row.name;
}

void MainRibbon::ApplyColors()
{
    const TcsMainStyle* mainStyle = TcsMainStyle::Instance();
    // With no main style instance, the colours of a default-constructed styler are used.
    const ToolBarStyler styler = mainStyle ? mainStyle->GetToolBarStyler() : ToolBarStyler{};
    const QString top = styler.tabBackground.from.name();
    const QString bottom = styler.tabBackground.to.name();
    const QString text = styler.text.name();
    // %1 is the gradient's top colour and %2 its bottom colour. The strip and unselected tabs take
    // the bottom colour, and the selected tab takes the top one so that it joins the pane's
    // gradient.
    setStyleSheet(
        QStringLiteral(
            "QTabWidget#main { background: %2; }"
            "QTabWidget#main::pane { border: none;"
            " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2); }"
            "QTabWidget#main > QTabBar::tab { color: %3; background: %2; border: none; padding: 4px 14px; }"
            "QTabWidget#main > QTabBar::tab:selected { background: %1; }"
            "QTabWidget#main QToolButton { color: %3; border: 1px solid transparent; border-radius: 2px;"
            " }"
            "QTabWidget#main QToolButton:hover { border-color: rgba(255, 255, 255, 90);"
            " background: rgba(255, 255, 255, 30); }"
            "QTabWidget#main QToolButton:pressed, QTabWidget#main QToolButton:checked {"
            " background: rgba(255, 255, 255, 60); }"
            "QTabWidget#main QToolButton:disabled { color: rgba(255, 255, 255, 110); }"
            "QTabWidget#main QLabel { color: %3; }")
            .arg(top, bottom, text));
}

QAbstractButton* MainRibbon::Button(const QString& name) const
{
    return m_buttons.value(name, nullptr);
}

QStringList MainRibbon::ButtonNames() const
{
    return m_buttonNames;
}

RibbonPage MainRibbon::ActivePage() const
{
    // currentIndex is -1 while the widget has no tabs; that is reported as page 0.
    return static_cast<RibbonPage>(qMax(0, currentIndex()));
}

void MainRibbon::SetLockIndicator(bool locked)
{
    const CommandTable::IndicatorText text = CommandTable::LockIndicator(locked);
    m_commands.SetCaption(QStringLiteral("btnPLock"), text.caption, text.hint);
}
