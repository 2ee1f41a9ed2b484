#include "logon/LogonFieldList.h"

#include "store/Helpers.h"

#include <algorithm>
#include <iterator>

const QString LogonFieldList::SubmitName = QStringLiteral("SUBMIT_FOR_NEXT_LOGON_FROM_QUILLABY");
const QString LogonFieldList::ImageTabIndexName = QStringLiteral("IMAGE_TABINDEX");

namespace {

const QChar ItemEnd = QLatin1Char('|');
const QChar NameEnd = QLatin1Char('=');

// The letter after the escape character for each character that needs one. None of them is "="
// or "|", so an escaped text still cuts only where the writer meant it to.
constexpr struct
{
    char16_t plain;
    char16_t letter;
} Escapes[] = {{u'=', u'E'}, {u'|', u'B'}, {0xFDD0, u'X'}};

} // namespace

LogonFieldList LogonFieldList::Parse(const QString& text)
{
    // Cut exactly as lists have always been cut, so that old lists keep their meaning; only the
    // pieces are unescaped.
    LogonFieldList list;
    QString rest = text;
    do {
        QString item;
        NextToken(rest, QString(ItemEnd), item);
        if (!rest.contains(ItemEnd))
            rest.clear();
        QString name;
        NextToken(item, QString(NameEnd), name);
        QString value;
        NextToken(item, QString(NameEnd), value);
        list.Append(Unescape(name), Unescape(value));
    } while (!rest.isEmpty());
    return list;
}

QString LogonFieldList::ToText() const
{
    QString text;
    for (const LogonField& field : m_fields)
        text += Escape(field.name) + NameEnd + Escape(field.value) + ItemEnd;
    return text;
}

void LogonFieldList::AppendImageButton(const QString& imageAddress, int tabIndex)
{
    Append(SubmitName, imageAddress);
    Append(ImageTabIndexName, QString::number(tabIndex));
}

std::optional<QString> LogonFieldList::Value(const QString& name) const
{
    for (auto field = m_fields.crbegin(); field != m_fields.crend(); ++field) {
        if (field->name == name)
            return field->value;
    }
    return std::nullopt;
}

QString LogonFieldList::Escape(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        const auto* escape = std::find_if(std::begin(Escapes), std::end(Escapes),
                                          [c](const auto& e) { return e.plain == c.unicode(); });
        if (escape == std::end(Escapes)) {
            escaped += c;
        } else {
            escaped += EscapeChar;
            escaped += QChar(escape->letter);
        }
    }
    return escaped;
}

QString LogonFieldList::Unescape(const QString& text)
{
    if (!text.contains(EscapeChar))
        return text;
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == EscapeChar && i + 1 < text.size()) {
            const char16_t letter = text.at(i + 1).unicode();
            const auto* escape = std::find_if(std::begin(Escapes), std::end(Escapes),
                                              [letter](const auto& e) { return e.letter == letter; });
            if (escape != std::end(Escapes)) {
                plain += QChar(escape->plain);
                ++i;
                continue;
            }
        }
        // A lone escape character is no escape; it stays as it is.
        plain += c;
    }
    return plain;
}

void GetParamValue(QString& value, const QString& name, const QString& list)
{
    if (const std::optional<QString> found = LogonFieldList::Parse(list).Value(name))
        value = *found;
}
