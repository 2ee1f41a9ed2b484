/*
 * Tests that text set into a grid cell editor comes back unchanged, that ending input emits
 * editingFinished once, and that clearing or passing a null editor yields an empty value.
 */
#include "support/TestApplication.h"
#include "toolkit/GridEditorBridge.h"

#include <QLineEdit>
#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(GridEditorBridge, CellTextGoesToTheEditorAndBackUnchanged)
{
    testsupport::TestApplication();
    QLineEdit editor;
    // Mixes symbols, a tag and a non-ASCII letter, none of which may be changed on the way in or
    // out.
    const QString typed = QStringLiteral("p@ss=w|ord <b> \u00E9");
    SetEditorText(&editor, typed);
    QSignalSpy ended(&editor, &QLineEdit::editingFinished);
    EndEditorInput(&editor);
    EXPECT_EQ(ended.count(), 1);
    QString value, text;
    GetEditorText(&editor, value, text);
    EXPECT_EQ(value, typed);
    EXPECT_EQ(text, typed);
    ClearEditor(&editor);
    GetEditorText(&editor, value, text);
    EXPECT_TRUE(value.isEmpty());
    // With a null editor, value stays empty.
    GetEditorText(nullptr, value, text);
    EXPECT_TRUE(value.isEmpty());
}
