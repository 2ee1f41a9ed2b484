#include "tools/privacy/MorkHistory.h"

#include "store/ValueConversions.h"

#include <QFile>
#include <QHash>

namespace {

// A Mork time as MorkTimeText shows it.
QString morkTimeText(QStringView value, const QTimeZone& zone)
{
    QString digits;
    digits.reserve(value.size());
    for (const QChar c : value) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    }
    if (digits.isEmpty())
        return {};
    bool ok = false;
    const qint64 microseconds = digits.toLongLong(&ok);
    if (!ok)
        return {};
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(microseconds / 1000, Qt::UTC);
    // Standard time all year round: the daylight-saving shift is not applied.
    const QDateTime shown = utc.addSecs(zone.standardTimeOffset(utc));
    return DateToText(shown);
}

const QString MorkHeader = QStringLiteral("<!-- <mdb:mork:z v=\"1.4\"/>");
const QString ReadError = QStringLiteral("Error");

struct MorkColumn
{
    QString id;
    QString name;
    QStringView value;
};

struct MorkFailure
{
};

enum class State
{
    Outside,
    ValueDictionary,
    ValueId,
    ValueText,
    Row = 5,
    CellStart,
    ColumnId,
    Literal,
    ValueReference
};

// The line without the blanks and control characters at its ends.
QStringView trimmed(QStringView line)
{
    const auto blankOrControl = [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; };
    while (!line.isEmpty() && blankOrControl(line.front()))
        line = line.sliced(1);
    while (!line.isEmpty() && blankOrControl(line.back()))
        line.chop(1);
    return line;
}

// The text of a value or a cell from i up to its ")": a view of text where it holds no escape,
// else the text without its escapes, kept in unescaped. The index of the ")", or the size of text
// where the value does not end.
qsizetype readValue(const QString& text, qsizetype i, QStringView& value, QList<QString>& unescaped)
{
    const qsizetype size = text.size();
    qsizetype j = i;
    while (j < size && text.at(j) != QLatin1Char(')') && text.at(j) != QLatin1Char('\\'))
        ++j;
    if (j == size || text.at(j) == QLatin1Char(')')) {
        value = QStringView(text).sliced(i, j - i);
        return j;
    }
    QString plain = text.sliced(i, j - i);
    while (j < size && text.at(j) != QLatin1Char(')')) {
        if (text.at(j) == QLatin1Char('\\') && ++j == size)
            break;
        plain += text.at(j);
        ++j;
    }
    if (j == size)
        return j;
    unescaped.append(plain);
    value = unescaped.constLast();
    return j;
}

// The index of the first of the two characters in text from i on, or the size of text.
qsizetype findEither(const QString& text, qsizetype i, QLatin1Char one, QLatin1Char other)
{
    while (i < text.size() && text.at(i) != one && text.at(i) != other)
        ++i;
    return i;
}

const QString UnknownValue = QStringLiteral("ERROR");

// The values, cells and ids are views of the text being read (which outlives the reader), of
// the column names, or of the values that held escapes: a history holds hundreds of thousands
// of them, and a string of their own for each would cost as much as the reading itself.
class MorkReader
{
public:
    MorkReader(const QString& browserText, const QTimeZone& zone, PrivacyRows& rows)
        : m_browserText(browserText), m_zone(zone), m_rows(rows)
    {
    }

    // Reads the column dictionary at the start of text and then everything after it; throws
    // MorkFailure where the text breaks the format.
    void Read(const QString& text)
    {
        const qsizetype rest = readColumnDictionary(text);
        const qsizetype size = text.size();
        for (qsizetype i = rest; i < size; ++i) {
            const QChar c = text.at(i);
            switch (m_state) {
            case State::Outside:
                if (c == QLatin1Char('<'))
                    m_state = State::ValueDictionary;
                else if (c == QLatin1Char('['))
                    m_state = State::Row;
                break;
            case State::ValueDictionary:
                if (c == QLatin1Char('('))
                    m_state = State::ValueId;
                else if (c == QLatin1Char('>'))
                    m_state = State::Outside;
                break;
            case State::ValueId: {
                const qsizetype equals = findEither(text, i, QLatin1Char('='), QLatin1Char('='));
                m_valueId = QStringView(text).sliced(i, equals - i);
                m_state = State::ValueText;
                i = equals;
                break;
            }
            case State::ValueText: {
                QStringView value;
                i = readValue(text, i, value, m_unescaped);
                if (i < size) {
                    // A later definition of an id replaces the earlier one for every later cell.
                    m_values.insert(m_valueId, value);
                    m_state = State::ValueDictionary;
                }
                break;
            }
            case State::Row:
                if (c == QLatin1Char('('))
                    m_state = State::CellStart;
                else if (c == QLatin1Char(']'))
                    endRow();
                else if (c != QLatin1Char('-'))
                    m_rowId += c;
                break;
            case State::CellStart:
                if (c != QLatin1Char('^'))
                    throw MorkFailure{};
                m_state = State::ColumnId;
                break;
            case State::ColumnId: {
                const qsizetype mark = findEither(text, i, QLatin1Char('='), QLatin1Char('^'));
                m_columnId = QStringView(text).sliced(i, mark - i);
                if (mark < size)
                    m_state = text.at(mark) == QLatin1Char('=') ? State::Literal : State::ValueReference;
                i = mark;
                break;
            }
            case State::Literal:
            case State::ValueReference: {
                QStringView value;
                i = readValue(text, i, value, m_unescaped);
                if (i < size)
                    endCell(value);
                break;
            }
            }
        }
    }

private:
    // Groups "(" id "=" name ")" up to the ">" that ends them; the index after that ">".
    qsizetype readColumnDictionary(const QString& text)
    {
        qsizetype i = 0;
        if (text.isEmpty() || text.at(0) != QLatin1Char('('))
            throw MorkFailure{};
        while (true) {
            // text.at(i) is "(".
            const qsizetype equals = text.indexOf(QLatin1Char('='), i + 1);
            if (equals < 0)
                throw MorkFailure{};
            const qsizetype close = text.indexOf(QLatin1Char(')'), equals + 1);
            if (close < 0)
                throw MorkFailure{};
            m_columns.append({text.mid(i + 1, equals - i - 1), text.mid(equals + 1, close - equals - 1), {}});
            // Until a row sets it, a column's value is its name.
            m_columns.last().value = m_columns.last().name;
            i = close + 1;
            if (i >= text.size())
                throw MorkFailure{};
            if (text.at(i) == QLatin1Char('>'))
                return i + 1;
            if (text.at(i) != QLatin1Char('('))
                throw MorkFailure{};
        }
    }

    void endCell(QStringView cell)
    {
        ++m_cells;
        const QStringView value =
            m_state == State::ValueReference ? m_values.value(cell, UnknownValue) : cell;
        for (qsizetype c = m_columns.size() - 1; c >= 0; --c) {
            if (m_columns.at(c).id == m_columnId) {
                m_columns[c].value = value;
                break;
            }
        }
        m_state = State::Row;
    }

    void endRow()
    {
        if (m_cells > 1)
            buildRow();
        m_rowId.clear();
        m_cells = 0;
        for (MorkColumn& column : m_columns)
            column.value = QStringView();
        m_state = State::Outside;
    }

    // MorkBuildRow: the row id, then the URL, times and visit count from the last column defined
    // to the first; rows of fewer than five fields are dropped.
    void buildRow()
    {
        QString text = m_rowId;
        const QChar tab = QLatin1Char('\t');
        for (qsizetype c = m_columns.size() - 1; c >= 0; --c) {
            const MorkColumn& column = m_columns.at(c);
            if (column.id == QLatin1String("82")) {
                text += tab;
                text += column.value;
            } else if (column.id == QLatin1String("84") || column.id == QLatin1String("85")) {
                text += tab;
                text += morkTimeText(column.value, m_zone);
            } else if (column.id == QLatin1String("86")) {
                const QStringView count = trimmed(column.value);
                text += tab;
                text += count.isEmpty() ? QStringView(u"1") : count;
            }
        }
        const QStringList fields = SplitFields(text, tab);
        if (fields.size() < 5)
            return;
        m_rows << QStringList{fields.at(4), fields.at(4), fields.at(3), fields.at(1), m_browserText};
    }

    const QString& m_browserText;
    const QTimeZone& m_zone;
    PrivacyRows& m_rows;
    QList<MorkColumn> m_columns;
    // Looked up by id for every cell: a history holds tens of thousands of values.
    QHash<QStringView, QStringView> m_values;
    QList<QString> m_unescaped;
    State m_state = State::Outside;
    QStringView m_valueId;
    QString m_rowId;
    QStringView m_columnId;
    int m_cells = 0;
};

} // namespace

QString MorkTimeText(const QString& value, const QTimeZone& zone)
{
    return morkTimeText(value, zone);
}

MorkHistory ReadMorkHistory(const QString& path, const QString& browserText, const QTimeZone& zone)
{
    MorkHistory history;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return history;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return history;
    QByteArrayView rest(bytes);
    if (rest.endsWith('\n'))
        rest.chop(1);
    // The first line holds the format's mark; the second, the format's own settings, is passed over.
    const qsizetype firstEnd = rest.indexOf('\n');
    const QString first = QString::fromLocal8Bit(firstEnd < 0 ? rest : rest.first(firstEnd));
    if (!trimmed(first).contains(MorkHeader) || firstEnd < 0) {
        history.error = ReadError;
        return history;
    }
    rest = rest.sliced(firstEnd + 1);
    const qsizetype secondEnd = rest.indexOf('\n');
    rest = secondEnd < 0 ? QByteArrayView() : rest.sliced(secondEnd + 1);
    // One text of every line, each decoded on its own into a buffer of the file's size: a history
    // runs to hundreds of thousands of lines.
    QString text;
    text.reserve(rest.size());
    while (secondEnd >= 0) {
        const qsizetype end = rest.indexOf('\n');
        text += trimmed(QString::fromLocal8Bit(end < 0 ? rest : rest.first(end)));
        if (text.endsWith(QLatin1Char('\\')))
            text.chop(1);
        if (end < 0)
            break;
        rest = rest.sliced(end + 1);
    }
    try {
        MorkReader(browserText, zone, history.rows).Read(text);
    } catch (const MorkFailure&) {
        history.error = ReadError;
    }
    return history;
}
