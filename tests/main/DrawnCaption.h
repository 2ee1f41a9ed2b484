// Judges a caption by what its control draws on its window, in device pixels. The ink of the
// caption is the difference between the window's picture of the control with its caption and
// without it; it is compared with the caption drawn by the painter, with the control's font, at the
// screen's pixel ratio. A caption must show all of its ink (no line cut at the top or bottom, every
// line of a wrapped or broken caption), in as many lines and over as many rows as the drawn text,
// and it must look like text drawn at the pixel ratio rather than like text drawn at 1x and scaled.
#pragma once

#include <QString>
#include <QStringList>

class QFont;
class QWidget;

namespace drawncaption {

// The faults of the control's caption as drawn; empty when it shows whole and sharp. Labels and
// the owner-drawn buttons are judged; other controls, rich text and empty captions give none.
QStringList JudgeCaption(QWidget* control);

// Whether the judge tells text drawn at the ratio from text drawn at 1x and scaled (by nearest
// pixels and smoothly), with this font on this screen; empty when it does, else why not.
QString CheckTheJudge(const QFont& font, qreal ratio);

} // namespace drawncaption
