/*
 * Shows a What's This popup as a frameless window that draws a prepared bitmap. The bitmap holds
 * the laid-out text on the box colour, with the screen behind it showing through the shadow band.
 * Open keeps only one popup current and closes the previous one after the new one is shown.
 * Application hints stay off while any popup is open. Any key, click, loss of focus, timer
 * timeout, quit or session end closes the popup. Hiding runs Finish, which restores the hints and
 * calls OnHide, and then deletes the popup.
 */
#include "toolkit/HelpWindow.h"

#include "toolkit/WhatsThisHelp.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSessionManager>

namespace {

// A QPointer, so it reads null once the popup it names is deleted.
QPointer<THelpWindow> currentPopup;

// While one popup replaces another, the hints are off on behalf of the first; the setting the
// user had is the one from before the first popup, and it comes back when the last one closes.
int openPopups = 0;
bool hintSettingBeforePopups = true;

// What the screen shows where the popup will lie, in the popup's own pixels; null where the
// platform gives no copy of the screen.
QImage grabBehind(QScreen* screen, const QRect& area)
{
    // grabWindow takes coordinates relative to the screen; a screen at (1920, 0) and an area at
    // (2000, 100) grab from (80, 100).
    const QPoint onScreen = area.topLeft() - screen->geometry().topLeft();
    const QPixmap shot = screen->grabWindow(0, onScreen.x(), onScreen.y(), area.width(), area.height());
    if (shot.isNull())
        return {};
    QImage image = shot.toImage();
    // A copy taken at another pixel scale, for example twice the size on a high-density screen, is
    // scaled back so it lines up one to one.
    if (image.size() != area.size())
        image = image.scaled(area.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

// A half-tone band six pixels wide along the bottom and the right, starting seven pixels in.
void drawDottedShadow(QPainter& painter, const QSize& size, const QColor& color)
{
    const int right = size.width() - 7;
    const int bottom = size.height() - 7;
    painter.setPen(color);
    for (int x = 7; x <= right; ++x) {
        // Odd columns get dots at offsets 1, 3 and 5 and even columns at 2, 4 and 6, which makes a
        // checkerboard.
        for (int offset = (x & 1) ? 1 : 2; offset <= 6; offset += 2)
            painter.drawPoint(x, bottom + offset);
    }
    // The right band starts at the bottom band's lowest row; its parity follows y + bottom so the
    // two checkerboards meet without a seam.
    for (int y = bottom + 7; y >= 7; --y) {
        for (int offset = ((y + bottom) & 1) ? 1 : 2; offset <= 6; offset += 2)
            painter.drawPoint(right + offset, y);
    }
}

} // namespace

QImage RenderHelpPopup(const HelpPopupLayout& layout, const HelpPopupSettings& settings, const QImage& behind,
                       const QColor& faceColor)
{
    QImage image(layout.size, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    image.fill(faceColor);
    QPainter painter(&image);
    // The screen copy stays visible only in the shadow area, which the box below does not cover.
    if (!behind.isNull())
        painter.drawImage(QRect(QPoint(0, 0), layout.size), behind);

    const int shadow = settings.showShadow ? 6 : 0;
    // For a size of 300 x 100 the box is 294 x 94, and the shadow dots fall in columns 294 to 299.
    const QRect box(0, 0, layout.size.width() - shadow, layout.size.height() - shadow);
    painter.fillRect(box, settings.color);
    painter.setPen(Qt::black);
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.setPen(faceColor);
    painter.drawRect(box.adjusted(1, 1, -2, -2));
    if (settings.showShadow)
        drawDottedShadow(painter, layout.size, settings.shadowColor);

    int y = settings.marginVertical;
    for (const HelpPopupLine& line : layout.lines) {
        for (const HelpTextRun& run : line.runs) {
            const QFont font = run.style.Applied(settings.font);
            const QFontMetrics metrics(font);
            // Each run's background is filled with the box colour first, so the glyphs are drawn
            // over a clean area.
            painter.fillRect(QRect(run.x, y, run.width, metrics.height()), settings.color);
            painter.setFont(font);
            painter.setPen(run.style.color);
            // drawText takes the baseline, so the line's top plus the ascent.
            painter.drawText(QPoint(run.x, y + metrics.ascent()), run.text);
        }
        y += layout.lineHeight;
    }
    return image;
}

THelpWindow* THelpWindow::Open(TmdFormHelp* formHelp, const QString& text, const QPoint& pos,
                               QWidget* control)
{
    auto* popup = new THelpWindow(formHelp, text, pos, control);
    // Shown before the previous popup closes, so openPopups never drops to zero in between and the
    // hints are not switched back on.
    popup->show();
    const QPointer<THelpWindow> previous = currentPopup;
    // Set before the old popup closes, so that popup's Finish sees it is not current and leaves
    // this pointer alone.
    currentPopup = popup;
    if (previous)
        previous->close();
    return popup;
}

THelpWindow* THelpWindow::Current()
{
    return currentPopup;
}

THelpWindow::THelpWindow(TmdFormHelp* formHelp, QString text, const QPoint& pos, QWidget* control)
    : QWidget(formHelp->Form(), Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      m_formHelp(formHelp), m_control(control)
{
    setObjectName(QStringLiteral("mdFormHelpPopup"));
    // A click in What's This mode closes the popup like any other click.
    setAttribute(Qt::WA_CustomWhatsThis);

    // OnShow runs only when a control is given, and before the text is stored and laid out.
    if (control != nullptr && formHelp->OnShow)
        formHelp->OnShow(formHelp, control, text);
    m_text = text;

    // Only the first of overlapping popups records the user's setting.
    if (openPopups++ == 0)
        hintSettingBeforePopups = ApplicationHints::ShowHint();
    ApplicationHints::SetShowHint(false);

    const HelpPopupSettings settings = formHelp->PopupSettings();
    QScreen* screen = QGuiApplication::screenAt(pos);
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    m_layout = LayoutHelpPopup(m_text, settings, pos, screen->geometry());
    m_bitmap =
        RenderHelpPopup(m_layout, settings, grabBehind(screen, QRect(m_layout.position, m_layout.size)),
                        palette().color(QPalette::Button));
    setGeometry(QRect(m_layout.position, m_layout.size));

    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &QWidget::close);
    // A DelayInterval of zero or less starts no timer, so only the user closes the popup.
    if (formHelp->DelayInterval > 0)
        m_timer.start(formHelp->DelayInterval);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &QWidget::close);
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { close(); });
}

THelpWindow::~THelpWindow()
{
    Finish();
}

void THelpWindow::Finish()
{
    // Finish runs from hideEvent and again from the destructor; this guard makes openPopups drop
    // only once per popup.
    if (m_closing)
        return;
    m_closing = true;
    m_timer.stop();
    if (currentPopup == this)
        currentPopup = nullptr;
    if (--openPopups == 0)
        ApplicationHints::SetShowHint(hintSettingBeforePopups);
    // Matches the OnShow condition, which also requires a control.
    if (m_control != nullptr && m_formHelp != nullptr && m_formHelp->OnHide)
        m_formHelp->OnHide(m_formHelp, m_control);
}

bool THelpWindow::event(QEvent* event)
{
    // Losing focus or activation means the user moved away, so the popup closes.
    if (event->type() == QEvent::FocusOut || event->type() == QEvent::WindowDeactivate)
        close();
    return QWidget::event(event);
}

void THelpWindow::paintEvent(QPaintEvent*)
{
    QPainter(this).drawImage(0, 0, m_bitmap);
}

void THelpWindow::keyPressEvent(QKeyEvent* event)
{
    // Accepted so that the key closes the popup and does not reach the form.
    event->accept();
    close();
}

void THelpWindow::mousePressEvent(QMouseEvent* event)
{
    // While the popup is open it sees every click; one outside it means the user went elsewhere.
    event->accept();
    const bool inside = rect().contains(event->position().toPoint());
    if (inside && event->button() == Qt::RightButton) {
        ShowContextMenu(event->globalPosition().toPoint());
        return;
    }
    // A click inside with another button, such as a side button, leaves the popup open.
    if (!inside || event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton)
        close();
}

void THelpWindow::hideEvent(QHideEvent* event)
{
    Finish();
    // A hidden popup is never shown again; the next popup is a new window.
    deleteLater();
    QWidget::hideEvent(event);
}

void THelpWindow::ShowContextMenu(const QPoint& globalPos)
{
    if (m_contextMenu == nullptr) {
        // Made on the first right click and owned by the popup, so it is deleted along with it.
        m_contextMenu = new QMenu(this);
        connect(m_contextMenu->addAction(QStringLiteral("&Copy")), &QAction::triggered, this,
                &THelpWindow::CopyText);
    }
    m_contextMenu->popup(globalPos);
}

void THelpWindow::CopyText()
{
    // The text is copied without tags, and wrapped lines are joined again.
    QGuiApplication::clipboard()->setText(m_layout.VisibleText());
}
