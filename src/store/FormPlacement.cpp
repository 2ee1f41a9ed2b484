#include "store/FormPlacement.h"

#include "platform/UserRegistry.h"

namespace {

// Form class names begin with "T"; the stored keys use "C" in its place.
QString keyPart(const QString& name)
{
    if (name.startsWith(QLatin1Char('T'), Qt::CaseInsensitive))
        return QLatin1Char('C') + name.mid(1);
    return name;
}

QString placementKey(const QString& section, const QString& suffix)
{
    return QStringLiteral("Software\\Plinthor8\\FormData") + keyPart(suffix) + QLatin1Char('\\') +
           keyPart(section);
}

// Keeps a saved edge on the screen: negative values become 0, values beyond the screen a fixed
// position that is visible on any screen.
int onScreen(int edge, int screenExtent, int fallback)
{
    if (edge <= 0)
        return 0;
    if (edge > screenExtent)
        return fallback;
    return edge;
}

void savePlacement(const WindowPlacement& form, const QString& key, UserRegistry& registry)
{
    if (form.minimized)
        return;
    registry.WriteInteger(key, QStringLiteral("CLeft"), onScreen(form.left, form.screenWidth, 700));
    registry.WriteInteger(key, QStringLiteral("CTop"), onScreen(form.top, form.screenHeight, 500));
    registry.WriteInteger(key, QStringLiteral("CWidth"), form.width);
    registry.WriteInteger(key, QStringLiteral("CHeight"), form.height);
    registry.WriteString(key, QStringLiteral("CState"),
                         form.maximized ? QStringLiteral("wsMaximized") : QStringLiteral("wsNormal"));
}

} // namespace

void FormPlacement(bool save, const WindowPlacement& form, const QString& section, const QString& suffix,
                   UserRegistry& registry)
{
    // The recorded placement is never applied: at start-up the main window decides where it opens.
    if (save)
        savePlacement(form, placementKey(section, suffix), registry);
}
