/*
 * Drives the session through start and close: ReadSettings fills the session and its store from
 * the settings, WMAfterShow chooses and loads the data file after a show, and SaveAtClose writes
 * lists, settings and window placement. The session's first-show flag decides whether a show runs
 * the locking, tray and default-file steps or only refreshes the caption. Settings notices and
 * store errors are shown through ShowInfo.
 */
#include "main/StartUp.h"

#include "app/Session.h"
#include "main/EntryListView.h"
#include "main/FileCommands.h"
#include "platform/UserRegistry.h"
#include "store/FormPlacement.h"
#include "store/Settings.h"
#include "store/StoreError.h"
#include "toolkit/DialogService.h"

#include <QFileInfo>
#include <QScreen>
#include <QWidget>

StartUp::StartUp(Session& session, MainView& view, FileCommands& files, QWidget* window)
    : m_session(session), m_view(view), m_files(files), m_window(window)
{
}

void StartUp::ReadSettings()
{
    MainSettings& settings = m_session.Settings();
    settings.PortableIniPath = GetPortableIniPath();
    // Each notice from reading the settings is shown on its own, before the data file and key
    // phrase reach the store.
    for (const QString& notice : settings.ReadWriteINI(true))
        ShowInfo(QString(), HtmlText(notice), QString());
    m_session.Store().SetDataFile(settings.DataFile);
    m_session.Store().SetKeyPhrase(settings.KeyPhrase);
    m_session.SetStartMinimized(settings.StartMinimized);
}

void StartUp::WMAfterShow()
{
    if (!m_fileToOpen.isEmpty()) {
        // Taken once, at the first show; a file that cannot be read leaves the usual start.
        const QString path = m_fileToOpen;
        m_fileToOpen.clear();
        if (m_session.CanOpen(path))
            m_session.Store().SetDataFile(path);
    }
    try {
        // A named file that no longer exists is dropped, so on the first show the default-file
        // steps below run instead.
        if (!QFileInfo::exists(m_session.Store().DataFile()))
            m_session.Store().SetDataFile(QString());
        if (!m_session.Store().DataFile().trimmed().isEmpty()) {
            m_view.LoadLists();
            // Returns with the first-show flag still set, so a locked file never reaches the tray
            // step below.
            if (m_session.FirstShow() && !m_session.Store().MasterPassword.isEmpty()) {
                m_session.SetLocked(true);
                m_view.LockCommand();
                return;
            }
            if (m_session.FirstShow()) {
                // A file without a master password has nothing to lock behind: its list is open.
                if (m_session.Store().MasterPassword.isEmpty())
                    m_session.UnlockWithoutPassword();
                if (m_session.StartMinimized())
                    m_view.HideToTray();
                m_session.SetFirstShow(false);
            }
            m_session.UpdateCaption();
            return;
        }
        // After the first show a missing file only refreshes the caption; no default file or
        // template is tried.
        if (!m_session.FirstShow()) {
            m_session.UpdateCaption();
            return;
        }
        const QString defaultFile = m_files.DefaultDataFile();
        if (QFileInfo::exists(defaultFile)) {
            m_session.Store().SetDataFile(defaultFile);
            m_view.LoadLists();
            if (!m_session.Store().MasterPassword.isEmpty()) {
                m_session.SetLocked(true);
                m_view.LockCommand();
            } else {
                m_session.UnlockWithoutPassword();
            }
            m_session.SetFirstShow(false);
            m_session.UpdateCaption();
            return;
        }
        // A failed template copy returns with no data file and the first-show flag still set.
        if (!m_files.CreateFromTemplate())
            return;
        // The data file is set before LockCommand and the page, which is handed the same default
        // path.
        m_session.Store().SetDataFile(defaultFile);
        m_session.SetLocked(true);
        m_view.LockCommand();
        m_view.ShowFirstPasswordPage(defaultFile);
    } catch (const StoreError& error) {
        ShowInfo(QString(), HtmlText(error.message()), QString());
    }
}

void StartUp::SaveAtClose(bool endingSession)
{
    try {
        m_session.SaveLists();
    } catch (const StoreError&) {
    }
    // The session's current file is written into the settings, so the next start names it.
    m_session.Settings().DataFile = m_session.DataFile();
    // The old settings file stays whole when the new one cannot be written; the user hears of it.
    const QStringList notices = m_session.Settings().ReadWriteINI(false);
    if (!endingSession) {
        for (const QString& notice : notices)
            ShowInfo(QString(), HtmlText(notice), QString());
    }
    // Position, size, minimised and maximised state are kept with the screen's size; without a
    // screen the screen fields are left as they are.
    WindowPlacement placement;
    placement.left = m_window->x();
    placement.top = m_window->y();
    placement.width = m_window->width();
    placement.height = m_window->height();
    placement.minimized = m_window->isMinimized();
    placement.maximized = m_window->isMaximized();
    if (const QScreen* screen = m_window->screen()) {
        placement.screenWidth = screen->geometry().width();
        placement.screenHeight = screen->geometry().height();
    }
    UserRegistry registry;
    // Saved under the window's object name and the "QVK" key in the user registry.
    FormPlacement(true, placement, m_window->objectName(), QStringLiteral("QVK"), registry);
}
