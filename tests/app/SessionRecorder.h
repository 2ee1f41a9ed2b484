// Records what the session tells the window, as the window would show it: the page, the password
// box, the info line, the command states, the lock indicator, the notices.
#pragma once

#include "app/CommandTable.h"
#include "app/Session.h"

#include <QList>
#include <QMap>
#include <QStringList>

// Each session signal is connected in the constructor and updates a public field. Tests then read
// the last value or a count after calling the session.
class SessionRecorder
{
public:
    explicit SessionRecorder(Session& session)
    {
        // Page changes and list clearing go into one ordered log, calls, so a test can check the
        // order in which they came.
        QObject::connect(&session, &Session::PageChanged, [this](int p) {
            page = p;
            calls << QStringLiteral("Page %1").arg(p);
        });
        QObject::connect(&session, &Session::CaptionChanged, [this](const QString& c) { captions << c; });
        // buttons keeps the last enabled state reported for each command name. A name that was
        // never reported reads as false through operator[].
        QObject::connect(&session, &Session::CommandsEnabled, [this](const QStringList& names, bool enabled) {
            for (const QString& name : names)
                buttons[name] = enabled;
        });
        // A second handler on the same signal. commandsEnabled follows only those calls whose name
        // list equals the unlocked command buttons exactly; any other list leaves it as it was.
        QObject::connect(&session, &Session::CommandsEnabled, [this](const QStringList& names, bool enabled) {
            if (names == CommandTable::UnlockedCommandButtons())
                commandsEnabled = enabled;
        });
        // indicator stays empty until the session first reports the lock state.
        QObject::connect(&session, &Session::LockIndicatorChanged,
                         [this](bool locked) { indicator = locked ? "Locked" : "Unlocked"; });
        // password is only ever cleared here, never set, so it stays empty unless a test fills it.
        QObject::connect(&session, &Session::PasswordCleared, [this] { password.clear(); });
        QObject::connect(&session, &Session::InfoChanged, [this](const QString& text) { info = text; });
        // The bool argument is ignored; only the number of focus requests is counted.
        QObject::connect(&session, &Session::PasswordFocusRequested, [this](bool) { ++focused; });
        QObject::connect(&session, &Session::HideToTrayRequested, [this] { ++hidden; });
        QObject::connect(&session, &Session::RowsChanged, [this] { ++reloads; });
        QObject::connect(&session, &Session::PendingToolAccepted, [this](int action) { tools << action; });
        QObject::connect(&session, &Session::PreviousFileRestored, [this] { ++restored; });
        QObject::connect(&session, &Session::ListsCleared, [this] { calls << QStringLiteral("ClearGrids"); });
        QObject::connect(&session, &Session::NoticeRaised, [this](const Notice& n) { notices << n; });
        QObject::connect(&session, &Session::LockedDown, [this] { ++lockedDown; });
    }

    int page = 0;
    bool commandsEnabled = true;
    QString indicator;
    QString password;
    QString info;
    int focused = 0;
    int hidden = 0;
    int reloads = 0;
    int restored = 0;
    int lockedDown = 0;
    QList<int> tools;
    QStringList captions;
    QStringList calls;
    QMap<QString, bool> buttons;
    QList<Notice> notices;
};
