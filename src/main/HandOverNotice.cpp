/*
 * Shows the waiting notice as a frameless tool window parented to its anchor, holding an icon and
 * a word-wrapped plain-text label. A filter on the anchor runs FollowAnchor on each move, resize,
 * show, hide or state change. FollowAnchor then either hides the strip or places it and shows it,
 * and SetText ends the same way.
 */
#include "main/HandOverNotice.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <algorithm>

namespace {

// The narrowest the strip gets beside a small window, so that its text keeps a few words a line.
const int MinimumWidth = 320;

// A path may break after each folder, so that a deep one wraps instead of running off the strip.
QString breakablePaths(QString text)
{
    return text.replace(QLatin1Char('/'), QStringLiteral("/\u200B"));
}

} // namespace

HandOverNotice::HandOverNotice(QWidget* anchor)
    : QFrame(anchor, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("HandOverNotice"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::Box);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    setAutoFillBackground(true);

    auto* icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    icon->setPixmap(style()
                        ->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this)
                        .pixmap(iconSize, iconSize, QIcon::Normal));
    icon->setAlignment(Qt::AlignTop);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("lblHandOver"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setForegroundRole(QPalette::ToolTipText);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(8);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(m_text, 1);

    anchor->installEventFilter(this);
}

void HandOverNotice::SetText(const QString& text)
{
    // The accessible name keeps the text without the inserted breaks, so Text() returns what was
    // set, and the same text is not set twice.
    if (text != Text()) {
        m_text->setText(breakablePaths(text));
        m_text->setAccessibleName(text);
    }
    FollowAnchor();
}

QString HandOverNotice::Text() const
{
    return m_text->accessibleName();
}

bool HandOverNotice::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Anchor()) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            FollowAnchor();
            break;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void HandOverNotice::FollowAnchor()
{
    const QWidget* anchor = Anchor();
    // A hidden or minimised anchor hides the notice too; the notice is placed only when it will
    // show.
    const bool shown = anchor->isVisible() && !anchor->isMinimized();
    if (shown)
        Place();
    setVisible(shown);
}

void HandOverNotice::Place()
{
    const QWidget* anchor = Anchor();
    const QRect frame = anchor->frameGeometry();
    QScreen* screen = anchor->screen() ? anchor->screen() : QApplication::primaryScreen();
    const QRect room = screen->availableGeometry();
    // Example: a 200-pixel-wide anchor gives width max(200, 320) = 320, capped at the screen's
    // width, and x = left + (200 - 320) / 2 = left - 60, which the clamp keeps on screen.
    const int width = std::min(std::max(frame.width(), MinimumWidth), room.width());
    // The word-wrapped label makes the height depend on the width; sizeHint is the fallback when
    // the layout gives no height.
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    const int x =
        std::clamp(frame.left() + (frame.width() - width) / 2, room.left(), room.right() - width + 1);
    int y = frame.bottom() + 1;
    if (y + height > room.bottom() + 1)
        y = frame.top() - height;
    // When the strip fits neither below nor above, its lower edge sits on the anchor's inner
    // bottom or the screen's bottom, whichever is higher.
    if (y < room.top())
        y = std::min(anchor->geometry().bottom(), room.bottom()) + 1 - height;
    setGeometry(x, y, width, height);
}
