#include "store/NoteRtf.h"

#include <QFont>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include "support/TestApplication.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace {

const auto* const kApplication = ::testing::AddGlobalTestEnvironment(new testsupport::ApplicationEnvironment);

QString noteText(const QTextDocument& editor)
{
    QString text = "not set";
    NoteToText(editor, text);
    return text;
}

// A comments note as the Windows rich-text editor of the earlier program saved it: Cyrillic in a
// \fcharset204 font, accented Latin as \'xx, the euro sign as \u, a paragraph ending in \par.
const char kSavedComment[] =
    "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\\deflang1033\\deflangfe1033"
    "{\\fonttbl{\\f0\\fnil\\fcharset0 Tahoma;}{\\f1\\fnil\\fcharset204 Tahoma;}}\r\n"
    "{\\colortbl;\\red0\\green0\\blue0;\\red128\\green0\\blue0;}\r\n"
    "{\\stylesheet{\\s0\\fs20 Normal;}}\r\n"
    "{\\*\\generator RichEdit Component 13.0;}\r\n"
    "\\pard\\plain\\fs20\\cf1 Login: r\\'e9sum\\'e9 \\u8364?12 \\b\\cf2 bold\\par\r\n"
    "\\pard\\plain\\f1\\fs20\\cf1 \\'cf\\'e0\\'f0\\'ee\\'eb\\'fc\\tab\\'ed\\'e5\\'f2\\par\r\n"
    "}\r\n";

TEST(NoteRtf, SavedWindowsNoteLoadsAsTwoLinesOfText)
{
    QTextDocument editor;
    LoadNoteRTF(kSavedComment, editor);
    EXPECT_EQ(editor.blockCount(), 2);
    EXPECT_EQ(noteText(editor), QString::fromUtf8("Login: résumé €12 bold\r\nПароль\tнет"));

    QTextCursor cursor(&editor);
    cursor.setPosition(editor.begin().position() + 20); // inside "bold"
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(128, 0, 0));
    EXPECT_DOUBLE_EQ(cursor.charFormat().fontPointSize(), 10.0);
}

TEST(NoteRtf, NotesOfUpToTwoBytesLeaveTheEditorUnchanged)
{
    for (const QByteArray& data : {QByteArray(), QByteArray("{"), QByteArray("{\\")}) {
        QTextDocument editor;
        editor.setPlainText("kept");
        LoadNoteRTF(data, editor);
        EXPECT_EQ(editor.toPlainText(), "kept") << data.constData();
    }
    QTextDocument editor;
    editor.setPlainText("replaced");
    LoadNoteRTF("{\\rtf1}", editor);
    EXPECT_EQ(noteText(editor), "");
}

TEST(NoteRtf, SaveThenLoadKeepsTextAndFormatting)
{
    QTextDocument editor;
    QTextCursor cursor(&editor);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    cursor.insertText(QString::fromUtf8("Ελληνικά "));
    cursor.insertText("{italic}", italic);
    cursor.insertBlock();
    cursor.insertBlock();
    cursor.insertText(QString::fromUtf8("end 😀"));

    QByteArray data;
    SaveNoteRTF(editor, data);
    EXPECT_TRUE(data.startsWith("{\\rtf1\\ansi\\ansicpg1252"));

    QTextDocument loaded;
    loaded.setPlainText("old content");
    LoadNoteRTF(data, loaded);
    EXPECT_EQ(noteText(loaded), QString::fromUtf8("Ελληνικά {italic}\r\n\r\nend 😀"));
    QTextCursor check(&loaded);
    check.setPosition(12);
    EXPECT_TRUE(check.charFormat().fontItalic());
    check.setPosition(5);
    EXPECT_FALSE(check.charFormat().fontItalic());
}

TEST(NoteRtf, NoteThatIsNotRtfIsShownAsItsText)
{
    QTextDocument editor;
    LoadNoteRTF("plain note\r\ncaf\xe9", editor);
    EXPECT_EQ(noteText(editor), QString::fromUtf8("plain note\r\ncafé"));
}

struct TextCase
{
    QStringList paragraphs;
    const char* utf8;
};

TEST(NoteRtf, TextJoinsParagraphsAndLineBreaksWithCrLf)
{
    const TextCase cases[] = {
        {{""}, ""},
        {{"one"}, "one"},
        {{"first", "second"}, "first\r\nsecond"},
        {{"text", ""}, "text\r\n"},
        {{"", "text"}, "\r\ntext"},
        {{"a", "", "b"}, "a\r\n\r\nb"},
        {{QString::fromUtf8("line\u2028break")}, "line\r\nbreak"},
        {{"tab\there \u00a0nbsp"}, "tab\there \u00a0nbsp"},
    };
    for (const TextCase& c : cases) {
        QTextDocument editor;
        QTextCursor cursor(&editor);
        for (int i = 0; i < c.paragraphs.size(); ++i) {
            if (i > 0)
                cursor.insertBlock();
            cursor.insertText(c.paragraphs.at(i));
        }
        EXPECT_EQ(noteText(editor), QString::fromUtf8(c.utf8)) << c.paragraphs.join('|').toStdString();
    }
}

} // namespace
