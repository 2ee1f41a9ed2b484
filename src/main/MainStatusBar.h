// The main window's status bar: seven panels (a hint, the clock, the CAPS, NUM and SCRL labels,
// the grid position and the read-only notice), the clock set every second.
#pragma once

#include <QList>
#include <QObject>

class QLabel;
class QStatusBar;

class MainStatusBar : public QObject
{
    Q_OBJECT

public:
    enum Panel
    {
        Hint = 0,
        Clock = 1,
        Position = 5,
        ReadOnly = 6
    };

    // Fills the bar with its panels; the bar owns them and this object.
    explicit MainStatusBar(QStatusBar* bar);

    void SetText(Panel panel, const QString& text);

private:
    void ShowTime();

    QList<QLabel*> m_panels;
};
