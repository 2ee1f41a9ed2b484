#include "main/LazyStandardIcon.h"

#include <QApplication>
#include <QIconEngine>
#include <QPointer>

namespace {

class StandardIconEngine : public QIconEngine
{
public:
    StandardIconEngine(const QStyle* style, QStyle::StandardPixmap which) : m_style(style), m_which(which) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // Handed on as QIcon hands it to the style's own engine. Before Qt 6.8, QIcon asks its
        // engine in device pixels, and only above a scale of one.
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
        if (!(scale > 1.0))
            return Icon().pixmap(size, 1.0, mode, state);
        return Icon().pixmap((QSizeF(size) / scale).toSize(), scale, mode, state);
#else
        return Icon().pixmap(size, scale, mode, state);
#endif
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().availableSizes(mode, state);
    }
    QString iconName() override
    {
        return Icon().name();
    }
    // Asked by every button's size hint as the window is laid out. The style has an icon for each
    // of its standard pixmaps: none needs to be made for the answer.
    bool isNull() override
    {
        return false;
    }
    QString key() const override
    {
        return QStringLiteral("LazyStandardIcon");
    }
    QIconEngine* clone() const override
    {
        return new StandardIconEngine(*this);
    }

private:
    const QIcon& Icon()
    {
        if (!m_made) {
            m_made = true;
            // A style replaced meanwhile took its icons with it: the application's draws them.
            const QStyle* style = m_style ? m_style.data() : QApplication::style();
            m_icon = style->standardIcon(m_which);
        }
        return m_icon;
    }

    QPointer<const QStyle> m_style;
    QStyle::StandardPixmap m_which;
    bool m_made = false;
    QIcon m_icon;
};

} // namespace

QIcon LazyStandardIcon(const QStyle* style, QStyle::StandardPixmap which)
{
    return QIcon(new StandardIconEngine(style, which));
}
