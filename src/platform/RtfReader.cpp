/*
 * Turns RTF bytes into the content of a QTextDocument, reading only the part that is text and
 * simple formatting. Read checks that the input starts with "{\rtf", then a Parser walks it byte
 * by byte. A stack of group states is copied on each "{" and popped on "}", so formatting set
 * inside a group ends with it. Each group also has a destination that sends its bytes to the
 * document, the font table or the colour table, or drops them. Text passes through two buffers:
 * raw bytes wait until something interrupts them and are then decoded in the current font's code
 * page. The decoded text then gathers under one character format until the format changes, a group
 * closes or a paragraph breaks, and only then is it inserted.
 */
#include "platform/RtfReader.h"

#include "platform/Windows1252.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <vector>

// Windows-1252 is decoded by Windows1252ToText and never through a QStringDecoder; decoderFor
// returns null for it.
static const int kWindows1252 = 1252;

// Deeper groups than this are still matched brace for brace, but share the state of the last
// level kept, so that a flood of "{" cannot exhaust memory.
static const int kMaxGroupDepth = 1024;
// Largest values taken from the input besides the font size: 22 inches as the largest indent or
// spacing, 64 as the largest count of fallback characters.
static const int kMaxTwips = 31680;
static const int kMaxFallbackCount = 64;

// The code page of a font's \fcharset; -1 for the document's code page.
static int codePageOfCharset(int charset)
{
    // Any charset not listed gives -1, so text in that font is decoded with the document's code
    // page; 254 and 255 share one code page.
    switch (charset) {
    case 0:
        return kWindows1252;
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 130:
        return 1361;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 254:
    case 255:
        return 437;
    default:
        return -1;
    }
}

// Spellings tried in order; decoderFor keeps the first one this system can decode, e.g. 1251 tries
// "windows-1251", then "cp1251", then "IBM1251".
static QList<QByteArray> codecNamesOfCodePage(int codePage)
{
    switch (codePage) {
    case 10000:
        return {"macintosh"};
    case 1361:
        return {"johab", "windows-1361"};
    case 65001:
        return {"UTF-8"};
    default:
        break;
    }
    const QByteArray number = QByteArray::number(codePage);
    return {"windows-" + number, "cp" + number, "IBM" + number};
}

static QSet<QByteArray> wordSet(const char* words)
{
    // simplified() turns the line breaks and runs of spaces between the joined literals into
    // single spaces, so splitting on one space yields exactly the words.
    const QList<QByteArray> list = QByteArray(words).simplified().split(' ');
    return QSet<QByteArray>(list.cbegin(), list.cend());
}

// Destinations that hold no text of the document. Writers mark newer ones with "\*", which is
// handled apart; these are the ones older writers put in without it.
static bool isSkippedDestination(const QByteArray& word)
{
    // Built once, on the first call.
    static const QSet<QByteArray> skipped = wordSet(
        "stylesheet info pict header headerl headerr headerf footer footerl footerr footerf footnote "
        "annotation atnid atnauthor object objdata objclass objname fldinst xe tc txe filetbl revtbl "
        "listtable listoverridetable rsidtbl falt panose pn pntxta pntxtb nonshppict shpinst themedata "
        "generator datastore latentstyles colorschememapping xmlnstbl bkmkstart bkmkend template "
        "userprops docvar fchars lchars pgdsctbl do background");
    return skipped.contains(word);
}

static bool isUnderlineWord(const QByteArray& word)
{
    // "ulnone" is not in this set because it switches underlining off, whatever its parameter.
    static const QSet<QByteArray> underlines =
        wordSet("ul uld uldash uldashd uldashdd uldb ulhwave ulldash ulth ulthd ulthdash ulthdashd "
                "ulthdashdd ulthldash ululdbwave ulw ulwave");
    return underlines.contains(word);
}

// Holds a reference to the input, so the bytes must outlive the parser; Read uses it as a
// temporary for one call.
class RtfReader::Parser
{
public:
    Parser(const QByteArray& rtf, QTextDocument& document) : m_rtf(rtf), m_cursor(&document) {}

    // The loop stops at the end of the input or once the outermost group has closed, so bytes
    // after the final "}" are never read.
    void parse(qsizetype start)
    {
        // One edit block: the document takes in the whole note at once instead of updating
        // itself after every run of text, which costs time that grows with the square of the
        // runs in a paragraph.
        m_cursor.beginEditBlock();
        m_pos = start;
        while (m_pos < m_rtf.size() && !m_finished)
            step();
        // Only input that ends with groups still open has anything left to flush here; a proper
        // closing "}" has already flushed it.
        finish();
        m_cursor.endEditBlock();
    }

private:
    // Text goes into the document, FontTable builds font entries, ColorTable builds colours, Skip
    // drops everything but group nesting and \bin.
    enum class Destination
    {
        Text,
        FontTable,
        ColorTable,
        Skip
    };

    struct CharState
    {
        bool bold = false;
        bool italic = false;
        bool underline = false;
        int font = -1;      // -1: the document's default font
        int halfPoints = 0; // 0: not given
        int foreground = 0; // colour table index; 0 and unknown indexes are automatic
        int background = 0;
    };

    // The twips values arrive clamped to plus or minus kMaxTwips.
    struct ParagraphState
    {
        Qt::Alignment alignment = Qt::AlignLeft;
        int leftTwips = 0;
        int rightTwips = 0;
        int firstLineTwips = 0;
        int beforeTwips = 0;
        int afterTwips = 0;
    };

    struct GroupState
    {
        Destination destination = Destination::Text;
        CharState chars;
        ParagraphState paragraph;
        int fallbackCount = 1;
    };

    // codePage stays -1 unless \fcharset names a known charset or \cpg a positive code page.
    struct Font
    {
        QString name;
        int codePage = -1;
    };

    void step()
    {
        const char c = m_rtf.at(m_pos);
        switch (c) {
        case '{':
            ++m_pos;
            flushBytes();
            m_fallbackToSkip = 0;
            openGroup();
            break;
        case '}':
            ++m_pos;
            flushBytes();
            m_fallbackToSkip = 0;
            closeGroup();
            break;
        case '\\':
            ++m_pos;
            readControl();
            break;
        case '\r':
        case '\n':
        case '\0':
            ++m_pos;
            break;
        default:
            ++m_pos;
            textByte(c);
            break;
        }
    }

    void finish()
    {
        // The stack is empty when the outermost group closed normally, and closeGroup has then
        // flushed already.
        if (!m_groups.empty()) {
            flushBytes();
            flushText();
        }
        // A \par at the very end closes the last paragraph; it does not open an empty one.
        m_breakPending = false;
    }

    // The parse starts at "{" and stops when the outermost group closes, so the stack is not empty
    // whenever a handler calls these.
    GroupState& state() { return m_groups.back(); }
    Destination destination() const { return m_groups.back().destination; }

    void openGroup()
    {
        // Past the limit only a counter grows; changes made in those deeper groups apply to the
        // last kept level and are not undone when they close.
        if (static_cast<int>(m_groups.size()) >= kMaxGroupDepth) {
            ++m_overflowDepth;
            return;
        }
        // The outermost group starts from defaults; every other one inherits its enclosing group's
        // state.
        m_groups.push_back(m_groups.empty() ? GroupState() : m_groups.back());
    }

    void closeGroup()
    {
        // Pending text is inserted before the pop, while the block format still reflects this
        // group's paragraph state.
        flushText();
        if (m_overflowDepth > 0) {
            --m_overflowDepth;
            return;
        }
        // A font entry in its own group without a closing ";", as in "{\f0 Arial}", is committed
        // here; after a ";" the entry number is already -1 and nothing is added again.
        if (destination() == Destination::FontTable)
            commitFont();
        m_groups.pop_back();
        // Closing the outermost group ends the parse.
        if (m_groups.empty())
            m_finished = true;
    }

    // Reads what follows a backslash: a control word with its parameter, a hex byte or a
    // control symbol.
    void readControl()
    {
        // A backslash as the last byte is dropped.
        if (m_pos >= m_rtf.size())
            return;
        const char first = m_rtf.at(m_pos);
        if (isLetter(first)) {
            readControlWord();
        } else if (first == '\'') {
            ++m_pos;
            int value = 0;
            int digits = 0;
            // Fewer than two hex digits, as in "\'4z", drops the escape; the character that is not
            // a hex digit stays to be read as text.
            while (digits < 2 && m_pos < m_rtf.size() && hexValue(m_rtf.at(m_pos)) >= 0) {
                value = value * 16 + hexValue(m_rtf.at(m_pos));
                ++digits;
                ++m_pos;
            }
            if (digits == 2)
                dataByte(static_cast<char>(value));
        } else {
            ++m_pos;
            controlSymbol(first);
        }
    }

    void readControlWord()
    {
        // RTF control words are letters only; an optional "-" and digits after them form the
        // parameter.
        const qsizetype start = m_pos;
        while (m_pos < m_rtf.size() && isLetter(m_rtf.at(m_pos)))
            ++m_pos;
        // Words longer than RTF allows are consumed but mean nothing.
        const QByteArray word = m_pos - start <= 32 ? m_rtf.mid(start, m_pos - start) : QByteArray();

        bool hasParameter = false;
        long long parameter = 0;
        bool negative = false;
        // A "-" counts only when a digit follows it; otherwise it remains as text.
        if (m_pos + 1 < m_rtf.size() && m_rtf.at(m_pos) == '-' && isDigit(m_rtf.at(m_pos + 1))) {
            negative = true;
            ++m_pos;
        }
        while (m_pos < m_rtf.size() && isDigit(m_rtf.at(m_pos))) {
            hasParameter = true;
            // Digits stop adding once the value passes INT_MAX, so "\fs99999999999" cannot
            // overflow; it is clamped to INT_MAX, and a negative one to -INT_MAX.
            if (parameter <= INT_MAX)
                parameter = parameter * 10 + (m_rtf.at(m_pos) - '0');
            ++m_pos;
        }
        parameter = std::min<long long>(parameter, INT_MAX);
        if (negative)
            parameter = -parameter;
        // One space after a control word only delimits it and is consumed; a second space is text.
        if (m_pos < m_rtf.size() && m_rtf.at(m_pos) == ' ')
            ++m_pos;
        controlWord(word, hasParameter, static_cast<int>(parameter));
    }

    void controlSymbol(char symbol)
    {
        // Escaped backslash and braces are literal bytes in the current code page; "~", "-" and
        // "_" become the no-break space, the soft hyphen and the non-breaking hyphen.
        switch (symbol) {
        case '\\':
        case '{':
        case '}':
            dataByte(symbol);
            break;
        case '~':
            character(0x00A0);
            break;
        case '-':
            character(0x00AD);
            break;
        case '_':
            character(0x2011);
            break;
        case '\r':
        case '\n':
            if (!takeFallback() && destination() == Destination::Text) {
                flushBytes();
                paragraphBreak();
            }
            break;
        case '\t':
            character('\t');
            break;
        case '*':
            // "\*" skips its group only when nested; in the outermost group it would drop the
            // whole document, so there it is ignored.
            if (!takeFallback() && m_groups.size() >= 2)
                state().destination = Destination::Skip;
            break;
        default:
            // Unknown symbols are ignored, but each counts as one fallback unit.
            takeFallback();
            break;
        }
    }

    void controlWord(const QByteArray& word, bool hasParameter, int parameter)
    {
        // \bin is handled before the fallback check, so its bytes never count as fallback; the
        // jump is clamped to the bytes left, so a huge count ends the parse.
        if (word == "bin") {
            // Binary data is never text, not even the fallback of a \u.
            if (hasParameter && parameter > 0)
                m_pos += std::min<qsizetype>(parameter, m_rtf.size() - m_pos);
            return;
        }
        if (takeFallback() || destination() == Destination::Skip)
            return;
        // Bytes already gathered are decoded before this word can change the font or the code
        // page.
        flushBytes();

        // Destinations are recognised only in nested groups, like "\*".
        if (m_groups.size() >= 2) {
            if (word == "fonttbl") {
                state().destination = Destination::FontTable;
                // Words and text before the first \f in the table belong to no entry and are
                // dropped on commit.
                startFont(-1);
                return;
            }
            if (word == "colortbl") {
                state().destination = Destination::ColorTable;
                startColour();
                return;
            }
            if (isSkippedDestination(word)) {
                state().destination = Destination::Skip;
                return;
            }
        }

        if (word == "u") {
            unicodeCharacter(parameter);
            return;
        }
        if (word == "uc") {
            state().fallbackCount = std::clamp(parameter, 0, kMaxFallbackCount);
            return;
        }
        // Document words are checked before the destination dispatch, so \ansicpg or \deff take
        // effect even inside the font table.
        if (documentWord(word, hasParameter, parameter))
            return;

        switch (destination()) {
        case Destination::FontTable:
            fontTableWord(word, hasParameter, parameter);
            break;
        case Destination::ColorTable:
            colourTableWord(word, parameter);
            break;
        case Destination::Text:
            if (!textCharacterWord(word))
                formattingWord(word, hasParameter, parameter);
            break;
        case Destination::Skip:
            break;
        }
    }

    bool documentWord(const QByteArray& word, bool hasParameter, int parameter)
    {
        // \ansicpg0 or a negative value leaves the code page as it was.
        if (word == "ansi")
            m_documentCodePage = kWindows1252;
        else if (word == "mac")
            m_documentCodePage = 10000;
        else if (word == "pc")
            m_documentCodePage = 437;
        else if (word == "pca")
            m_documentCodePage = 850;
        else if (word == "ansicpg" && hasParameter && parameter > 0)
            m_documentCodePage = parameter;
        else if (word == "deff" && hasParameter)
            m_defaultFont = parameter;
        else
            return false;
        return true;
    }

    void fontTableWord(const QByteArray& word, bool hasParameter, int parameter)
    {
        // A \f commits the entry before it, so both "{\f0 Arial;}{\f1 Times;}" and "\f0 Arial;\f1
        // Times;" give two fonts.
        if (word == "f" && hasParameter) {
            commitFont();
            startFont(parameter);
        } else if (word == "fcharset" && hasParameter) {
            // Whichever of \fcharset and \cpg comes later decides the entry's code page; an
            // unknown charset resets it to -1.
            m_fontCodePage = codePageOfCharset(parameter);
        } else if (word == "cpg" && hasParameter && parameter > 0) {
            m_fontCodePage = parameter;
        }
    }

    void colourTableWord(const QByteArray& word, int parameter)
    {
        // A component word without a parameter sets that component to 0; values are clamped to
        // 0..255.
        const int component = std::clamp(parameter, 0, 255);
        if (word == "red") {
            m_colour.setRed(component);
            m_colourGiven = true;
        } else if (word == "green") {
            m_colour.setGreen(component);
            m_colourGiven = true;
        } else if (word == "blue") {
            m_colour.setBlue(component);
            m_colourGiven = true;
        }
    }

    bool textCharacterWord(const QByteArray& word)
    {
        // \cell becomes a tab and \line a line separator, so table cells read as tab-separated
        // text.
        static const QHash<QByteArray, char16_t> characters = {
            {"line", 0x2028},      {"tab", '\t'},       {"cell", '\t'},      {"emdash", 0x2014},
            {"endash", 0x2013},    {"emspace", 0x2003}, {"enspace", 0x2002}, {"qmspace", 0x2005},
            {"bullet", 0x2022},    {"lquote", 0x2018},  {"rquote", 0x2019},  {"ldblquote", 0x201C},
            {"rdblquote", 0x201D}, {"zwj", 0x200D},     {"zwnj", 0x200C},    {"ltrmark", 0x200E},
            {"rtlmark", 0x200F}};
        // Sections, pages and table rows all become plain paragraph breaks.
        if (word == "par" || word == "sect" || word == "page" || word == "row") {
            paragraphBreak();
            return true;
        }
        const auto found = characters.constFind(word);
        if (found == characters.constEnd())
            return false;
        appendText(QString(QChar(*found)));
        return true;
    }

    void formattingWord(const QByteArray& word, bool hasParameter, int parameter)
    {
        CharState& chars = state().chars;
        ParagraphState& paragraph = state().paragraph;
        // "\b" and "\b1" switch on, "\b0" switches off; the same holds for italic and underline.
        const bool switchedOn = !hasParameter || parameter != 0;
        // Clamped once for all the spacing words, e.g. "\li40000" becomes 31680.
        const int twips = std::clamp(parameter, -kMaxTwips, kMaxTwips);

        // \plain and \pard reset only character or only paragraph state; "\fs" without a parameter
        // returns to 24 half-points.
        if (word == "plain")
            chars = CharState();
        else if (word == "pard")
            paragraph = ParagraphState();
        else if (word == "b")
            chars.bold = switchedOn;
        else if (word == "i")
            chars.italic = switchedOn;
        else if (isUnderlineWord(word))
            chars.underline = switchedOn;
        else if (word == "ulnone")
            chars.underline = false;
        else if (word == "f" && hasParameter)
            chars.font = parameter;
        else if (word == "fs")
            chars.halfPoints = hasParameter ? std::clamp(parameter, 0, MaxHalfPoints) : 24;
        else if (word == "cf")
            chars.foreground = parameter;
        else if (word == "highlight" || word == "cb" || word == "chcbpat")
            chars.background = parameter;
        else if (word == "ql")
            paragraph.alignment = Qt::AlignLeft;
        else if (word == "qc")
            paragraph.alignment = Qt::AlignHCenter;
        else if (word == "qr")
            paragraph.alignment = Qt::AlignRight;
        else if (word == "qj")
            paragraph.alignment = Qt::AlignJustify;
        else if (word == "li")
            paragraph.leftTwips = twips;
        else if (word == "ri")
            paragraph.rightTwips = twips;
        else if (word == "fi")
            paragraph.firstLineTwips = twips;
        else if (word == "sb")
            paragraph.beforeTwips = twips;
        else if (word == "sa")
            paragraph.afterTwips = twips;
    }

    // One unit of the fallback text that follows a \u; true when this unit was swallowed.
    bool takeFallback()
    {
        if (m_fallbackToSkip <= 0)
            return false;
        --m_fallbackToSkip;
        return true;
    }

    void textByte(char byte)
    {
        // A ";" that is fallback text is swallowed as data; any other ";" ends a font or colour
        // entry.
        if (byte == ';' && m_fallbackToSkip == 0) {
            if (destination() == Destination::FontTable) {
                flushBytes();
                commitFont();
                return;
            }
            // An entry with no component words, such as the ";" that usually opens the table, is
            // stored as an invalid colour, which charFormat leaves unset.
            if (destination() == Destination::ColorTable) {
                commitColour();
                return;
            }
        }
        dataByte(byte);
    }

    // A byte of text in the code page of the current font, literal or from \'xx.
    void dataByte(char byte)
    {
        // Bytes in the colour table or in a skipped group are dropped; font-table bytes become the
        // font's name.
        if (takeFallback())
            return;
        const Destination where = destination();
        if (where == Destination::Text || where == Destination::FontTable)
            m_pendingBytes.append(byte);
    }

    void character(char16_t unit)
    {
        if (takeFallback())
            return;
        flushBytes();
        deliver(QString(QChar(unit)));
    }

    void unicodeCharacter(int parameter)
    {
        long long code = parameter;
        if (code < 0)
            code += 0x10000;
        if (code > 0 && code <= 0xFFFF) {
            deliver(QString(QChar(static_cast<char16_t>(code))));
        } else if (code > 0xFFFF && code <= 0x10FFFF) {
            const char32_t point = static_cast<char32_t>(code);
            deliver(QString::fromUcs4(&point, 1));
        }
        // The fallback is owed even when nothing was delivered, so the substitute text is still
        // swallowed.
        m_fallbackToSkip = state().fallbackCount;
    }

    void deliver(const QString& text)
    {
        if (destination() == Destination::FontTable)
            m_fontName += text;
        else if (destination() == Destination::Text)
            appendText(text);
    }

    void flushBytes()
    {
        if (m_pendingBytes.isEmpty())
            return;
        // The whole run is decoded at once, so a multibyte character split over escapes such as
        // "\'82\'a0" comes out whole.
        const QByteArray bytes = m_pendingBytes;
        m_pendingBytes.clear();
        deliver(decode(bytes, currentCodePage()));
    }

    int currentCodePage() const
    {
        // Inside the font table the entry being read decides, so a font's name is decoded with its
        // own charset.
        if (destination() == Destination::FontTable)
            return m_fontCodePage > 0 ? m_fontCodePage : m_documentCodePage;
        const auto font = m_fonts.constFind(effectiveFont(m_groups.back().chars));
        if (font != m_fonts.constEnd() && font->codePage > 0)
            return font->codePage;
        return m_documentCodePage;
    }

    QString decode(const QByteArray& bytes, int codePage)
    {
        // A code page the system cannot decode is read as Windows-1252.
        QStringDecoder* decoder = decoderFor(codePage);
        if (!decoder)
            return Windows1252ToText(bytes);
        decoder->resetState();
        return decoder->decode(bytes);
    }

    // Null for Windows-1252 and for code pages this system cannot decode.
    QStringDecoder* decoderFor(int codePage)
    {
        if (codePage == kWindows1252)
            return nullptr;
        // Failed look-ups are cached as null too, so each code page is tried only once.
        auto found = m_decoders.find(codePage);
        if (found == m_decoders.end()) {
            std::unique_ptr<QStringDecoder> decoder;
            for (const QByteArray& name : codecNamesOfCodePage(codePage)) {
                auto candidate = std::make_unique<QStringDecoder>(name.constData());
                if (candidate->isValid()) {
                    decoder = std::move(candidate);
                    break;
                }
            }
            found = m_decoders.emplace(codePage, std::move(decoder)).first;
        }
        return found->second.get();
    }

    int effectiveFont(const CharState& chars) const { return chars.font >= 0 ? chars.font : m_defaultFont; }

    void startFont(int number)
    {
        m_fontNumber = number;
        m_fontCodePage = -1;
        m_fontName.clear();
    }

    void commitFont()
    {
        // An entry that never got a \f number is discarded.
        if (m_fontNumber >= 0) {
            QString name = m_fontName.trimmed();
            m_fonts.insert(m_fontNumber, Font{name, m_fontCodePage});
        }
        startFont(-1);
    }

    void startColour()
    {
        m_colour = QColor(0, 0, 0);
        m_colourGiven = false;
    }

    void commitColour()
    {
        m_colours.append(m_colourGiven ? m_colour : QColor());
        startColour();
    }

    QColor colourAt(int index) const
    {
        // Any index outside the table gives an invalid colour, which leaves the colour unset.
        if (index < 0 || index >= m_colours.size())
            return QColor();
        return m_colours.at(index);
    }

    QTextCharFormat charFormat() const
    {
        const CharState& chars = m_groups.back().chars;
        QTextCharFormat format;
        // Only properties that are on are set, so runs with equal state give equal formats and
        // appendText can join them.
        if (chars.bold)
            format.setFontWeight(QFont::Bold);
        if (chars.italic)
            format.setFontItalic(true);
        if (chars.underline)
            format.setFontUnderline(true);
        const auto font = m_fonts.constFind(effectiveFont(chars));
        if (font != m_fonts.constEnd() && !font->name.isEmpty())
            format.setFontFamilies(QStringList(font->name));
        // Half-points become points, e.g. "\fs21" gives 10.5.
        if (chars.halfPoints > 0)
            format.setFontPointSize(chars.halfPoints / 2.0);
        const QColor foreground = colourAt(chars.foreground);
        if (foreground.isValid())
            format.setForeground(foreground);
        const QColor background = colourAt(chars.background);
        if (background.isValid())
            format.setBackground(background);
        return format;
    }

    QTextBlockFormat blockFormat() const
    {
        const ParagraphState& paragraph = m_groups.back().paragraph;
        QTextBlockFormat format;
        // Only values that differ from the defaults are set, so unformatted paragraphs keep an
        // empty block format.
        if (paragraph.alignment != Qt::AlignLeft)
            format.setAlignment(paragraph.alignment);
        if (paragraph.leftTwips != 0)
            format.setLeftMargin(paragraph.leftTwips / TwipsPerPixel);
        if (paragraph.rightTwips != 0)
            format.setRightMargin(paragraph.rightTwips / TwipsPerPixel);
        if (paragraph.firstLineTwips != 0)
            format.setTextIndent(paragraph.firstLineTwips / TwipsPerPixel);
        if (paragraph.beforeTwips != 0)
            format.setTopMargin(paragraph.beforeTwips / TwipsPerPixel);
        if (paragraph.afterTwips != 0)
            format.setBottomMargin(paragraph.afterTwips / TwipsPerPixel);
        return format;
    }

    void appendText(QString text)
    {
        // Characters that stand for frames and embedded objects in a QTextDocument are not text
        // a note can hold.
        text.remove(QChar(0xFDD0)).remove(QChar(0xFDD1)).remove(QChar::ObjectReplacementCharacter);
        if (text.isEmpty())
            return;
        // A break deferred by paragraphBreak opens its block only now that text follows.
        if (m_breakPending)
            startPendingBlock();
        const QTextCharFormat format = charFormat();
        // A change of format inserts the run gathered so far, so each run of equal format takes a
        // single insertText.
        if (!m_pendingText.isEmpty() && format != m_pendingFormat)
            flushText();
        if (m_pendingText.isEmpty())
            m_pendingFormat = format;
        m_pendingText += text;
    }

    void flushText()
    {
        if (m_pendingText.isEmpty())
            return;
        // Set on every insertion and again at the break, so the paragraph state in force at its
        // \par decides the block's format.
        m_cursor.setBlockFormat(blockFormat());
        m_cursor.insertText(m_pendingText, m_pendingFormat);
        m_pendingText.clear();
    }

    void paragraphBreak()
    {
        flushText();
        if (m_breakPending)
            startPendingBlock();
        m_cursor.setBlockFormat(blockFormat());
        // A paragraph that holds no characters yet gets the character format too, so its height
        // follows the font size in effect.
        if (m_cursor.block().length() <= 1)
            m_cursor.setBlockCharFormat(charFormat());
        // The next paragraph is opened only when something follows, so that the \par that ends
        // a document leaves no empty paragraph behind.
        m_breakPending = true;
    }

    void startPendingBlock()
    {
        m_breakPending = false;
        // The new block takes the current paragraph and character formats.
        m_cursor.insertBlock(blockFormat(), charFormat());
    }

    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // A reference, not a copy; see the class comment.
    const QByteArray& m_rtf;
    QTextCursor m_cursor;
    qsizetype m_pos = 0;
    bool m_finished = false;

    std::vector<GroupState> m_groups;
    // Groups opened past kMaxGroupDepth, which must close before the kept stack is popped again.
    int m_overflowDepth = 0;

    int m_documentCodePage = kWindows1252;
    int m_defaultFont = 0;
    QHash<int, Font> m_fonts;
    int m_fontNumber = -1;
    int m_fontCodePage = -1;
    QString m_fontName;
    QList<QColor> m_colours;
    QColor m_colour;
    bool m_colourGiven = false;
    std::map<int, std::unique_ptr<QStringDecoder>> m_decoders;

    int m_fallbackToSkip = 0;
    // Bytes waiting to be decoded; they become m_pendingText, which waits to be inserted with
    // m_pendingFormat.
    QByteArray m_pendingBytes;
    QString m_pendingText;
    QTextCharFormat m_pendingFormat;
    bool m_breakPending = false;
};

bool RtfReader::Read(const QByteArray& rtf, QTextDocument& document)
{
    // Undo is off while loading, so the loading is not recorded as steps to undo; the caller's
    // setting is restored afterwards.
    const bool undoWasEnabled = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    // The document is cleared even for input that is not RTF, which then leaves it empty and
    // returns false.
    document.clear();

    qsizetype start = 0;
    // Leading whitespace is skipped; the "{\rtf" must follow it, and the version digits after it
    // are not checked.
    while (start < rtf.size() && QChar::isSpace(static_cast<uchar>(rtf.at(start))))
        ++start;
    const bool isRtf = rtf.mid(start, 5) == "{\\rtf";
    if (isRtf)
        Parser(rtf, document).parse(start);

    document.setUndoRedoEnabled(undoWasEnabled);
    return isRtf;
}
