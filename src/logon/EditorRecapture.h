// The entry editor's "Get Password Again": opens the entry's site in a new browser window, fills
// the page's fields from the entry's log-on field list, and captures the fields again when the
// user sends a form from that window. Only the first navigation after the fill is watched; one
// that posts data is the log-on, any other ends the watching without a capture.
//
// The window is the re-capture's own: it is closed when a new re-capture replaces it and when the
// re-capture goes away with the editor.
#pragma once

#include "logon/PageCapture.h"
#include "logon/TIEEvents.h"
#include "platform/browser/BrowserPage.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class EditorRecapture : public QObject
{
    Q_OBJECT

public:
    // How long Start waits for the site's page before filling what there is of it.
    static constexpr int NavigateTimeoutMs = 30000;

    explicit EditorRecapture(QObject* parent = nullptr);
    // Closes the window it opened.
    ~EditorRecapture() override;
    EditorRecapture(const EditorRecapture&) = delete;
    EditorRecapture& operator=(const EditorRecapture&) = delete;

    // Closes the window of an earlier re-capture, opens a new window on the site, watches it and
    // writes the list's values into the page's input fields (nothing is checked, clicked or
    // sent). False, with the reason in ErrorString(), when the browser cannot be had or the page
    // cannot be read.
    bool Start(const QString& site, const QString& fieldList);
    QString ErrorString() const { return m_error; }

    // The window opened by the last Start; null when none is open.
    BrowserPage* Browser() const { return m_browser; }
    TIEEvents& IEEvents() { return m_events; }

    // The last password field seen on the watched page.
    QString PasswordName;
    QString PasswordValue;
    // True while a navigation is being handled; the password record stays still meanwhile.
    bool InBeforeNavigate = false;

    // A command state change of the watched window: records the page's password field.
    void tbComandState();
    // The first navigation of the watched window after the fill: captured when it posts data;
    // the watching ends either way. The navigation is never cancelled.
    void tbBeforeNavigate(const QString& url, const QByteArray& postData, bool& cancel);
    // The window has closed or the browser has ended.
    void tbQuit();

signals:
    // The log-on field list read from the page as the navigation to url sent it, and the page's
    // title (empty when the page had no capturable field).
    void captured(const QString& list, const QString& pageTitle);

private:
    void CaptureFields(const QString& url, const QByteArray& postData);
    void fill(const PageFields& fields, const QString& fieldList);
    void closeWindow();

    TIEEvents m_events;
    QPointer<BrowserPage> m_browser;
    SeenPage m_seen;
    QString m_error;
};
