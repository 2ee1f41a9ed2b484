#include "platform/SpecialFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace {

const char* const ProductFolderName = "Quillaby";

// The few base folders every special folder is derived from, either the desktop's own or, under
// QUILLABY_HOME, fixed sub-folders of it.
struct BaseFolders
{
    QString config;
    QString data;
    QString documents;
    QString desktop;
    QString temp;
    QString home;
};

QString clean(const QString& path)
{
    if (path.isEmpty())
        return {};
    return QDir::cleanPath(QDir(path).absolutePath());
}

QString below(const QString& base, const QString& relative)
{
    if (base.isEmpty())
        return {};
    return base + QLatin1Char('/') + relative;
}

BaseFolders baseFolders()
{
    const QString home = qEnvironmentVariable("QUILLABY_HOME");
    if (!home.isEmpty()) {
        const QString root = clean(home);
        return {below(root, "config"),  below(root, "data"), below(root, "Documents"),
                below(root, "Desktop"), below(root, "tmp"),  root};
    }
    return {clean(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)),
            clean(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)),
            clean(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)),
            clean(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)),
            clean(QDir::tempPath()),
            clean(QDir::homePath())};
}

} // namespace

QString SpecialFolderPath(SpecialFolder folder)
{
    const BaseFolders base = baseFolders();
    const QString productData = below(base.data, ProductFolderName);
    switch (folder) {
    case SpecialFolder::AppData:
        return base.config;
    case SpecialFolder::AppConfig:
        return below(base.config, ProductFolderName);
    case SpecialFolder::LocalAppData:
        return base.data;
    case SpecialFolder::Documents:
        return base.documents;
    case SpecialFolder::Desktop:
        return base.desktop;
    case SpecialFolder::Startup:
        return below(base.config, "autostart");
    case SpecialFolder::Recent:
        // Where the desktop's "recently-used.xbel" lives.
        return base.data;
    case SpecialFolder::Programs:
        return below(base.data, "applications");
    case SpecialFolder::Temp:
        return base.temp;
    case SpecialFolder::Home:
        return base.home;
    // The desktop has no folders for favourites, cookies, browsing history or the browser's cache:
    // bookmarks live inside each browser, and the browser we drive keeps its cookies, history and
    // cache inside its own profile. The import and export of Internet shortcut files still want a
    // default folder, and anything else asking for these folders by name should find a place that
    // belongs to this program alone, so they are folders of our own below our data folder.
    case SpecialFolder::Favorites:
        return below(productData, "Favorites");
    case SpecialFolder::Cookies:
        return below(productData, "Cookies");
    case SpecialFolder::History:
        return below(productData, "History");
    case SpecialFolder::InternetCache:
        return below(productData, "InternetCache");
    }
    return {};
}

QString AddTrailingSlash(const QString& path)
{
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}
