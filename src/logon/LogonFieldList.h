// The log-on field list: the text kept in an entry's "pass" field that names every form field of
// the site's log-on page with the value to put into it, as items "name=value|".
//
// Lists written by earlier versions hold names and values raw, so a value with "=" or "|" in it
// was cut when read back. Those lists must still read exactly as they always did, so the escape
// that now protects such values is a Unicode noncharacter (U+FDD0): it cannot be typed, web pages
// have no use for it, and therefore no existing list holds it. An escape is the noncharacter
// followed by one ASCII letter; nothing else changes, so a list without "=", "|" or the
// noncharacter in its names and values is written exactly as before.
#pragma once

#include <QList>
#include <QString>
#include <optional>

struct LogonField
{
    QString name;
    QString value;

    bool operator==(const LogonField&) const = default;
};

class LogonFieldList
{
public:
    // The item whose value is the caption (or, for an image button, the image address) of the
    // control that submits the log-on form.
    static const QString SubmitName;
    // Follows the submit item of an image button: its tab index, to tell images with the same
    // address apart.
    static const QString ImageTabIndexName;
    // Starts every escape inside a name or value.
    static constexpr QChar EscapeChar = QChar(0xFDD0);

    LogonFieldList() = default;
    explicit LogonFieldList(QList<LogonField> fields) : m_fields(std::move(fields)) {}

    // Every item of the text, in order, exactly as a lookup visits them: items end at "|"; the
    // text after the last "|" is dropped, except that a text without any "|" is one item (an
    // empty text therefore is one empty item); an item's value stops at its second "=".
    static LogonFieldList Parse(const QString& text);
    // The text: every field as name "=" value "|", with "=", "|" and the escape character inside
    // names and values escaped.
    QString ToText() const;

    const QList<LogonField>& Fields() const { return m_fields; }
    void Append(const QString& name, const QString& value) { m_fields.append({name, value}); }
    // The submit item of a submit control, by its caption.
    void AppendSubmit(const QString& caption) { Append(SubmitName, caption); }
    // The two items of an image button: its image address, then its tab index.
    void AppendImageButton(const QString& imageAddress, int tabIndex);

    // The value of the last field with exactly this name (letter case counts).
    std::optional<QString> Value(const QString& name) const;

    // One name or value as it is written into an item, and back.
    static QString Escape(const QString& text);
    static QString Unescape(const QString& text);

private:
    QList<LogonField> m_fields;
};

// Sets value to the value of the last item of list whose name equals name. Leaves value as it
// was when no item matches, so callers empty it first.
void GetParamValue(QString& value, const QString& name, const QString& list);
