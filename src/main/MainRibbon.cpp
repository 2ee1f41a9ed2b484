#include "main/MainRibbon.h"

#include "main/TcsMainStyle.h"
#include "toolkit/TForm.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <vector>

namespace {

enum class Look
{
    // Icon over caption, the group's full height.
    Large,
    // Icon only; what would be its caption is the hint's first line.
    IconOnly
};

enum class Scope
{
    Global,
    ThisPage
};

struct ButtonSpec
{
    const char* name;
    const char* caption;
    // The hint's first line; nullptr: the caption.
    const char* hint;
    const char* keys;
    Scope scope;
    Look look;
    QStyle::StandardPixmap icon;
};

struct GroupSpec
{
    const char* caption;
    std::vector<ButtonSpec> buttons;
};

struct PageSpec
{
    const char* name;
    const char* title;
    std::vector<GroupSpec> groups;
};

constexpr Scope G = Scope::Global;
constexpr Scope P = Scope::ThisPage;
constexpr Look L = Look::Large;
constexpr Look S = Look::IconOnly;

// Pages in the order of their indices (RibbonPage).
const std::vector<PageSpec>& RibbonLayout()
{
    static const std::vector<PageSpec> pages = {
        {"atbHome",
         "Home",
         {{"Password Management",
           {
               {"btnPAddA", "Add", "Add Password", "Alt+A", G, L, QStyle::SP_FileDialogNewFolder},
               {"btnPLogon", "Logon", "Logon to Site / ShellExecute", "Alt+L", G, L, QStyle::SP_ArrowForward},
               {"btnPEdit", "Edit", "Edit Selected Bookmark", "Alt+E", G, L,
                QStyle::SP_FileDialogDetailedView},
               {"btnPDel", "Delete", "Delete Selected Bookmark", "Alt+D", G, L, QStyle::SP_TrashIcon},
               {"btnPLogonSubmit", "and Submit", "Logon and Click Submit / ShellExecute", "Alt+K", G, L,
                QStyle::SP_DialogApplyButton},
               {"btnPAddB", "using IE", "Add Password using IE", "Alt+I", G, L, QStyle::SP_MediaSeekForward},
               // Caption and hint follow the lock state (SetLockIndicator).
               {"btnPLock", "", nullptr, nullptr, G, L, QStyle::SP_DialogNoButton},
               {"btnExit", "Close this Application", nullptr, "Alt+X", G, S, QStyle::SP_TitleBarCloseButton},
               {"btnHide", "Hide to Taskbar", nullptr, "Ctrl+H", G, S, QStyle::SP_TitleBarMinButton},
               {"btnEExp", "Start Explorer", nullptr, "Alt+M", G, S, QStyle::SP_DirOpenIcon},
               {"btnECmd", "Start Command-Prompt", nullptr, "Alt+N", G, S, QStyle::SP_ComputerIcon},
               {"btnHSaver", "Activate Screensaver", nullptr, "Ctrl+R", G, S, QStyle::SP_DesktopIcon},
               {"btnFStayOnTop", "Stay on Top", nullptr, "Ctrl+T", G, L, QStyle::SP_TitleBarShadeButton},
               {"btnCopy", "Duplicate", "Duplicate Selected Bookmark", "Ctrl+D", P, L,
                QStyle::SP_FileDialogContentsView},
           }},
          {"",
           {
               {"btnFNew2", "New File...", nullptr, "Ctrl+N", G, S, QStyle::SP_FileIcon},
               {"btnFOpen2", "Open Quillaby File...", nullptr, "Ctrl+O", G, S, QStyle::SP_DialogOpenButton},
           }}}},
        {"atbAdmin",
         "Admin",
         {{"Options",
           {
               {"btnOptionPass", "Properties", "Master Password and File Properties", "Ctrl+I", P, L,
                QStyle::SP_FileDialogInfoView},
               {"btnReport", "Generate Report...", nullptr, "Ctrl+P", G, L, QStyle::SP_FileDialogListView},
               {"btnFNew", "New File...", nullptr, "Ctrl+N", G, L, QStyle::SP_FileIcon},
               {"btnFOpen", "Open Quillaby File...", nullptr, "Ctrl+O", G, L, QStyle::SP_DialogOpenButton},
               {"btnGeneral", "Options", "General Options", "Ctrl+T", P, L,
                QStyle::SP_FileDialogDetailedView},
               {"btnFSave", "Save File As...", nullptr, "Ctrl+A", P, L, QStyle::SP_DialogSaveButton},
               {"btnOGenerate", "Generate", "Password Generator", "Ctrl+G", P, L, QStyle::SP_BrowserReload},
           }},
          {"Data",
           {
               {"btnDRestore", "Restore", "Restore Data File from Backup", "Ctrl+E", P, L,
                QStyle::SP_ArrowBack},
               {"btnDBackup", "Backup", "Backup Data File", "Ctrl+B", P, L, QStyle::SP_DirIcon},
               {"btnDExport", "Export", "Export Bookmarks", "Ctrl+X", P, L, QStyle::SP_ArrowRight},
               {"btnDImport", "Import", "Import Bookmarks", "Ctrl+M", P, L, QStyle::SP_ArrowLeft},
           }}}},
        {"tsPrivacy",
         "Page",
         {{"Utility",
           {
               {"btnCheckDuplicates", "Duplicates", "Find Duplicate Bookmarks", "Ctrl+D", P, L,
                QStyle::SP_FileDialogContentsView},
               {"btnPing", "Ping", "Ping Sites", "Ctrl+I", P, L, QStyle::SP_MediaSkipForward},
               {"btnCheck", "Deadlinks", "Check for Dead Links", "Ctrl+E", P, L,
                QStyle::SP_MessageBoxCritical},
               {"btnScreenshot", "Capture", "Capture Website", "Ctrl+W", P, L, QStyle::SP_TitleBarMaxButton},
               {"btnMail", "Mail", "Send Bookmark by Mail", "Ctrl+M", P, L, QStyle::SP_FileLinkIcon},
               {"btnPrivacy", "Privacy", "Privacy Cleaner", "Ctrl+V", P, L, QStyle::SP_DialogDiscardButton},
               {"btnFlash", "Flash", "Capture Flash", "Ctrl+L", P, L, QStyle::SP_MediaPlay},
           }}}},
        {"atbHelp",
         "Help",
         {{"Website",
           {
               {"btnHUpdate", "Updates", "Check for Updates", "Ctrl+K", P, L, QStyle::SP_BrowserReload},
               {"btnHMorvenne3", "Support", "Support Forum", "Ctrl+B", P, L, QStyle::SP_MessageBoxQuestion},
               {"btnHMorvenne2", "Morvenne", "Visit Morvenne Website", "Ctrl+W", P, L,
                QStyle::SP_FileDialogToParent},
           }},
          {"Help",
           {
               {"btnHHelp", "Help", nullptr, "F1", G, L, QStyle::SP_DialogHelpButton},
               {"btnHAbout", "About", "About Quillaby", "Ctrl+A", P, L, QStyle::SP_MessageBoxInformation},
               {"btnHTutorials", "Tutorials", "Online Tutorials", "Ctrl+T", P, L,
                QStyle::SP_FileDialogInfoView},
           }}}},
    };
    return pages;
}

QString ShortcutHint(const ButtonSpec& spec)
{
    const QString text = QString::fromUtf8(spec.hint ? spec.hint : spec.caption);
    const QString where = spec.scope == Scope::Global ? QStringLiteral("(Global)")
                                                      : QStringLiteral("(Specific to this Ribbon Page)");
    return QStringLiteral("%1\r\n\r\nShortcut: %2 %3").arg(text, QString::fromLatin1(spec.keys), where);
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

void RibbonGroup::AddLargeButton(QToolButton* button)
{
    if (m_smallRow > 0) {
        m_smallRow = 0;
        ++m_column;
    }
    m_buttons->addWidget(button, 0, m_column++, smallRows, 1, Qt::AlignTop);
}

void RibbonGroup::AddSmallButton(QToolButton* button)
{
    m_buttons->addWidget(button, m_smallRow, m_column, Qt::AlignLeft);
    if (++m_smallRow == smallRows) {
        m_smallRow = 0;
        ++m_column;
    }
}

MainRibbon::MainRibbon(QWidget* parent) : QTabWidget(parent)
{
    setObjectName(QStringLiteral("main"));
    // Lets the style sheet paint the strip beside the tabs as well.
    setAttribute(Qt::WA_StyledBackground);
    BuildPages();
    ApplyColors();

    m_buttons.value(QStringLiteral("btnFStayOnTop"))->setCheckable(true);
    // The log-on command submits the form when the clicked control carries Tag 1.
    Button(QStringLiteral("btnPLogonSubmit"))->setProperty("Tag", 1);
    // Reached only through its shortcut.
    Button(QStringLiteral("btnFlash"))->hide();
    // A list starts locked.
    SetLockIndicator(true);
}

void MainRibbon::BuildPages()
{
    for (const PageSpec& pageSpec : RibbonLayout()) {
        auto* page = new QWidget(this);
        page->setObjectName(QString::fromLatin1(pageSpec.name));
        auto* pageLayout = new QHBoxLayout(page);
        pageLayout->setContentsMargins(2, 2, 2, 2);
        pageLayout->setSpacing(2);
        for (const GroupSpec& groupSpec : pageSpec.groups) {
            if (pageLayout->count() > 0)
                pageLayout->addWidget(GroupSeparator(page));
            auto* group = new RibbonGroup(QString::fromUtf8(groupSpec.caption), page);
            for (const ButtonSpec& spec : groupSpec.buttons) {
                const QString name = QString::fromLatin1(spec.name);
                auto* button = new QToolButton(group);
                button->setObjectName(name);
                button->setText(QString::fromUtf8(spec.caption));
                button->setIcon(style()->standardIcon(spec.icon, nullptr, button));
                button->setAutoRaise(true);
                button->setProperty("Tag", 0);
                if (spec.keys)
                    TForm::SetHint(button, ShortcutHint(spec));
                if (spec.look == Look::Large) {
                    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
                    button->setIconSize(QSize(32, 32));
                    group->AddLargeButton(button);
                } else {
                    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
                    button->setIconSize(QSize(16, 16));
                    group->AddSmallButton(button);
                }
                connect(button, &QToolButton::clicked, this, [this, name] { emit commandTriggered(name); });
                m_buttons.insert(name, button);
                m_buttonNames << name;
            }
            pageLayout->addWidget(group);
        }
        pageLayout->addStretch();
        addTab(page, QString::fromUtf8(pageSpec.title));
    }
}

void MainRibbon::ApplyColors()
{
    const TcsMainStyle* mainStyle = TcsMainStyle::Instance();
    const ToolBarStyler styler = mainStyle ? mainStyle->GetToolBarStyler() : ToolBarStyler{};
    const QString top = styler.tabBackground.from.name();
    const QString bottom = styler.tabBackground.to.name();
    const QString text = styler.text.name();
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
    return static_cast<RibbonPage>(qMax(0, currentIndex()));
}

void MainRibbon::SetLockIndicator(bool locked)
{
    const QString caption = locked ? QStringLiteral("Locked") : QStringLiteral("Unlocked");
    QAbstractButton* lock = Button(QStringLiteral("btnPLock"));
    lock->setText(caption);
    TForm::SetHint(lock, caption + QStringLiteral("\r\n\r\nShortcut: Ctrl+U"));
}
