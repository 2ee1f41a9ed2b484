/*
 * Checks that the icon LazyStandardIcon builds from a style and a standard pixmap cannot be told
 * from the style's own standardIcon. Both are compared by their available sizes, the sizes they
 * would use, and their pixmaps in normal and disabled modes at several sizes and device pixel
 * ratios, and by what they draw when painted. A second test checks that a copy given its own data
 * still draws the same icon.
 */
#include "main/LazyStandardIcon.h"

#include "support/TestApplication.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Each paint goes onto a transparent image of the asked size, so two results compare what paint
// draws, centring included.
QImage painted(const QIcon& icon, const QSize& size, QIcon::Mode mode)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, QRect(QPoint(0, 0), size), Qt::AlignCenter, mode);
    return image;
}

} // namespace

TEST(LazyStandardIconTest, ShowsWhatTheStylesOwnIconShows)
{
    const QStyle* style = testsupport::TestApplication().style();
    for (const QStyle::StandardPixmap which :
         {QStyle::SP_FileIcon, QStyle::SP_DialogOpenButton, QStyle::SP_TrashIcon, QStyle::SP_ArrowForward}) {
        SCOPED_TRACE(int(which));
        const QIcon own = style->standardIcon(which);
        const QIcon lazy = LazyStandardIcon(style, which);
        EXPECT_FALSE(lazy.isNull());
        EXPECT_EQ(lazy.availableSizes(), own.availableSizes());
        // The 20x24 size is not square, so it checks how each icon fits a rect of another shape.
        for (const QSize size : {QSize(16, 16), QSize(32, 32), QSize(20, 24)}) {
            for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
                EXPECT_EQ(lazy.actualSize(size, mode), own.actualSize(size, mode));
                EXPECT_EQ(lazy.pixmap(size, mode).toImage(), own.pixmap(size, mode).toImage());
                for (const qreal scale : {1.0, 1.5, 2.0}) {
                    const QPixmap lazyPixmap = lazy.pixmap(size, scale, mode);
                    const QPixmap ownPixmap = own.pixmap(size, scale, mode);
                    EXPECT_EQ(lazyPixmap.toImage(), ownPixmap.toImage()) << scale;
                    // The ratio must match too, or an equal image would be drawn at a different
                    // logical size.
                    EXPECT_EQ(lazyPixmap.devicePixelRatio(), ownPixmap.devicePixelRatio()) << scale;
                }
                EXPECT_EQ(painted(lazy, size, mode), painted(own, size, mode));
            }
        }
    }
}

TEST(LazyStandardIconTest, ACopyShowsTheSameIcon)
{
    const QStyle* style = testsupport::TestApplication().style();
    const QIcon lazy = LazyStandardIcon(style, QStyle::SP_DirIcon);
    QIcon copy = lazy;
    // Detaching gives the copy its own data, so the lazy icon must still draw after it stops
    // sharing with the original.
    copy.detach();
    EXPECT_EQ(copy.pixmap(32).toImage(), style->standardIcon(QStyle::SP_DirIcon).pixmap(32).toImage());
    EXPECT_EQ(lazy.pixmap(32).toImage(), copy.pixmap(32).toImage());
}
