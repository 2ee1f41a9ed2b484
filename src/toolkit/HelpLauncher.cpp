/*
 * Shows help topics, one HTML file per topic in the help folder, inside one shared help window.
 * ShowHelpTopic builds the page path and accepts the topic only if its name stays inside the
 * folder and the file exists. It records the folder in the registry and hands the page to the
 * viewer. Otherwise it raises a notice that names the file and the topic. Links inside the viewer
 * lead to other local pages or to the web browser.
 */
#include "toolkit/HelpLauncher.h"

#include "platform/UserRegistry.h"
#include "toolkit/DialogService.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QString& helpFolderSetting()
{
    // Empty until SetHelpFolder is called; HelpFolder then falls back to "help" beside the
    // program.
    static QString folder;
    return folder;
}

QPointer<THelpViewer>& viewer()
{
    // The window deletes itself on close (WA_DeleteOnClose), which nulls this pointer, so Instance
    // then builds a new one.
    static QPointer<THelpViewer> instance;
    return instance;
}

// Topic names come from the program, but a name that could leave the help folder is never a page.
bool isPlainTopic(const QString& topic)
{
    // For example "../secret" fails on the leading dot and "sub/page" on the slash, while
    // "file.open" passes.
    return !topic.isEmpty() && !topic.contains(QLatin1Char('/')) && !topic.contains(QLatin1Char('\\')) &&
           !topic.startsWith(QLatin1Char('.'));
}

} // namespace

QString HelpFolder()
{
    const QString& folder = helpFolderSetting();
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/help") : folder;
}

void SetHelpFolder(const QString& folder)
{
    helpFolderSetting() = folder;
}

void RegisterHelpFolder(const QString& helpFile)
{
    const QFileInfo info(helpFile);
    UserRegistry registry;
    registry.WriteString(QStringLiteral("Software\\Microsoft\\Windows\\HTML Help"), info.fileName(),
                         info.absolutePath());
}

void ShowHelpTopic(const QString& topic)
{
    // Built before the topic check, so the notice names the file even for a rejected topic.
    const QString page = HelpFolder() + QLatin1Char('/') + topic + QStringLiteral(".html");
    if (isPlainTopic(topic) && QFileInfo(page).isFile()) {
        RegisterHelpFolder(page);
        THelpViewer::Instance()->ShowPage(page);
        return;
    }
    // ShowInfoRec reads slots 0, 3 and 6 only; slot 0 stays empty, so the notice has no title.
    QStringList texts(18);
    texts[3] = QStringLiteral("The Help File is not available.");
    texts[6] = QStringLiteral("Help File: \"") + HtmlText(QFileInfo(page).fileName()) +
               QStringLiteral("\" \r\n") + QStringLiteral("<br>Topic ID: \"") + HtmlText(topic) +
               QLatin1Char('"');
    ShowInfoRec(texts);
}

THelpViewer::THelpViewer(QWidget* parent) : QDialog(parent), m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowTitle(QStringLiteral("Quillaby Help"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(720, 560);
    m_browser->setObjectName(QStringLiteral("helpBrowser"));
    // The browser does not follow links itself; every click goes to linkClicked.
    m_browser->setOpenLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &THelpViewer::linkClicked);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
}

THelpViewer* THelpViewer::Instance()
{
    if (!viewer())
        viewer() = new THelpViewer();
    return viewer();
}

THelpViewer* THelpViewer::Current()
{
    return viewer();
}

void THelpViewer::ShowPage(const QString& path)
{
    m_browser->setSource(QUrl::fromLocalFile(path));
    // The page's own title names the window, with a fixed title for pages that have none.
    setWindowTitle(m_browser->documentTitle().isEmpty() ? QStringLiteral("Quillaby Help")
                                                        : m_browser->documentTitle());
    show();
    raise();
    activateWindow();
}

QString THelpViewer::CurrentPage() const
{
    return m_browser->source().toLocalFile();
}

void THelpViewer::linkClicked(const QUrl& url)
{
    // Pages link to each other by topic file; anything on the web opens in the user's browser.
    if (url.isLocalFile() || url.isRelative()) {
        // Relative links resolve against the shown page, so "b.html" clicked in help/a.html opens
        // help/b.html.
        const QUrl resolved = m_browser->source().resolved(url);
        if (QFileInfo(resolved.toLocalFile()).isFile())
            ShowPage(resolved.toLocalFile());
        // A link to a missing file leaves the current page in place and shows no notice.
        return;
    }
    // Other schemes, such as mailto, are ignored.
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        QDesktopServices::openUrl(url);
}
