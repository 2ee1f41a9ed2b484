#include "DrawnCaption.h"

#include "toolkit/TvaButton.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace drawncaption {

namespace {

// A pixel this much ink counts for the rows and lines of the text; this little is none at all.
constexpr float kClear = 0.35f;
constexpr float kAny = 0.08f;
// Runs of rows of clear ink shorter than this are a mark (an underline, a dot), not a line of text.
constexpr int kLineRows = 3;
// How far one ink is shifted against the other, in device pixels, to find where they match best.
constexpr int kShift = 1;

// The rows of one line of text, first and last.
struct Band
{
    int top;
    int bottom;
};

// How much each pixel is ink, 0 to 1, in device pixels.
struct Ink
{
    int width = 0;
    int height = 0;
    std::vector<float> cover;

    float at(int x, int y) const { return cover[static_cast<size_t>(y) * width + x]; }

    double Mass() const
    {
        double mass = 0;
        for (const float value : cover)
            mass += value;
        return mass;
    }

    std::vector<float> RowPeaks() const
    {
        std::vector<float> peaks(height, 0.0f);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                peaks[y] = std::max(peaks[y], at(x, y));
        }
        return peaks;
    }

    // The rows from the first to the last that hold clear ink.
    int Rows() const
    {
        const std::vector<float> peaks = RowPeaks();
        const auto clear = [](float peak) { return peak >= kClear; };
        const auto first = std::find_if(peaks.begin(), peaks.end(), clear);
        if (first == peaks.end())
            return 0;
        const auto last = std::find_if(peaks.rbegin(), peaks.rend(), clear);
        return int(peaks.rend() - last) - int(first - peaks.begin());
    }

    // The lines of text: runs of rows of clear ink, a mark joined to the line nearest to it.
    std::vector<Band> Bands() const
    {
        const std::vector<float> peaks = RowPeaks();
        std::vector<Band> runs;
        for (int y = 0; y < height; ++y) {
            if (peaks[y] < kClear)
                continue;
            if (!runs.empty() && runs.back().bottom == y - 1)
                runs.back().bottom = y;
            else
                runs.push_back({y, y});
        }
        std::vector<Band> lines;
        std::vector<Band> marks;
        for (const Band& run : runs)
            (run.bottom - run.top + 1 >= kLineRows ? lines : marks).push_back(run);
        for (const Band& mark : marks) {
            Band* nearest = nullptr;
            int distance = height;
            for (Band& line : lines) {
                const int gap = mark.top > line.bottom ? mark.top - line.bottom : line.top - mark.bottom;
                if (gap < distance) {
                    distance = gap;
                    nearest = &line;
                }
            }
            if (nearest) {
                nearest->top = std::min(nearest->top, mark.top);
                nearest->bottom = std::max(nearest->bottom, mark.bottom);
            }
        }
        return lines;
    }

    // The rows of the line and the faint ones around it, short of the neighbouring lines.
    Ink Line(const std::vector<Band>& bands, size_t index) const
    {
        const int top = index == 0 ? 0 : (bands[index - 1].bottom + bands[index].top) / 2 + 1;
        const int bottom =
            index + 1 == bands.size() ? height - 1 : (bands[index].bottom + bands[index + 1].top) / 2;
        Ink part;
        part.width = width;
        part.height = std::max(0, bottom - top + 1);
        part.cover.assign(cover.begin() + static_cast<long>(top) * width,
                          cover.begin() + static_cast<long>(top + part.height) * width);
        return part;
    }

    // The part that holds ink, with a margin of blank pixels as wide as the shift.
    Ink Cropped() const
    {
        int left = width, top = height, right = -1, bottom = -1;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (at(x, y) >= kAny) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        Ink cropped;
        if (right < 0)
            return cropped;
        cropped.width = right - left + 1 + 2 * kShift;
        cropped.height = bottom - top + 1 + 2 * kShift;
        cropped.cover.assign(static_cast<size_t>(cropped.width) * cropped.height, 0.0f);
        for (int y = top; y <= bottom; ++y) {
            for (int x = left; x <= right; ++x)
                cropped.cover[static_cast<size_t>(y - top + kShift) * cropped.width + (x - left + kShift)] =
                    at(x, y);
        }
        return cropped;
    }
};

// How the control draws its caption.
struct TextLook
{
    QString text;
    QFont font;
    int flags = 0;
    // 0 breaks lines at line breaks only.
    int wrapWidth = 0;
    // The resolution the font's points are taken at.
    qreal dpi = 96;
};

float luminance(QRgb pixel)
{
    return 0.299f * qRed(pixel) + 0.587f * qGreen(pixel) + 0.114f * qBlue(pixel);
}

Ink inkOfText(const QImage& blackOnWhite)
{
    const QImage image = blackOnWhite.convertToFormat(QImage::Format_RGB32);
    Ink ink;
    ink.width = image.width();
    ink.height = image.height();
    ink.cover.resize(static_cast<size_t>(ink.width) * ink.height);
    for (int y = 0; y < ink.height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < ink.width; ++x)
            ink.cover[static_cast<size_t>(y) * ink.width + x] = 1.0f - luminance(line[x]) / 255.0f;
    }
    return ink;
}

// The ink of text of the colour over what the control shows where there is no caption.
Ink inkOver(const QImage& withCaption, const QImage& withoutCaption, const QColor& text)
{
    Ink ink;
    ink.width = std::min(withCaption.width(), withoutCaption.width());
    ink.height = std::min(withCaption.height(), withoutCaption.height());
    ink.cover.assign(static_cast<size_t>(ink.width) * ink.height, 0.0f);
    const float textRgb[3] = {float(text.red()), float(text.green()), float(text.blue())};
    for (int y = 0; y < ink.height; ++y) {
        const auto* with = reinterpret_cast<const QRgb*>(withCaption.constScanLine(y));
        const auto* without = reinterpret_cast<const QRgb*>(withoutCaption.constScanLine(y));
        for (int x = 0; x < ink.width; ++x) {
            const float ground[3] = {float(qRed(without[x])), float(qGreen(without[x])),
                                     float(qBlue(without[x]))};
            const float drawn[3] = {float(qRed(with[x])), float(qGreen(with[x])), float(qBlue(with[x]))};
            float along = 0;
            float length = 0;
            for (int c = 0; c < 3; ++c) {
                const float towardsText = textRgb[c] - ground[c];
                along += (drawn[c] - ground[c]) * towardsText;
                length += towardsText * towardsText;
            }
            // Where the ground has nearly the text's own colour no ink can be told.
            if (length >= 24.0f * 24.0f)
                ink.cover[static_cast<size_t>(y) * ink.width + x] = std::clamp(along / length, 0.0f, 1.0f);
        }
    }
    return ink;
}

// How alike two inks look, 0 to 1 (the ink both share over the ink either has), at the best of a
// pixel's shift of one against the other once their inked parts are laid on each other.
double likeness(const Ink& a, const Ink& b)
{
    const Ink first = a.Cropped();
    const Ink second = b.Cropped();
    if (first.cover.empty() || second.cover.empty())
        return first.cover.empty() && second.cover.empty() ? 1.0 : 0.0;
    double best = 0;
    for (int dy = -kShift; dy <= kShift; ++dy) {
        for (int dx = -kShift; dx <= kShift; ++dx) {
            double shared = 0;
            double either = 0;
            const int right = std::max(first.width, second.width + dx);
            const int bottom = std::max(first.height, second.height + dy);
            for (int y = std::min(0, dy); y < bottom; ++y) {
                for (int x = std::min(0, dx); x < right; ++x) {
                    const bool inFirst = x >= 0 && y >= 0 && x < first.width && y < first.height;
                    const float one = inFirst ? first.at(x, y) : 0.0f;
                    const int sx = x - dx;
                    const int sy = y - dy;
                    const bool inSecond = sx >= 0 && sy >= 0 && sx < second.width && sy < second.height;
                    const float two = inSecond ? second.at(sx, sy) : 0.0f;
                    shared += std::min(one, two);
                    either += std::max(one, two);
                }
            }
            if (either > 0)
                best = std::max(best, shared / either);
        }
    }
    return best;
}

QImage blankImage(QSize logical, qreal ratio, qreal dpi)
{
    QImage image(QSize(qCeil(logical.width() * ratio), qCeil(logical.height() * ratio)),
                 QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    return image;
}

// The text as the painter draws it on a device of the ratio, black on white, its top-left corner
// moved by the offset in device pixels.
QImage drawnText(const TextLook& look, qreal ratio, QPointF offset)
{
    const int wrap = look.wrapWidth > 0 ? Qt::TextWordWrap : 0;
    const QImage device = blankImage(QSize(1, 1), 1.0, look.dpi);
    const QRect bounds = QFontMetrics(look.font, &device)
                             .boundingRect(QRect(0, 0, look.wrapWidth > 0 ? look.wrapWidth : 100000, 100000),
                                           look.flags | wrap, look.text);
    const QSize room(std::max(bounds.width(), look.wrapWidth), bounds.height());
    QImage image = blankImage(room + QSize(20, 20), ratio, look.dpi);
    QPainter painter(&image);
    painter.setFont(look.font);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(QPointF(10, 10) + offset / ratio, room), look.flags | wrap, look.text);
    return image;
}

// The text drawn at 1x, moved by the offset in 1x pixels, and drawn on a device of the ratio as a
// picture, as a painter there draws it (by nearest pixels, or smoothly).
QImage scaledText(const TextLook& look, qreal ratio, bool smooth, QPointF offset)
{
    const QImage plain = drawnText(look, 1.0, offset);
    QImage scaled = blankImage(plain.size(), ratio, look.dpi);
    QPainter painter(&scaled);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    painter.drawImage(0, 0, plain);
    return scaled;
}

// The likeness of the ink to the best of the references, line by line where the lines of both can
// be told apart (the lines of a caption are placed each on its own), weighted by each line's ink.
double likenessToBest(const Ink& ink, const std::vector<QImage>& references)
{
    const std::vector<Band> bands = ink.Bands();
    std::vector<double> best(std::max<size_t>(bands.size(), 1), 0.0);
    for (const QImage& reference : references) {
        const Ink drawn = inkOfText(reference);
        const std::vector<Band> drawnBands = drawn.Bands();
        if (bands.size() > 1 && drawnBands.size() == bands.size()) {
            for (size_t line = 0; line < bands.size(); ++line)
                best[line] =
                    std::max(best[line], likeness(ink.Line(bands, line), drawn.Line(drawnBands, line)));
        } else {
            const double whole = likeness(ink, drawn);
            for (double& line : best)
                line = std::max(line, whole);
        }
    }
    if (bands.size() <= 1)
        return best.front();
    double weighted = 0;
    double mass = 0;
    for (size_t line = 0; line < bands.size(); ++line) {
        const double lineMass = ink.Line(bands, line).Mass();
        weighted += best[line] * lineMass;
        mass += lineMass;
    }
    return mass > 0 ? weighted / mass : 0.0;
}

struct Sharpness
{
    double likeDrawn = 0;
    double likeScaled = 0;
    bool DrawnAtRatio() const { return likeDrawn > likeScaled; }
};

Sharpness judgeSharpness(const Ink& ink, const TextLook& look, qreal ratio)
{
    // Text drawn at the ratio may start at any quarter of a device pixel across, and on a whole or
    // a half pixel down.
    std::vector<QImage> drawn;
    for (const qreal x : {0.0, 0.25, 0.5, 0.75}) {
        for (const qreal y : {0.0, 0.5})
            drawn.push_back(drawnText(look, ratio, QPointF(x, y)));
    }
    // Scaled text repeats or blends pixels in a pattern that depends on where the text starts among
    // the pixels of the picture that is scaled: a few whole pixels at 1x cover every start, and
    // text at 1x starts at any quarter of a pixel across.
    const qreal fraction = ratio - std::floor(ratio);
    const int starts = fraction > 0 ? qCeil(1.0 / fraction - 1e-9) : 1;
    std::vector<QImage> scaled;
    for (const bool smooth : {false, true}) {
        for (int y = 0; y < starts; ++y) {
            for (int x = 0; x < starts; ++x) {
                for (const qreal part : {0.0, 0.25, 0.5, 0.75})
                    scaled.push_back(scaledText(look, ratio, smooth, QPointF(x + part, y)));
            }
        }
    }
    return {likenessToBest(ink, drawn), likenessToBest(ink, scaled)};
}

// The colour of the text as drawn: the pixel that the caption changed most. Text of a size that
// can be read covers some pixels whole.
QColor textColourOf(const QImage& withCaption, const QImage& withoutCaption)
{
    QColor colour;
    int farthest = 0;
    for (int y = 0; y < std::min(withCaption.height(), withoutCaption.height()); ++y) {
        const auto* with = reinterpret_cast<const QRgb*>(withCaption.constScanLine(y));
        const auto* without = reinterpret_cast<const QRgb*>(withoutCaption.constScanLine(y));
        for (int x = 0; x < std::min(withCaption.width(), withoutCaption.width()); ++x) {
            const int distance = std::abs(qRed(with[x]) - qRed(without[x])) +
                                 std::abs(qGreen(with[x]) - qGreen(without[x])) +
                                 std::abs(qBlue(with[x]) - qBlue(without[x]));
            if (distance > farthest) {
                farthest = distance;
                colour = QColor(with[x]);
            }
        }
    }
    return colour;
}

// The window's picture of the control, in device pixels: what the screen shows there, the
// backgrounds of the control's parents included.
QImage pictureOf(QWidget* control)
{
    QWidget* window = control->window();
    const QRect place(control->mapTo(window, QPoint(0, 0)), control->size());
    return window->grab(place).toImage().convertToFormat(QImage::Format_RGB32);
}

QString percent(double part)
{
    return QString::number(qRound(part * 100)) + QLatin1Char('%');
}

} // namespace

QStringList JudgeCaption(QWidget* control)
{
    TextLook look;
    look.font = control->font();
    std::function<void(const QString&)> setCaption;
    if (auto* button = qobject_cast<TvaButton*>(control)) {
        // The button draws its caption off screen, into an image of the screen's resolution.
        look.text = TvaButton::CaptionForDrawing(button->text());
        look.flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic;
        look.dpi = QImage(1, 1, QImage::Format_RGB32).logicalDpiY();
        setCaption = [button](const QString& caption) { button->setText(caption); };
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        // A label of rich or selectable text is drawn as a document, not as the painter draws text.
        const bool rich = label->textFormat() == Qt::RichText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        const Qt::TextInteractionFlags selectable = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
        if (rich || (label->textInteractionFlags() & selectable))
            return {};
        look.text = label->text();
        look.flags = int(label->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
        if (label->buddy() != nullptr) {
            look.flags |= Qt::TextShowMnemonic;
            if (!label->style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, label))
                look.flags |= Qt::TextHideMnemonic;
        }
        if (label->wordWrap())
            look.wrapWidth = label->contentsRect().width() - 2 * label->margin();
        look.dpi = label->logicalDpiY();
        setCaption = [label](const QString& caption) { label->setText(caption); };
    } else {
        return {};
    }
    if (look.text.isEmpty())
        return {};

    const QImage with = pictureOf(control);
    const QString caption = control->property("text").toString();
    setCaption(QString());
    const QImage without = pictureOf(control);
    setCaption(caption);

    const qreal ratio = with.devicePixelRatio();
    const QColor colour = textColourOf(with, without);
    const Ink ink = colour.isValid() ? inkOver(with, without, colour) : Ink();
    const Ink drawn = inkOfText(drawnText(look, ratio, {}));
    QStringList faults;
    if (ink.Mass() < 0.85 * drawn.Mass())
        faults << QStringLiteral("shows %1 of its ink").arg(percent(ink.Mass() / drawn.Mass()));
    if (ink.Rows() < drawn.Rows() - 1)
        faults << QStringLiteral("shows %1 of the %2 rows of its text").arg(ink.Rows()).arg(drawn.Rows());
    if (ink.Bands().size() != drawn.Bands().size())
        faults << QStringLiteral("shows %1 lines where its text has %2")
                      .arg(ink.Bands().size())
                      .arg(drawn.Bands().size());
    if (!qFuzzyCompare(ratio, 1.0) && faults.isEmpty()) {
        const Sharpness sharpness = judgeSharpness(ink, look, ratio);
        if (!sharpness.DrawnAtRatio()) {
            faults << QStringLiteral(
                          "is drawn at 1x and scaled (%1 like text drawn at %2, %3 like text scaled)")
                          .arg(percent(sharpness.likeDrawn))
                          .arg(ratio)
                          .arg(percent(sharpness.likeScaled));
        }
    }
    return faults;
}

QString CheckTheJudge(const QFont& font, qreal ratio)
{
    if (qFuzzyCompare(ratio, 1.0))
        return {};
    TextLook look;
    look.text = QStringLiteral("Print Preview");
    look.font = font;
    look.flags = Qt::AlignLeft | Qt::AlignTop;
    look.dpi = QImage(1, 1, QImage::Format_RGB32).logicalDpiY();
    const Sharpness drawn = judgeSharpness(inkOfText(drawnText(look, ratio, QPointF(0.6, 0.3))), look, ratio);
    if (!drawn.DrawnAtRatio())
        return QStringLiteral("text drawn at %1 is taken for scaled text").arg(ratio);
    for (const bool smooth : {false, true}) {
        const Sharpness scaled =
            judgeSharpness(inkOfText(scaledText(look, ratio, smooth, QPointF(1, 2))), look, ratio);
        if (scaled.DrawnAtRatio()) {
            return QStringLiteral("text drawn at 1x and scaled %1 is taken for text drawn at %2")
                .arg(smooth ? QStringLiteral("smoothly") : QStringLiteral("by nearest pixels"))
                .arg(ratio);
        }
    }
    return {};
}

} // namespace drawncaption
