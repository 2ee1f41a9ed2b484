// The words in which a failed navigation is told to the user, in place of the browser's error code.
#pragma once

#include <QString>

// A Chromium network error ("net::ERR_NAME_NOT_RESOLVED", as a navigation reports it) as a
// sentence: the common ones in plain words, any other with its code kept, so that it can still be
// looked up. A text without such a code is returned as it is.
QString NavigationErrorText(const QString& error);
