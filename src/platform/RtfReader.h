// Loads a Rich Text Format document into a QTextDocument: text, paragraphs, line breaks, tabs,
// bold, italic, underline, font, size, text and background colour, alignment, indents and
// paragraph spacing. Everything else an RTF writer may put in (style sheets, pictures, fields'
// instructions, document information, unknown control words) is skipped, never fatal.
#pragma once

#include <QByteArray>
#include <QChar>

class QTextDocument;

class RtfReader
{
public:
    // 96 pixels per inch, 1440 twips per inch: the scale of indents and spacing, read and written.
    static constexpr double TwipsPerPixel = 15.0;
    // The largest font size read or written: 1638 points.
    static constexpr int MaxHalfPoints = 3276;

    // Clears the document and fills it from rtf. Damaged input (unbalanced braces, cut-off data)
    // yields the text read up to the damage. Returns false only when rtf does not begin with
    // "{\rtf" (after white space), in which case the document is left empty.
    static bool Read(const QByteArray& rtf, QTextDocument& document);

private:
    class Parser;
};
