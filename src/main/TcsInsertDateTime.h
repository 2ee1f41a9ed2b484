// The "Date and Time" dialog of the entry editor's time stamp: one moment rendered in the fixed
// patterns under the conventions of a language the user picks; the chosen line goes into a note.
// The patterns and the formatter are in DateTimeFormats; the dialog shows their lines.
#pragma once

#include "toolkit/TForm.h"

#include <QList>
#include <QLocale>
#include <QStringList>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QListWidget;
class TvaButton;

class TplInsertDateTime : public TForm
{
    Q_OBJECT

public:
    // How the dialog was left.
    enum CloseResultCode
    {
        CloseNone = 0,
        CloseOk = 1,
        CloseCancel = 2,
    };

    explicit TplInsertDateTime(QWidget* parent = nullptr);

    // The picker at now, the patterns, the languages of this system (or the ones given), the first
    // language selected, and the list filled.
    void FillDateTimeList();
    void FillDateTimeList(const QList<QLocale>& languages);
    // Renders every pattern for the picker's moment under the selected language.
    void RefreshDateTimeList();

    int CloseResult = CloseNone;
    QString ChosenText;
    QStringList Patterns;
    // One locale per item of cbLanguage, in item order.
    QList<QLocale> LanguageIds;

    QLabel* lblDateTime = nullptr;
    QDateTimeEdit* dtNow = nullptr;
    TvaButton* btnNow = nullptr;
    TvaButton* btnRefresh = nullptr;
    QLabel* lblLanguage = nullptr;
    QComboBox* cbLanguage = nullptr;
    QListWidget* cbList = nullptr;
    TvaButton* btnOK = nullptr;
    TvaButton* btnCancel = nullptr;

public slots:
    void FormShow();
    // Takes the selected line and closes; ignored while no line is selected.
    void btnOKClick();
    void btnCancelClick();
    void btnNowClick();
    void btnRefreshClick();
    void cbLanguageChange();

protected:
    bool FormKeyUp(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

// Runs the dialog modally; true with text set to the chosen line when the user took one, false
// with text left as it was otherwise.
bool ShowDateTimeDialog(QString& text);
