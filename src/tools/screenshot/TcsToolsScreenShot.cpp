/*
 * Builds the Web Capture dialog and ties it to a ScreenShotCapture. The constructor lays out and
 * connects the controls, then FormCreate adds the fifteen answer rows and the four formats.
 * ReadSettings and WriteSettings move the file list, format, time-out and answers to and from
 * ScreenShotSettings. btnMakeScreenShotClick gathers a ScreenShotChoice and calls MakeScreenShot,
 * which returns only when the capture has ended. Meanwhile runningChanged drives SetBusy, and
 * m_closeAfterCapture carries a close asked for during the capture until MakeScreenShot returns.
 */
#include "tools/screenshot/TcsToolsScreenShot.h"

#include "toolkit/TvaButton.h"
#include "tools/MruList.h"
#include "tools/ToolControls.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>

namespace {

const QString HelpTopicName = QStringLiteral("admin-tab");
// Upper bounds for the spin boxes: a page side of up to 10000 pixels and a time-out of up to 86400
// seconds, one day.
constexpr int MaxPageSide = 10000;
constexpr int MaxTimeOut = 86400;

QSpinBox* makeSpin(QWidget* parent, const QString& name, int maximum, int value, const QRect& geometry)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    // The name picks the minimum, so only the time-out may be 0; width and height start at 1.
    spin->setRange(name == QLatin1String("edtTimeOut") ? 0 : 1, maximum);
    spin->setValue(value);
    spin->setGeometry(geometry);
    return spin;
}

// AnswerNone, and any value other than Yes or No, shows as a half-checked box.
Qt::CheckState checkStateOf(int answer)
{
    switch (answer) {
    case AnswerYes:
        return Qt::Checked;
    case AnswerNo:
        return Qt::Unchecked;
    default:
        return Qt::PartiallyChecked;
    }
}

// This is the reverse of checkStateOf, so a state round-trips: PartiallyChecked reads back as
// AnswerNone.
int answerOf(Qt::CheckState state)
{
    switch (state) {
    case Qt::Checked:
        return AnswerYes;
    case Qt::Unchecked:
        return AnswerNo;
    default:
        return AnswerNone;
    }
}

// The second column's text; an unset answer leaves it blank.
QString answerText(int answer)
{
    switch (answer) {
    case AnswerYes:
        return QStringLiteral("Yes");
    case AnswerNo:
        return QStringLiteral("No");
    default:
        return QString();
    }
}

} // namespace

TcsToolsScreenShot::TcsToolsScreenShot(CaptureBrowserFactory browserFactory)
    : ToolDialog(QStringLiteral("csToolsScreenShot"), QStringLiteral("Web Capture"), 480, 440, HelpTopicName),
      m_capture(std::move(browserFactory))
{
    lblURL = MakeLabel(this, QStringLiteral("lblURL"), QStringLiteral("URL:"), QRect(8, 10, 80, 18));
    edtURL = new QLineEdit(this);
    edtURL->setObjectName(QStringLiteral("edtURL"));
    edtURL->setGeometry(90, 8, 382, 23);
    lblURL->setBuddy(edtURL);

    lblFileName =
        MakeLabel(this, QStringLiteral("lblFileName"), QStringLiteral("Filename:"), QRect(8, 42, 80, 18));
    edtFileName = new QComboBox(this);
    edtFileName->setObjectName(QStringLiteral("edtFileName"));
    edtFileName->setEditable(true);
    // The list changes only by the tool's own rules, not by Enter in the box.
    edtFileName->setInsertPolicy(QComboBox::NoInsert);
    edtFileName->setGeometry(90, 40, 272, 23);
    lblFileName->setBuddy(edtFileName);
    edtFileNameAltButton = new QToolButton(this);
    edtFileNameAltButton->setObjectName(QStringLiteral("edtFileNameAltButton"));
    edtFileNameAltButton->setText(QStringLiteral("..."));
    edtFileNameAltButton->setGeometry(364, 40, 30, 23);
    edtFormat = new QComboBox(this);
    edtFormat->setObjectName(QStringLiteral("edtFormat"));
    edtFormat->setGeometry(398, 40, 74, 23);

    lblWidth = MakeLabel(this, QStringLiteral("lblWidth"), QStringLiteral("Width:"), QRect(8, 74, 80, 18));
    edtWidth = makeSpin(this, QStringLiteral("edtWidth"), MaxPageSide, 800, QRect(90, 72, 70, 23));
    lblWidth->setBuddy(edtWidth);
    lblHeight =
        MakeLabel(this, QStringLiteral("lblHeight"), QStringLiteral("Height:"), QRect(172, 74, 50, 18));
    edtHeight = makeSpin(this, QStringLiteral("edtHeight"), MaxPageSide, 600, QRect(224, 72, 70, 23));
    lblHeight->setBuddy(edtHeight);
    edtTimeOut = makeSpin(this, QStringLiteral("edtTimeOut"), MaxTimeOut, 10, QRect(416, 72, 56, 23));
    lblTimeOut = MakeLabel(this, QStringLiteral("lblTimeOut"), QStringLiteral("Time Out Seconds"), QRect());
    // The caption ends just before its box, as wide as the font makes it.
    const int timeOutWidth = lblTimeOut->sizeHint().width();
    // For a caption 100 pixels wide, the label starts at 416 - 4 - 100 = 312.
    lblTimeOut->setGeometry(edtTimeOut->x() - 4 - timeOutWidth, 74, timeOutWidth, 18);
    lblTimeOut->setBuddy(edtTimeOut);

    ask = new AnswerList(this);
    ask->setObjectName(QStringLiteral("ask"));
    ask->setColumnCount(2);
    ask->setHeaderHidden(true);
    ask->setRootIsDecorated(false);
    ask->setGeometry(8, 104, 464, 290);
    // The first column takes 340 of the list's 464 pixels, and the second column shows Yes or No.
    ask->header()->resizeSection(0, 340);

    btnDefault = MakeButton(this, QStringLiteral("btnDefault"), QStringLiteral("Default"),
                            QStringLiteral("Answer Yes to every question"), QRect(8, 404, 90, 27));
    btnMakeScreenShot =
        MakeButton(this, QStringLiteral("btnMakeScreenShot"), QStringLiteral("&Make Screenshot"),
                   QStringLiteral("Capture the page to the file"), QRect(238, 404, 136, 27));
    // Cancel has the same geometry as Make Screenshot and starts hidden; SetBusy shows one of the
    // two.
    btnCancel = MakeButton(this, QStringLiteral("btnCancel"), QStringLiteral("Cancel"),
                           QStringLiteral("End the capture"), QRect(238, 404, 136, 27));
    btnCancel->hide();
    AddCloseButton(QRect(382, 404, 90, 27));

    // btnCancel is not in the tab order; SetBusy gives it focus instead.
    setTabOrder(edtURL, edtFileName);
    setTabOrder(edtFileName, edtFileNameAltButton);
    setTabOrder(edtFileNameAltButton, edtFormat);
    setTabOrder(edtFormat, edtWidth);
    setTabOrder(edtWidth, edtHeight);
    setTabOrder(edtHeight, edtTimeOut);
    setTabOrder(edtTimeOut, ask);
    setTabOrder(ask, btnDefault);
    setTabOrder(btnDefault, btnMakeScreenShot);
    setTabOrder(btnMakeScreenShot, btnClose);

    // The hints follow the texts, so a long address or path can be read whole.
    connect(edtURL, &QLineEdit::textChanged, edtURL, &QWidget::setToolTip);
    connect(edtFileName, &QComboBox::editTextChanged, edtFileName, &QWidget::setToolTip);
    // Only a change in column 0 rewrites column 1. Setting column 1's text raises itemChanged
    // again with column 1, which this test ignores, so the handler does not loop.
    connect(ask, &QTreeWidget::itemChanged, this, [](QTreeWidgetItem* item, int column) {
        if (column == 0)
            item->setText(1, answerText(answerOf(item->checkState(0))));
    });
    connect(edtFormat, &QComboBox::currentIndexChanged, this, &TcsToolsScreenShot::edtFormatChange);
    connect(btnDefault, &QAbstractButton::clicked, this, &TcsToolsScreenShot::btnDefaultClick);
    connect(edtFileNameAltButton, &QAbstractButton::clicked, this,
            &TcsToolsScreenShot::edtFileNameAltButtonClick);
    connect(btnMakeScreenShot, &QAbstractButton::clicked, this, &TcsToolsScreenShot::btnMakeScreenShotClick);
    connect(btnCancel, &QAbstractButton::clicked, this, &TcsToolsScreenShot::btnCancelClick);
    // The busy state follows the capture's own signal rather than the button click, so it also
    // ends when the capture ends by itself.
    connect(&m_capture, &ScreenShotCapture::runningChanged, this, &TcsToolsScreenShot::SetBusy);

    // The default chooser is the real file dialog; tests assign ChooseFileName after construction.
    ChooseFileName = [this] { return RunFileDialog(); };
    FormCreate();
}

void TcsToolsScreenShot::FormCreate()
{
    // The questions come first: choosing a format sets whether the greyscale question can be answered.
    for (const ScreenShotAskItem& item : ScreenShotAskItems) {
        auto* row = new QTreeWidgetItem(ask, {QString::fromLatin1(item.caption)});
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // Rows start unset; ReadSettings or the Default button gives them answers.
        row->setCheckState(0, checkStateOf(AnswerNone));
        // Rows are added in ScreenShotAskItems order, so a row's index is its answer index.
        const QString without = ScreenShotQuestionWithoutEffect(ask->indexOfTopLevelItem(row));
        if (!without.isEmpty())
            AnswerList::SetRowEnabled(row, false, without);
    }
    ask->setCurrentItem(ask->topLevelItem(0));
    // Adding the first item to the empty box makes it current and emits currentIndexChanged. The
    // explicit call after the loop makes sure the greyscale row matches index 0 either way.
    for (const ScreenShotFormat& format : ScreenShotFormats())
        edtFormat->addItem(format.text);
    edtFormatChange();
}

ScreenShotAnswers TcsToolsScreenShot::Answers() const
{
    ScreenShotAnswers answers{};
    for (int i = 0; i < ScreenShotAskCount; ++i)
        answers[i] = answerOf(ask->topLevelItem(i)->checkState(0));
    return answers;
}

void TcsToolsScreenShot::SetAnswers(const ScreenShotAnswers& answers)
{
    for (int i = 0; i < ScreenShotAskCount; ++i)
        ask->topLevelItem(i)->setCheckState(0, checkStateOf(answers[i]));
}

void TcsToolsScreenShot::ReadSettings(const QString& iniPath)
{
    const ScreenShotSettings settings = ScreenShotSettings::Read(iniPath);
    MruList::SetItems(edtFileName, settings.FileNames);
    // A stored index outside the box's items falls back to 0, which is JPG.
    const int index =
        settings.FormatIndex >= 0 && settings.FormatIndex < edtFormat->count() ? settings.FormatIndex : 0;
    {
        // Selecting the item runs the format change once, also when it is already selected.
        const QSignalBlocker quiet(edtFormat);
        edtFormat->setCurrentIndex(index);
    }
    edtFormatChange();
    // The spin box clamps a stored time-out outside 0 to 86400.
    edtTimeOut->setValue(settings.TimeOut);
    SetAnswers(settings.Answers);
}

bool TcsToolsScreenShot::WriteSettings(const QString& iniPath) const
{
    ScreenShotSettings settings;
    settings.FileNames = MruList::Items(edtFileName);
    settings.FormatIndex = edtFormat->currentIndex();
    settings.TimeOut = edtTimeOut->value();
    settings.Answers = Answers();
    return settings.Write(iniPath);
}

void TcsToolsScreenShot::edtFormatChange()
{
    // m_formatIndex follows the box, so Format() and the choice sent to the capture use the format
    // shown.
    m_formatIndex = edtFormat->currentIndex();
    // Only a JPG picture is made grey: for the other formats the question is shown but cannot be
    // answered, and its stored answer stays as it was.
    const bool jpeg = Format().code == ImageType::Jpeg;
    AnswerList::SetRowEnabled(ask->topLevelItem(AskGreyscale), jpeg,
                              QStringLiteral("Greyscale applies to JPG pictures only"));
    const QString name = edtFileName->currentText();
    // A blank name is left as it is; otherwise choosing BMP turns "shot.jpg" into "shot.bmp".
    if (!name.trimmed().isEmpty())
        edtFileName->setEditText(SwapImageExtension(name, Format().text));
}

void TcsToolsScreenShot::btnDefaultClick()
{
    // Every one of the fifteen answers becomes Yes, including greyscale and the overwrite prompt.
    ScreenShotAnswers answers;
    answers.fill(AnswerYes);
    SetAnswers(answers);
}

QString TcsToolsScreenShot::RunFileDialog()
{
    // The filter and default suffix follow the format chosen last, so a typed "shot" is saved as
    // "shot.png" when PNG is chosen.
    QFileDialog dlgOpen(this, QString(), QString(), Format().filter);
    dlgOpen.setObjectName(QStringLiteral("dlgOpen"));
    dlgOpen.setAcceptMode(QFileDialog::AcceptSave);
    // Whether an existing file is replaced is asked when the capture is made.
    dlgOpen.setOption(QFileDialog::DontConfirmOverwrite);
    dlgOpen.setDefaultSuffix(Format().extension.toLower());
    // Cancelling, or accepting with no file, gives an empty name, which edtFileNameAltButtonClick
    // takes as no choice.
    if (dlgOpen.exec() != QDialog::Accepted || dlgOpen.selectedFiles().isEmpty())
        return QString();
    return dlgOpen.selectedFiles().constFirst();
}

void TcsToolsScreenShot::edtFileNameAltButtonClick()
{
    const QString name = ChooseFileName();
    if (name.isEmpty())
        return;
    // SetItems rebuilds the box's items, so the chosen name is put into the edit text after the
    // list is reset.
    QStringList items = MruList::Items(edtFileName);
    MruList::Add(items, name);
    MruList::SetItems(edtFileName, items);
    edtFileName->setEditText(name);
}

void TcsToolsScreenShot::btnMakeScreenShotClick()
{
    // MakeScreenShot keeps events flowing until the capture ends, so a click can arrive during a
    // capture; such a click is ignored.
    if (m_capture.Running())
        return;
    ScreenShotChoice choice;
    choice.url = edtURL->text();
    choice.fileName = edtFileName->currentText();
    // The format comes from m_formatIndex rather than from the box; edtFormatChange keeps the two
    // equal.
    choice.formatIndex = m_formatIndex;
    choice.width = edtWidth->value();
    choice.height = edtHeight->value();
    choice.timeOut = edtTimeOut->value();
    choice.answers = Answers();
    // The list goes out as a copy and comes back with the file name added on success. It is put
    // back into the box whatever the outcome.
    QStringList fileNames = MruList::Items(edtFileName);
    m_capture.MakeScreenShot(choice, fileNames);
    MruList::SetItems(edtFileName, fileNames);
    // A close asked for during the capture (FormCloseQuery) is carried out here, now that
    // MakeScreenShot has returned.
    if (m_closeAfterCapture) {
        m_closeAfterCapture = false;
        close();
        return;
    }
    show();
    raise();
    activateWindow();
}

void TcsToolsScreenShot::btnCancelClick()
{
    m_capture.Cancel();
}

void TcsToolsScreenShot::SetBusy(bool busy)
{
    // btnCancel is left out of this list, so it stays the one usable control while a capture runs.
    for (QWidget* control :
         std::initializer_list<QWidget*>{edtURL, edtFileName, edtFileNameAltButton, edtFormat, edtWidth,
                                         edtHeight, edtTimeOut, ask, btnDefault, btnMakeScreenShot, btnClose})
        control->setEnabled(!busy);
    btnMakeScreenShot->setVisible(!busy);
    btnCancel->setVisible(busy);
    if (busy) {
        btnCancel->setFocus();
        // Override cursors stack, so each busy true needs exactly one later false to restore the
        // cursor.
        QApplication::setOverrideCursor(Qt::BusyCursor);
    } else {
        QApplication::restoreOverrideCursor();
        btnMakeScreenShot->setFocus();
    }
}

bool TcsToolsScreenShot::ToolKeyUp(QKeyEvent* event)
{
    // Ctrl+W closes the dialog just as the close box would.
    if (event->key() == Qt::Key_W && (event->modifiers() & Qt::ControlModifier)) {
        close();
        return true;
    }
    return false;
}

bool TcsToolsScreenShot::FormCloseQuery()
{
    if (!m_capture.Running())
        return true;
    // The close is refused for now. The capture is cancelled, and btnMakeScreenShotClick closes
    // the dialog once MakeScreenShot returns.
    m_closeAfterCapture = true;
    m_capture.Cancel();
    return false;
}

void TcsToolsScreenShot::showEvent(QShowEvent* event)
{
    ToolDialog::showEvent(event);
    // Focus goes to the address box each time the dialog is shown.
    edtURL->setFocus();
}

void ShowScreenShot(const QString& URL, const QString& iniPath, CaptureBrowserFactory browserFactory)
{
    TcsToolsScreenShot form(std::move(browserFactory));
    // The address is set before ReadSettings, since the settings hold no address.
    form.edtURL->setText(URL);
    form.ReadSettings(iniPath);
    form.ShowModal();
    // The form lives on the stack, so its settings are written after ShowModal returns and before
    // it is freed.
    form.WriteSettings(iniPath);
}
