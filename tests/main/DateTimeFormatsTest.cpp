/*
 * Tests that check how a moment is written out in many patterns and languages, and the dialog that
 * offers those lines. The free functions come first: the full pattern list is rendered for one
 * fixed moment, then a sample of patterns under several locales, single pattern letters, each
 * locale's separators, and how the language list is built and capped. The dialog tests fill the
 * form with languages, change the picker and the language, and press OK. Last, ShowDateTimeDialog
 * runs as a modal dialog. Timers queued before it opens drive it from inside its own event loop.
 */
#include "main/DateTimeFormats.h"

#include "main/TcsInsertDateTime.h"
#include "support/FakeDialogService.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"
#include "toolkit/TvaButton.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QListWidget>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace testsupport;

// These locales differ in their separators and in their month, weekday and afternoon names.
// Finnish is the one that uses "." between the time fields.
static const QLocale EnUs(QLocale::English, QLocale::UnitedStates);
static const QLocale DeDe(QLocale::German, QLocale::Germany);
static const QLocale FrFr(QLocale::French, QLocale::France);
static const QLocale JaJp(QLocale::Japanese, QLocale::Japan);
static const QLocale FiFi(QLocale::Finnish, QLocale::Finland);

// Builds a local-time moment, so every expected line below assumes no time-zone shift.
static QDateTime at(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// A Sunday morning whose day, month, year, hour, minute and second all differ.
static const QDateTime SundayMorning = at(2009, 11, 8, 7, 4, 3);
// A Tuesday afternoon.
static const QDateTime TuesdayAfternoon = at(2009, 3, 3, 14, 5, 9);

TEST(DateTimeFormats, EveryPatternUnderEnglishUnitedStates)
{
    const QStringList expected = {
        "08/11/2009",
        "08/11/09",
        "08/Nov/2009",
        "08/Nov/09",
        "08/November/2009",
        "08/November/09",
        "08 11 2009",
        "08, 11, 2009",
        "08/11/2009 07:04:03 am",
        "08/11/2009 07:04:03 a",
        "Sun, November, 08, 2009 07:04 am",
        "Sun, November, 08, 2009 07:04 a",
        "Sun, November, 08, 2009",
        "Sun, November, 07:04 am",
        "Sun, November, 07:04 a",
        "08-11-09",
        "8-Nov-09",
        "8-11-09 7:04 AM",
        "8-11-09 7:04:03 AM",
        "8-11-2009",
        "07:04 am",
        "7:04 am",
        "07:04:03",
        "7:04:03",
        "04:03",
        "4:03",
        "11.08.2009",
        "11.Sun.2009",
        "11/08/2009",
        "11/Sun/2009",
        "Nov 09",
        "Nov 2009",
        "November 09",
        "November 2009",
        "November, 8, 2009",
        "November, 08, 2009",
        "November. 08, 09",
        "November., 08, 09",
        "09-11-08",
        "09-Nov-08",
        "2009-11-08",
        "2009-Nov-08",
        "09/11/08",
        "09/Nov/08",
        "2009/11/08",
        "2009/Nov/08",
        "2009",
        "11",
        "Nov",
        "08",
        "Sun",
    };
    // Fixing the count at 51 keeps the 1-based pattern numbers and list rows used by later tests
    // pointing at the same patterns.
    ASSERT_EQ(DateTimePatterns().size(), 51);
    const QStringList lines = FormatDateTimeList(SundayMorning, EnUs);
    ASSERT_EQ(lines.size(), expected.size());
    // On failure, the message gives the pattern as a 1-based number with its text, the same
    // numbering as the next test's cases.
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines.at(i), expected.at(i))
            << "pattern " << i + 1 << " " << DateTimePatterns().at(i).toStdString();
}

// On 2009-03-03 14:05:09, day and month are both 3 and the hour is past noon. Month names,
// weekdays and the afternoon marker therefore show how each locale renders them. Pattern 9 writes
// "pm" the same way in every locale. Pattern 18 writes the locale's own word instead, for example
// "午後" in Japanese.
TEST(DateTimeFormats, PatternsUnderSeveralLanguages)
{
    struct Case
    {
        QLocale locale;
        int pattern; // 1-based, as the list counts
        QString line;
    };
    const Case cases[] = {
        {EnUs, 9, "03/03/2009 02:05:09 pm"},
        {EnUs, 25, "05:09"},
        {EnUs, 48, "03"},
        {EnUs, 18, "3-03-09 2:05 PM"},
        {EnUs, 23, "14:05:09"},
        {DeDe, 1, "03.03.2009"},
        {DeDe, 4, "03.Mär.09"},
        {DeDe, 6, "03.März.09"},
        {DeDe, 9, "03.03.2009 02:05:09 pm"},
        {DeDe, 13, "Di, März, 03, 2009"},
        {DeDe, 19, "3-03-09 2:05:09 PM"},
        {DeDe, 46, "2009.Mär.03"},
        {FrFr, 5, "03/mars/2009"},
        {FrFr, 13, "mar., mars, 03, 2009"},
        {FrFr, 18, "3-03-09 2:05 PM"},
        {FrFr, 23, "14:05:09"},
        {FrFr, 51, "mar."},
        {JaJp, 3, "03/3月/2009"},
        {JaJp, 9, "03/03/2009 02:05:09 pm"},
        {JaJp, 13, "火, 3月, 03, 2009"},
        {JaJp, 18, "3-03-09 2:05 午後"},
        {FiFi, 23, "14.05.09"},
        {FiFi, 19, "3-03-09 2.05.09 ip."},
        {FiFi, 41, "2009-03-03"},
    };
    for (const Case& c : cases) {
        // Converts the case's 1-based number into a list index.
        const QString pattern = DateTimePatterns().at(c.pattern - 1);
        EXPECT_EQ(FormatDateTimePattern(pattern, TuesdayAfternoon, c.locale), c.line)
            << c.locale.name().toStdString() << " pattern " << c.pattern << " " << pattern.toStdString();
    }
}

// Each case isolates one letter rule. With an am/pm marker the hour runs 1 to 12, so 0:30 becomes
// "12:30 am". The marker keeps the letter case of the pattern, so at 19:00 "Am/pM" gives "pM".
// Quoted text and letters with no meaning are copied as written.
TEST(DateTimeFormats, PatternLetters)
{
    struct Case
    {
        QString pattern;
        QDateTime moment;
        QString line;
    };
    const Case cases[] = {
        {"h:nn am/pm", at(2009, 11, 8, 0, 30, 0), "12:30 am"},
        {"h:nn am/pm", at(2009, 11, 8, 12, 0, 0), "12:00 pm"},
        {"hh:nn", at(2009, 11, 8, 0, 30, 0), "00:30"}, // no am/pm: 24 hours
        {"h:nn AM/PM", SundayMorning, "7:04 AM"},
        {"h A/P", SundayMorning, "7 A"},
        {"h Am/pM", at(2009, 11, 8, 19, 0, 0), "7 pM"},
        {"h ampm", at(2009, 11, 8, 19, 0, 0), "7 PM"},
        {"DD/MM/YYYY", SundayMorning, "08/11/2009"},
        {"hh:mm", SundayMorning, "07:04"}, // "m" after an hour counts minutes
        {"d/m/y", SundayMorning, "8/11/09"},
        {"yyy", SundayMorning, "2009"},
        {"dddd, mmmm", SundayMorning, "Sunday, November"},
        {"'dd' dd \"h:n\"", SundayMorning, "dd 08 h:n"},
        {"x-t w", SundayMorning, "x-t w"},
        {"aaa", SundayMorning, "aaa"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateTimePattern(c.pattern, c.moment, EnUs), c.line) << c.pattern.toStdString();
}

// The neutral C locale gives a space as its date separator and ":" as its time separator.
TEST(DateTimeFormats, SeparatorsComeFromTheLanguage)
{
    struct Case
    {
        QLocale locale;
        QString date;
        QString time;
    };
    const Case cases[] = {
        {EnUs, "/", ":"},         {DeDe, ".", ":"}, {FrFr, "/", ":"},
        {JaJp, "/", ":"},         {FiFi, ".", "."}, {QLocale(QLocale::Korean, QLocale::SouthKorea), ".", ":"},
        {QLocale::c(), " ", ":"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LocaleDateSeparator(c.locale), c.date) << c.locale.name().toStdString();
        EXPECT_EQ(LocaleTimeSeparator(c.locale), c.time) << c.locale.name().toStdString();
    }
}

TEST(DateTimeFormats, LanguagesAreListedOnceWithoutTheNeutralLocale)
{
    EXPECT_EQ(LanguageDisplayName(EnUs), "English (United States)");
    EXPECT_EQ(LanguageDisplayName(DeDe), "German (Germany)");
    EXPECT_EQ(LanguageDisplayName(JaJp), "Japanese (Japan)");

    // The neutral locale is dropped, and so are repeats. QLocale("de") compares equal to German
    // (Germany), so only three languages remain, in the order they first appeared.
    const QList<QLocale> languages = DateTimeLanguages({QLocale::c(), EnUs, DeDe, EnUs, QLocale("de"), JaJp});
    ASSERT_EQ(languages.size(), 3);
    EXPECT_EQ(languages.at(0), EnUs);
    EXPECT_EQ(languages.at(1), DeDe);
    EXPECT_EQ(languages.at(2), JaJp);

    // With no usable language left, the list falls back to English (United States).
    EXPECT_EQ(DateTimeLanguages({}), QList<QLocale>{EnUs});
    EXPECT_EQ(DateTimeLanguages({QLocale::c()}), QList<QLocale>{EnUs});

    // Collects 45 distinct non-neutral locales. The size check below then requires the cap to cut
    // the list to its first MaxDateTimeLanguages entries.
    QList<QLocale> many;
    QSet<QString> names;
    for (const QLocale& locale :
         QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        if (locale.language() != QLocale::C && !names.contains(locale.name())) {
            names.insert(locale.name());
            many.append(locale);
        }
        if (many.size() == 45)
            break;
    }
    ASSERT_EQ(many.size(), 45);
    const QList<QLocale> capped = DateTimeLanguages(many);
    EXPECT_EQ(capped.size(), MaxDateTimeLanguages);
    EXPECT_EQ(capped, many.mid(0, MaxDateTimeLanguages));

    // SystemDateTimeLanguages is called with the test application in place. Its result must be
    // non-empty and must never contain the neutral locale.
    TestApplication();
    const QList<QLocale> system = SystemDateTimeLanguages();
    ASSERT_FALSE(system.isEmpty());
    for (const QLocale& locale : system)
        EXPECT_NE(locale.language(), QLocale::C);
}

// The constructor creates the application before any widget is built. The temporary home keeps the
// settings apart from the real ones, and the fake dialog service collects every message so the
// last test can require there were none.
class TplInsertDateTimeTest : public ::testing::Test
{
protected:
    TplInsertDateTimeTest() { TestApplication(); }

    // Reads the text of every row of the list, top to bottom.
    static QStringList lines(const TplInsertDateTime& form)
    {
        QStringList texts;
        for (int i = 0; i < form.cbList->count(); ++i)
            texts.append(form.cbList->item(i)->text());
        return texts;
    }

    TempHome home;
    FakeDialogService dialogs;
};

TEST_F(TplInsertDateTimeTest, FillListsTheLanguagesAndRendersTheFirst)
{
    TplInsertDateTime form;
    // Taken one second early, which gives the picker's current time a second of slack.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    form.FillDateTimeList({DeDe, FrFr});
    EXPECT_EQ(form.windowTitle(), "Date and Time");
    EXPECT_EQ(form.Patterns, DateTimePatterns());
    ASSERT_EQ(form.cbLanguage->count(), 2);
    EXPECT_EQ(form.cbLanguage->itemText(0), "German (Germany)");
    EXPECT_EQ(form.cbLanguage->itemText(1), "French (France)");
    EXPECT_EQ(form.LanguageIds, QList<QLocale>({DeDe, FrFr}));
    EXPECT_EQ(form.cbLanguage->currentIndex(), 0);
    EXPECT_GE(form.dtNow->dateTime(), before);
    EXPECT_LE(form.dtNow->dateTime(), QDateTime::currentDateTime());
    EXPECT_EQ(lines(form), FormatDateTimeList(form.dtNow->dateTime(), DeDe));
}

TEST_F(TplInsertDateTimeTest, PickerAndLanguageChangesRenderEveryLineAgain)
{
    TplInsertDateTime form;
    form.FillDateTimeList({DeDe, FrFr});
    // Row 4 is pattern 5. Selecting it first shows that re-rendering clears the selection.
    form.cbList->setCurrentRow(4);
    ASSERT_EQ(form.cbList->selectedItems().size(), 1);

    form.dtNow->setDateTime(TuesdayAfternoon);
    EXPECT_EQ(lines(form), FormatDateTimeList(TuesdayAfternoon, DeDe));
    EXPECT_TRUE(form.cbList->selectedItems().isEmpty()) << "the selection is lost";

    form.cbLanguage->setCurrentIndex(1);
    EXPECT_EQ(lines(form), FormatDateTimeList(TuesdayAfternoon, FrFr));
    // Under French, row 4 renders the month name, "03/mars/2009", as in the several-languages
    // test.
    EXPECT_EQ(form.cbList->item(4)->text(), "03/mars/2009");

    // Now resets the picker to the current time. Its date cannot be in 2009, so every row must
    // change again.
    form.btnNow->Click();
    EXPECT_NE(form.dtNow->dateTime().date(), TuesdayAfternoon.date());
    EXPECT_EQ(lines(form), FormatDateTimeList(form.dtNow->dateTime(), FrFr));
}

TEST_F(TplInsertDateTimeTest, OkTakesTheSelectedLineAndIsIgnoredWithoutOne)
{
    TplInsertDateTime form;
    form.FillDateTimeList({EnUs});
    form.dtNow->setDateTime(TuesdayAfternoon);
    form.show();
    // With no row selected, OK is ignored: the result stays 0 and the form stays open.
    form.btnOK->Click();
    EXPECT_EQ(form.CloseResult, 0);
    EXPECT_TRUE(form.isVisible());

    // Row 8 is pattern 9, so the chosen text is the 12-hour line with a lowercase "pm".
    form.cbList->setCurrentRow(8);
    form.btnOK->Click();
    EXPECT_EQ(form.CloseResult, 1);
    EXPECT_EQ(form.ChosenText, "03/03/2009 02:05:09 pm");
    EXPECT_FALSE(form.isVisible());
}

// Each case chooses or dismisses the dialog in a different way. taken says whether the text came
// back, and staysOpen marks acts the dialog ignores.
TEST_F(TplInsertDateTimeTest, ShowDateTimeDialogReportsTheChoice)
{
    struct Case
    {
        const char* how;
        std::function<void(TplInsertDateTime&)> act;
        bool taken;
        bool staysOpen = false; // the act is ignored: the dialog is still there after it
    };
    // Selects row 24 before the key is sent, so Enter and F11 have a line to take.
    const auto key = [](Qt::Key k) {
        return [k](TplInsertDateTime& f) {
            f.cbList->setCurrentRow(24);
            // The key goes to the form itself when no widget has the focus.
            QTest::keyClick(f.focusWidget() ? f.focusWidget() : static_cast<QWidget*>(&f), k);
        };
    };
    const Case cases[] = {
        {"Enter", key(Qt::Key_Return), true},
        {"F11", key(Qt::Key_F11), true},
        {"double-click", [](TplInsertDateTime& f) { emit f.cbList->itemDoubleClicked(f.cbList->item(47)); },
         false, true}, // no line selected: ignored
        {"Esc", key(Qt::Key_Escape), false},
        {"Cancel", [](TplInsertDateTime& f) { f.btnCancel->Click(); }, false},
        {"close box", [](TplInsertDateTime& f) { f.close(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        QString expected;
        bool focusedList = false;
        bool stuck = false;
        bool openAfterAct = false;
        // ShowDateTimeDialog blocks until the dialog closes. This zero-delay timer therefore runs
        // inside the dialog's event loop, where the dialog is the active modal widget.
        QTimer::singleShot(0, [&] {
            auto* form = qobject_cast<TplInsertDateTime*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->parentWidget(), nullptr);
            EXPECT_EQ(form->cbList->count(), 51);
            QApplication::setActiveWindow(form);
            focusedList = form->cbList->hasFocus();
            // Only a dialog that never closes meets this.
            QTimer::singleShot(30000, form, [form, &stuck] {
                stuck = true;
                form->close();
            });
            c.act(*form);
            // Reads row 24 after the act, because that is the line Enter or F11 should have
            // returned.
            expected = form->cbList->item(24)->text();
            // Whatever the act set off has been delivered when this runs; a dialog still open
            // then is closed as the user would, with Esc.
            QTimer::singleShot(0, form, [form, &openAfterAct] {
                openAfterAct = form->isVisible();
                if (openAfterAct)
                    QTest::keyClick(form->focusWidget() ? form->focusWidget() : static_cast<QWidget*>(form),
                                    Qt::Key_Escape);
            });
        });
        // Starts with a known value, so a case that is not taken can be shown to leave the text
        // untouched.
        QString text = QStringLiteral("unchanged");
        const bool taken = ShowDateTimeDialog(text);
        EXPECT_TRUE(focusedList);
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(text, c.taken ? expected : QStringLiteral("unchanged"));
        EXPECT_FALSE(stuck);
        EXPECT_EQ(openAfterAct, c.staysOpen);
    }
    // No case in the test may raise a message through the dialog service.
    EXPECT_TRUE(dialogs.messages.isEmpty());
}
