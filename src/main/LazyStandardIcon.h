// A standard icon of the style, taken from the style only when it is first drawn or asked about.
// The style reads and decodes every size of an icon as it makes it, and most of the ribbon's
// buttons sit on pages that are not shown at start.
#pragma once

#include <QIcon>
#include <QStyle>

QIcon LazyStandardIcon(const QStyle* style, QStyle::StandardPixmap which);
