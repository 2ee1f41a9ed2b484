/*
 * Fills the given status bar with seven labels named stsbrPanel0 to stsbrPanel6, six of fixed
 * width and the last one taking the remaining width with stretch 1. Panels 2 to 4 keep fixed
 * texts, and a one-second timer rewrites the clock panel.
 */
#include "main/MainStatusBar.h"

#include <QLabel>
#include <QStatusBar>
#include <QTime>
#include <QTimer>

MainStatusBar::MainStatusBar(QStatusBar* bar) : QObject(bar)
{
    bar->setObjectName(QStringLiteral("stsbr"));
    const int widths[] = {250, 100, 50, 50, 50, 50, 0};
    for (int i = 0; i < 7; ++i) {
        auto* panel = new QLabel(bar);
        panel->setObjectName(QStringLiteral("stsbrPanel%1").arg(i));
        if (widths[i] > 0) {
            panel->setFixedWidth(widths[i]);
            bar->addWidget(panel);
        } else {
            bar->addWidget(panel, 1);
        }
        m_panels << panel;
    }
    m_panels[2]->setText(QStringLiteral("CAPS"));
    m_panels[3]->setText(QStringLiteral("NUM"));
    m_panels[4]->setText(QStringLiteral("SCRL"));
    auto* clock = new QTimer(this);
    connect(clock, &QTimer::timeout, this, &MainStatusBar::ShowTime);
    clock->start(1000);
    // Called at once so the clock is not blank for the first second.
    ShowTime();
}

void MainStatusBar::SetText(Panel panel, const QString& text)
{
    m_panels[panel]->setText(text);
}

void MainStatusBar::ShowTime()
{
    SetText(Clock, QTime::currentTime().toString(QStringLiteral("h:mm AP")));
}
