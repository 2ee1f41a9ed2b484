#include "store/NoteRtf.h"

#include "platform/RtfReader.h"
#include "platform/RtfWriter.h"
#include "platform/Windows1252.h"

#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>

static const char kLineEnd[] = "\r\n";

void SaveNoteRTF(const QTextDocument& editor, QByteArray& data)
{
    data = RtfWriter::Write(editor);
}

void LoadNoteRTF(const QByteArray& data, QTextDocument& editor)
{
    if (data.size() < 3)
        return;
    if (RtfReader::Read(data, editor))
        return;
    // A note that is not RTF (text put into the file by some other tool) is shown as the text it
    // is, one character per byte as the file keeps it, rather than as an empty note that the
    // next save would write back over it.
    QString text = Windows1252ToText(data);
    text.replace(QLatin1String(kLineEnd), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    editor.setPlainText(text);
}

void NoteToText(const QTextDocument& editor, QString& text)
{
    QStringList lines;
    for (QTextBlock block = editor.begin(); block.isValid(); block = block.next()) {
        QString line = block.text();
        line.replace(QChar::LineSeparator, QLatin1String(kLineEnd));
        lines.append(line);
    }
    text = lines.join(QLatin1String(kLineEnd));
}
