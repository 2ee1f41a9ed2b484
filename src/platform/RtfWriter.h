// Saves a QTextDocument as an 8-bit Rich Text Format document in Windows-1252, with the
// attributes RtfReader understands: paragraphs, line breaks, tabs, bold, italic, underline, font,
// size, text and background colour, alignment, indents and paragraph spacing. Characters outside
// the code page are written as \uN with a "?" fallback for older readers.
#pragma once

#include <QByteArray>

class QTextDocument;

class RtfWriter
{
public:
    static QByteArray Write(const QTextDocument& document);

private:
    class Builder;
};
