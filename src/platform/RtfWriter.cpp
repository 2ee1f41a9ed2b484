#include "platform/RtfWriter.h"

#include "platform/RtfReader.h"
#include "platform/Windows1252.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <algorithm>
#include <cmath>
#include <cstdint>

class RtfWriter::Builder
{
public:
    // The default family takes font index 0, which the header's \deff0 names as the document's
    // default font. A default font sized in pixels has no point size, so m_defaultHalfPoints stays
    // 0 and runs without their own size write no \fs.
    explicit Builder(const QTextDocument& document) : m_document(document)
    {
        const QFont defaultFont = document.defaultFont();
        m_defaultFamily = defaultFont.family();
        if (defaultFont.pointSizeF() > 0)
            m_defaultHalfPoints = halfPointsOf(defaultFont.pointSizeF());
        m_families.append(m_defaultFamily);
        m_fontIndexes.insert(m_defaultFamily, 0);
    }

    QByteArray build()
    {
        // Collection must come first: the tables written next need every family and colour.
        // writeRun also looks up indexes that only collection inserts, and a missing one would
        // silently read as 0.
        collectFontsAndColours();
        m_out += "{\\rtf1\\ansi\\ansicpg1252\\deff0";
        writeFontTable();
        writeColourTable();
        writeWord("\\uc1");
        for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next())
            writeParagraph(block);
        m_out += "}";
        return m_out;
    }

private:
    // The character properties in force in the output. The initial -1 for font and size differs
    // from any real value, so the first run always writes \f and, when a size is known, \fs.
    // Colour index 0 is the colour table's empty automatic entry.
    struct Run
    {
        int font = -1;
        int halfPoints = -1;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        int foreground = 0;
        int background = 0;
    };

    // RTF sizes are in half points, so 10.5 points becomes 21; the result is kept between 1 and
    // the reader's maximum.
    static int halfPointsOf(qreal points)
    {
        return std::clamp(qRound(points * 2), 1, RtfReader::MaxHalfPoints);
    }

    QString familyOf(const QTextCharFormat& format) const
    {
        const QStringList families = format.property(QTextFormat::FontFamilies).toStringList();
        if (!families.isEmpty() && !families.first().isEmpty())
            return families.first();
        return m_defaultFamily;
    }

    // An invalid colour stands for no brush, which colourIndex turns into 0, the automatic colour.
    static QColor colourOf(const QBrush& brush)
    {
        if (brush.style() == Qt::NoBrush)
            return QColor();
        return brush.color();
    }

    // Font indexes follow the order in which families are first seen. Colour indexes start at 1
    // because entry 0 of the table is the automatic one. QColor::rgb() is always opaque, so
    // colours that differ only in alpha share one entry.
    void collectFormat(const QTextCharFormat& format)
    {
        const QString family = familyOf(format);
        if (!m_fontIndexes.contains(family)) {
            m_fontIndexes.insert(family, static_cast<int>(m_families.size()));
            m_families.append(family);
        }
        for (const QColor& colour : {colourOf(format.foreground()), colourOf(format.background())}) {
            if (colour.isValid() && !m_colourIndexes.contains(colour.rgb())) {
                m_colours.append(colour.rgb());
                m_colourIndexes.insert(colour.rgb(), static_cast<int>(m_colours.size()));
            }
        }
    }

    void collectFontsAndColours()
    {
        for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
            // A block's own char format is collected too, as writeParagraph writes it for an empty
            // paragraph.
            collectFormat(block.charFormat());
            for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
                collectFormat(fragment.fragment().charFormat());
        }
    }

    int colourIndex(const QBrush& brush) const
    {
        const QColor colour = colourOf(brush);
        return colour.isValid() ? m_colourIndexes.value(colour.rgb()) : 0;
    }

    void writeFontTable()
    {
        m_out += "{\\fonttbl";
        for (int index = 0; index < m_families.size(); ++index) {
            m_out += "{\\f" + QByteArray::number(index) + "\\fnil\\fcharset0";
            // Setting the flag makes writeText put a space before the name's first plain
            // character, as in {\f0\fnil\fcharset0 Arial;}, so the name is not read as part of
            // \fcharset0.
            m_needsDelimiter = true;
            writeText(m_families.at(index), FontName);
            m_out += ";}";
        }
        m_out += "}\r\n";
    }

    void writeColourTable()
    {
        // The lone ";" is entry 0, the automatic colour; pure red then follows as
        // \red255\green0\blue0;.
        m_out += "{\\colortbl ;";
        for (const QRgb colour : m_colours) {
            m_out += "\\red" + QByteArray::number(qRed(colour)) + "\\green" +
                     QByteArray::number(qGreen(colour)) + "\\blue" + QByteArray::number(qBlue(colour)) + ";";
        }
        m_out += "}\r\n";
    }

    void writeParagraph(const QTextBlock& block)
    {
        // \pard resets paragraph formatting only, so m_run's character properties carry over from
        // the paragraph before.
        writeWord("\\pard");
        writeParagraphFormat(block.blockFormat());
        // A length of 1 is just the block separator. An empty paragraph has no fragments, so the
        // block's char format is written to give its \par the block's font and size.
        if (block.length() <= 1)
            writeRun(block.charFormat());
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            writeRun(fragment.fragment().charFormat());
            writeText(fragment.fragment().text());
        }
        writeWord("\\par");
        m_out += "\r\n";
    }

    void writeParagraphFormat(const QTextBlockFormat& format)
    {
        // Centre is tested first, then justify, then right; left alignment is RTF's default after
        // \pard and writes nothing.
        const Qt::Alignment horizontal = format.alignment() & Qt::AlignHorizontal_Mask;
        if (horizontal & Qt::AlignHCenter)
            writeWord("\\qc");
        else if (horizontal & Qt::AlignJustify)
            writeWord("\\qj");
        else if (horizontal & Qt::AlignRight)
            writeWord("\\qr");

        // Qt's indent levels are folded into the left indent. With the default indent width of 40
        // pixels, indent 2 and no margin give 80 pixels, written as \li1200.
        const qreal left = format.leftMargin() + format.indent() * m_document.indentWidth();
        writeTwips("\\li", left);
        writeTwips("\\ri", format.rightMargin());
        writeTwips("\\fi", format.textIndent());
        writeTwips("\\sb", format.topMargin());
        writeTwips("\\sa", format.bottomMargin());
    }

    void writeTwips(const char* word, qreal pixels)
    {
        // Values are rounded to whole twips, so 0.5 pixel gives \sb8. A zero is omitted, since
        // \pard already set every value to 0; a negative first-line indent goes out as, say,
        // \fi-300.
        const long twips = std::lround(pixels * RtfReader::TwipsPerPixel);
        if (twips != 0)
            writeWord(word + QByteArray::number(static_cast<qlonglong>(twips)));
    }

    // Writes only what differs from the run before, as RTF keeps character properties until
    // they are changed.
    void writeRun(const QTextCharFormat& format)
    {
        Run run;
        run.font = m_fontIndexes.value(familyOf(format));
        run.halfPoints = format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0
                             ? halfPointsOf(format.fontPointSize())
                             : m_defaultHalfPoints;
        // Weights above Medium, DemiBold and heavier, count as bold.
        run.bold = format.fontWeight() > QFont::Medium;
        run.italic = format.fontItalic();
        run.underline = format.fontUnderline() || format.underlineStyle() != QTextCharFormat::NoUnderline;
        run.foreground = colourIndex(format.foreground());
        run.background = colourIndex(format.background());

        if (run.font != m_run.font)
            writeWord("\\f" + QByteArray::number(run.font));
        // With neither an explicit nor a default size, nothing is written and the run keeps the
        // size already in force, so the next comparison is against what a reader actually sees.
        if (run.halfPoints > 0 && run.halfPoints != m_run.halfPoints)
            writeWord("\\fs" + QByteArray::number(run.halfPoints));
        else
            run.halfPoints = m_run.halfPoints;
        if (run.bold != m_run.bold)
            writeWord(run.bold ? "\\b" : "\\b0");
        if (run.italic != m_run.italic)
            writeWord(run.italic ? "\\i" : "\\i0");
        if (run.underline != m_run.underline)
            writeWord(run.underline ? "\\ul" : "\\ulnone");
        if (run.foreground != m_run.foreground)
            writeWord("\\cf" + QByteArray::number(run.foreground));
        if (run.background != m_run.background)
            writeWord("\\highlight" + QByteArray::number(run.background));
        m_run = run;
    }

    // A control word ends at the first character that is no letter or digit, or at a space the
    // reader drops, so a plain character written next must first be separated.
    void writeWord(const QByteArray& word)
    {
        m_out += word;
        m_needsDelimiter = true;
    }

    void writeLiteral(char c)
    {
        // With the flag set, a literal space yields two spaces: the first ends the control word,
        // and the reader keeps the second as text.
        if (m_needsDelimiter)
            m_out += ' ';
        m_out += c;
        m_needsDelimiter = false;
    }

    void writeUnicode(char16_t unit)
    {
        // RTF takes the parameter as a signed 16-bit number.
        m_out += "\\u" + QByteArray::number(static_cast<int16_t>(unit)) + "?";
        m_needsDelimiter = false;
    }

    enum TextKind
    {
        DocumentText,
        FontName // where a literal ";" would end the name
    };

    // Characters below 0x20 other than tab fall through to writeUnicode, as does every unit
    // Windows-1252 cannot hold. é, which is 0xE9 in that code page, becomes \'e9. Hex escapes and
    // escaped braces have a fixed length, so they clear m_needsDelimiter.
    void writeText(const QString& text, TextKind kind = DocumentText)
    {
        for (const QChar character : text) {
            const char16_t unit = character.unicode();
            switch (unit) {
            case '\\':
            case '{':
            case '}':
                m_out += '\\';
                m_out += static_cast<char>(unit);
                m_needsDelimiter = false;
                continue;
            case '\t':
                writeWord("\\tab");
                continue;
            case QChar::LineSeparator:
                writeWord("\\line");
                continue;
            case QChar::ParagraphSeparator:
            case QChar::ObjectReplacementCharacter:
            case 0xFDD0: // frame markers of QTextDocument, not text
            case 0xFDD1:
                continue;
            default:
                break;
            }
            // Hex 3b is the ';' byte, which the reader takes as text and not as the end of the
            // font entry.
            if (unit == ';' && kind == FontName) {
                m_out += "\\'3b";
                m_needsDelimiter = false;
                continue;
            }
            if (unit >= 0x20 && unit < 0x80) {
                writeLiteral(static_cast<char>(unit));
                continue;
            }
            uchar byte = 0;
            if (unit >= 0x80 && UnicodeToWindows1252(QChar(unit), byte)) {
                static const char hex[] = "0123456789abcdef";
                m_out += "\\'";
                m_out += hex[byte >> 4];
                m_out += hex[byte & 0x0F];
                m_needsDelimiter = false;
            } else {
                writeUnicode(unit);
            }
        }
    }

    const QTextDocument& m_document;
    QString m_defaultFamily;
    int m_defaultHalfPoints = 0;
    QStringList m_families;
    QHash<QString, int> m_fontIndexes;
    QList<QRgb> m_colours; // opaque; the table's index of each is its place here plus one
    QHash<QRgb, int> m_colourIndexes;
    // The properties last written, which writeRun compares against across fragments and
    // paragraphs.
    Run m_run;
    // Set after a control word whose end a following plain character would otherwise join.
    bool m_needsDelimiter = false;
    QByteArray m_out;
};

QByteArray RtfWriter::Write(const QTextDocument& document)
{
    // A fresh Builder per call, so the tables, indexes and run state never carry over between
    // documents.
    return Builder(document).build();
}
