// Preferences that Quillaby sets in its own Chromium profile before the browser starts.
#pragma once

#include <QString>

// Turns Chromium's password manager off in the profile's "Default/Preferences"
// (credentials_enable_service and profile.password_manager_enabled), keeping every other
// preference the file holds; a file that is not a JSON object is replaced. The browser must not
// be running on the profile, for it writes the file back when it ends. False when the file could
// not be written.
bool TurnOffPasswordSaving(const QString& profileFolder);
