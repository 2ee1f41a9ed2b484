/*
 * Builds a modal dialog that lists one moment rendered in every pattern from DateTimePatterns
 * under the locale picked in the language box, and hands back the line the user chooses.
 * FillDateTimeList must run before the dialog is shown: it sets the picker to now, loads Patterns
 * and LanguageIds, then calls RefreshDateTimeList. Every later change of the picker or the
 * language, and the Now and Refresh buttons, also end in RefreshDateTimeList. Changes made in code
 * run under signal blockers, so each step renders the list once. OK stores the selected line in
 * ChosenText and sets CloseResult, which ShowDateTimeDialog reads after ShowModal returns.
 */
#include "main/TcsInsertDateTime.h"

#include "main/DateTimeFormats.h"
#include "toolkit/HelpLauncher.h"
#include "toolkit/TvaButton.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QSignalBlocker>

static const QString HelpTopicName = QStringLiteral("plInsertDateTimeH");

static TvaButton* makeButton(QWidget* parent, const QString& name, const QString& caption,
                             const QString& hint, const QRect& geometry)
{
    TvaButton* button = TvaButton::Make(parent, name, caption, hint);
    button->setGeometry(geometry);
    return button;
}

TplInsertDateTime::TplInsertDateTime(QWidget* parent) : TForm(parent)
{
    SetUpDialog(QStringLiteral("plInsertDateTime"), QStringLiteral("Date and Time"), 447, 349);

    lblDateTime = new QLabel(QStringLiteral("&Date/Time:"), this);
    lblDateTime->setObjectName(QStringLiteral("lblDateTime"));
    lblDateTime->setGeometry(8, 8, 120, 18);
    dtNow = new QDateTimeEdit(this);
    dtNow->setObjectName(QStringLiteral("dtNow"));
    dtNow->setDisplayFormat(QStringLiteral("MMM/dd/yyyy dddd hh:mm:ss"));
    dtNow->setCalendarPopup(true);
    dtNow->setGeometry(8, 28, 250, 25);
    lblDateTime->setBuddy(dtNow);
    btnNow = makeButton(this, QStringLiteral("btnNow"), QStringLiteral("&Now"),
                        QStringLiteral("Take today's date and time"), QRect(264, 27, 85, 27));
    btnRefresh = makeButton(this, QStringLiteral("btnRefresh"), QStringLiteral("&Refresh"),
                            QStringLiteral("Refresh List"), QRect(354, 27, 85, 27));

    lblLanguage = new QLabel(QStringLiteral("&Language:"), this);
    lblLanguage->setObjectName(QStringLiteral("lblLanguage"));
    lblLanguage->setGeometry(8, 60, 120, 18);
    cbLanguage = new QComboBox(this);
    cbLanguage->setObjectName(QStringLiteral("cbLanguage"));
    cbLanguage->setGeometry(8, 80, 431, 25);

    cbList = new QListWidget(this);
    cbList->setObjectName(QStringLiteral("cbList"));
    cbList->setGeometry(8, 112, 431, 194);
    cbList->setSelectionMode(QAbstractItemView::SingleSelection);
    // The label names the language box, but its accelerator leads to the lines.
    lblLanguage->setBuddy(cbList);

    btnOK = makeButton(this, QStringLiteral("btnOK"), QStringLiteral("OK"),
                       QStringLiteral("Accept changes and close this dialog box"), QRect(255, 314, 90, 27));
    btnOK->SetDefault(true);
    btnCancel =
        makeButton(this, QStringLiteral("btnCancel"), QStringLiteral("Cancel"),
                   QStringLiteral("Cancel changes and close this dialog box"), QRect(349, 314, 90, 27));

    // Any edit of the picker by the user re-renders the list; changes made in code are blocked
    // instead and followed by one explicit refresh.
    connect(dtNow, &QDateTimeEdit::dateTimeChanged, this, &TplInsertDateTime::btnRefreshClick);
    connect(btnNow, &QAbstractButton::clicked, this, &TplInsertDateTime::btnNowClick);
    connect(btnRefresh, &QAbstractButton::clicked, this, &TplInsertDateTime::btnRefreshClick);
    connect(cbLanguage, &QComboBox::currentIndexChanged, this, &TplInsertDateTime::cbLanguageChange);
    // A double-click accepts through the same handler as OK, so it too only acts on a selected
    // line.
    connect(cbList, &QListWidget::itemDoubleClicked, this, &TplInsertDateTime::btnOKClick);
    connect(btnOK, &QAbstractButton::clicked, this, &TplInsertDateTime::btnOKClick);
    connect(btnCancel, &QAbstractButton::clicked, this, &TplInsertDateTime::btnCancelClick);

    // For example, an available area of 1920 by 1040 at the origin and a 400 by 300 dialog give
    // centres (959, 519) and (199, 149), so the dialog moves to (760, 370); with no known screen
    // the position is left alone.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void TplInsertDateTime::FillDateTimeList()
{
    FillDateTimeList(SystemDateTimeLanguages());
}

void TplInsertDateTime::FillDateTimeList(const QList<QLocale>& languages)
{
    {
        // Blocking both senders keeps dateTimeChanged and currentIndexChanged from running a
        // refresh for each step against Patterns and LanguageIds that are only half rebuilt; the
        // scope ends before the single refresh below.
        const QSignalBlocker pickerQuiet(dtNow);
        const QSignalBlocker languageQuiet(cbLanguage);
        dtNow->setDateTime(QDateTime::currentDateTime());
        Patterns = DateTimePatterns();
        cbLanguage->clear();
        LanguageIds.clear();
        // LanguageIds grows in step with the combo items, so an item's index finds its locale;
        // languages past MaxDateTimeLanguages are dropped from the end.
        for (const QLocale& language : languages.mid(0, MaxDateTimeLanguages)) {
            cbLanguage->addItem(LanguageDisplayName(language));
            LanguageIds.append(language);
        }
        // With no languages the index stays -1, and RefreshDateTimeList falls back to the system
        // locale.
        cbLanguage->setCurrentIndex(cbLanguage->count() > 0 ? 0 : -1);
    }
    RefreshDateTimeList();
}

void TplInsertDateTime::RefreshDateTimeList()
{
    // The first item is reselected under a blocker so that this method is not re-entered through
    // cbLanguageChange.
    if (cbLanguage->currentIndex() < 0 && cbLanguage->count() > 0) {
        const QSignalBlocker languageQuiet(cbLanguage);
        cbLanguage->setCurrentIndex(0);
    }
    const int index = cbLanguage->currentIndex();
    // The bounds check covers an empty combo and any item that has no matching entry in
    // LanguageIds.
    const QLocale locale =
        index >= 0 && index < LanguageIds.size() ? LanguageIds.at(index) : QLocale::system();
    const QDateTime moment = dtNow->dateTime();
    // Clearing also drops the selection, so OK does nothing until a line is picked again.
    cbList->clear();
    for (const QString& pattern : Patterns)
        cbList->addItem(FormatDateTimePattern(pattern, moment, locale));
}

void TplInsertDateTime::showEvent(QShowEvent* event)
{
    TForm::showEvent(event);
    // Focus goes to the lines after the base handling, so the arrow keys and Enter act on them at
    // once.
    FormShow();
}

void TplInsertDateTime::FormShow()
{
    cbList->setFocus();
}

void TplInsertDateTime::btnOKClick()
{
    const QList<QListWidgetItem*> selected = cbList->selectedItems();
    if (selected.isEmpty())
        return;
    // SingleSelection leaves at most one selected item, so the first one is the choice.
    ChosenText = selected.constFirst()->text();
    CloseResult = CloseOk;
    SetModalResult(mrOk);
}

void TplInsertDateTime::btnCancelClick()
{
    CloseResult = CloseCancel;
    SetModalResult(mrCancel);
}

void TplInsertDateTime::btnNowClick()
{
    {
        const QSignalBlocker pickerQuiet(dtNow);
        dtNow->setDateTime(QDateTime::currentDateTime());
    }
    RefreshDateTimeList();
}

void TplInsertDateTime::btnRefreshClick()
{
    RefreshDateTimeList();
}

void TplInsertDateTime::cbLanguageChange()
{
    RefreshDateTimeList();
}

bool TplInsertDateTime::FormKeyUp(QKeyEvent* event)
{
    // Returns true for the keys it acts on and false for every other key. Return, Enter and F11 go
    // through OK, so they too need a selected line.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F11:
        btnOK->Click();
        return true;
    case Qt::Key_Escape:
        btnCancel->Click();
        return true;
    case Qt::Key_F1:
        ShowHelpTopic(HelpTopicName);
        return true;
    default:
        return false;
    }
}

bool ShowDateTimeDialog(QString& text)
{
    // The dialog has no owner window.
    TplInsertDateTime form;
    form.FillDateTimeList();
    form.ShowModal();
    // Closing the window without either button leaves CloseNone, which also counts as no choice.
    if (form.CloseResult != TplInsertDateTime::CloseOk)
        return false;
    text = form.ChosenText;
    return true;
}
