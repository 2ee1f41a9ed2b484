// A log-on that leaves the filled form to the user watches it for the rest of the wait for the
// page's fields: a page that builds its form again once its settings arrive (a single-page
// application) replaces the filled nodes, and the values with them. The form is then filled once
// more, as the first fill would have filled it.
#pragma once

#include "platform/browser/BrowserTypes.h"

#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class BrowserPage;

class RefillWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr int PollMs = 150;

    // Watches the filled fields of the page until the deadline; the watch lives with the page and
    // ends by itself.
    static RefillWatch* Start(BrowserPage& page, const QString& fieldList,
                              const QList<BrowserElement>& filled, QDeadlineTimer until);

signals:
    // The form was filled once more; nothing when it was not.
    void refilled();

private:
    RefillWatch(BrowserPage& page, const QString& fieldList, const QList<BrowserElement>& filled,
                QDeadlineTimer until);
    void check();

    QPointer<BrowserPage> m_page;
    QString m_fieldList;
    QList<BrowserElement> m_filled;
    QDeadlineTimer m_until;
    QTimer m_poll;
    bool m_checking = false;
};
