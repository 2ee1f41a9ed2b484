/*
 * Reads the profile's Default/Preferences JSON, sets the two password-manager switches to false
 * and writes the whole object back through an atomic replace; when both switches already read
 * false the file is left untouched.
 */
#include "platform/browser/ChromiumPreferences.h"

#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

bool TurnOffPasswordSaving(const QString& profileFolder)
{
    const QString folder = profileFolder + QStringLiteral("/Default");
    // mkpath also succeeds when the folder already exists, so false here means only that the
    // folder could not be made, before any reading.
    if (!QDir().mkpath(folder))
        return false;
    const QString path = folder + QStringLiteral("/Preferences");

    QJsonObject preferences;
    QFile existing(path);
    // A missing or unreadable file, or text that is not a JSON object, leaves preferences empty,
    // so the file written holds only the two switches.
    if (existing.open(QIODevice::ReadOnly))
        preferences = QJsonDocument::fromJson(existing.readAll()).object();
    existing.close();

    const bool alreadyOff =
        preferences.value(QStringLiteral("credentials_enable_service")) == QJsonValue(false) &&
        preferences.value(QStringLiteral("profile"))
                .toObject()
                .value(QStringLiteral("password_manager_enabled")) == QJsonValue(false);
    if (alreadyOff)
        return true;

    preferences.insert(QStringLiteral("credentials_enable_service"), false);
    QJsonObject profile = preferences.value(QStringLiteral("profile")).toObject();
    profile.insert(QStringLiteral("password_manager_enabled"), false);
    preferences.insert(QStringLiteral("profile"), profile);

    return ReplaceFileAtomically(path, QJsonDocument(preferences).toJson(QJsonDocument::Compact), nullptr);
}
