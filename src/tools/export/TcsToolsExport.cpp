/*
 * Drives the Export dialog's three pages through EntryExport. The CSV and Text pages build the
 * file's bytes from the session's store and write them, asking before a file is replaced. The
 * Favorites page lists the entries not yet a shortcut in the chosen folder, lets the user mark
 * rows and writes shortcuts for the marked ones. m_shortcutURLs gathers the addresses found in
 * scanned folders, and m_rows holds the rows whose status is the mark shown in the grid. Every
 * mark change therefore goes through EntryExport and then ShowMarks. ShowExport fixes the order:
 * read settings, scan the folder, fill the grid, run the dialog, then save settings.
 */
#include "tools/export/TcsToolsExport.h"

#include "app/Session.h"
#include "platform/SpecialFolders.h"
#include "store/Settings.h"
#include "store/StoreError.h"
#include "toolkit/DialogService.h"
#include "toolkit/TvaButton.h"
#include "tools/MruList.h"
#include "tools/ToolControls.h"
#include "tools/ToolSettings.h"
#include "tools/ToolWidgets.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

namespace {

const QString HelpTopicName = QStringLiteral("admin-tab-export");
const QString Section = QStringLiteral("Export");

// Every message passes through MessageLine before ShowInfo shows it.
void info(const QString& text)
{
    ShowInfo(QString(), MessageLine(text), QString());
}

} // namespace

TcsToolsExport::TcsToolsExport(Session& session)
    : ToolDialog(QStringLiteral("csToolsExport"), QStringLiteral("Export"), 420, 440, HelpTopicName),
      m_session(session)
{
    main = new QTabWidget(this);
    main->setObjectName(QStringLiteral("main"));
    main->setGeometry(8, 8, 404, 362);
    tsCSV = MakePage(main, QStringLiteral("tsCSV"), QStringLiteral("    To CSV    "));
    tsToText = MakePage(main, QStringLiteral("tsToText"), QStringLiteral("    To Text    "));
    tsToFav = MakePage(main, QStringLiteral("tsToFav"), QStringLiteral("   To Internet Favorites   "));

    lblCSV = MakeLabel(tsCSV, QStringLiteral("lblCSV"), QStringLiteral("CSV Export"), QRect(16, 16, 200, 18));
    btnExportCSV = MakeButton(tsCSV, QStringLiteral("btnExportCSV"), QStringLiteral("Export"),
                              QStringLiteral("Export the entries to a CSV file"), QRect(16, 44, 90, 27));
    lblText =
        MakeLabel(tsToText, QStringLiteral("lblText"), QStringLiteral("Text Export"), QRect(16, 16, 200, 18));
    btnExportText = MakeButton(tsToText, QStringLiteral("btnExportText"), QStringLiteral("Export"),
                               QStringLiteral("Export the entries to a text file"), QRect(16, 44, 90, 27));

    lblDir = MakeLabel(tsToFav, QStringLiteral("lblDir"), QStringLiteral("Export Directory:"),
                       QRect(8, 8, 200, 18));
    edtIE = MakeMruBox(tsToFav, QStringLiteral("edtIE"), QRect(8, 28, 352, 23));
    lblDir->setBuddy(edtIE);
    edtIEAltButton = MakeAltButton(tsToFav, QStringLiteral("edtIEAltButton"), QRect(362, 28, 26, 23));
    grExport = MakeMarkGrid(tsToFav, QStringLiteral("grExport"), 3, 290, 65, QRect(8, 58, 380, 230));
    btnSelectAll = MakeButton(tsToFav, QStringLiteral("btnSelectAll"), QStringLiteral("Select All"),
                              QStringLiteral("Mark every row for export"), QRect(8, 296, 90, 27));
    btnDeselectAll = MakeButton(tsToFav, QStringLiteral("btnDeselectAll"), QStringLiteral("Deselect All"),
                                QStringLiteral("Clear every mark"), QRect(102, 296, 90, 27));
    btnInvert = MakeButton(tsToFav, QStringLiteral("btnInvert"), QStringLiteral("Invert"),
                           QStringLiteral("Turn every mark over"), QRect(196, 296, 90, 27));
    btnExport = MakeButton(tsToFav, QStringLiteral("btnExport"), QStringLiteral("Export"),
                           QStringLiteral("Write a shortcut for every marked row"), QRect(298, 296, 90, 27));

    progress = MakeProgress(this, QRect(8, 376, 404, 20));
    AddHelpButtons(QRect(8, 404, 27, 27), QRect(40, 404, 27, 27));
    btnCancel = MakeButton(this, QStringLiteral("btnCancel"), QStringLiteral("Close"),
                           QStringLiteral("Close this dialog box"), QRect(322, 404, 90, 27));

    connect(grExport, &QTableWidget::cellClicked, this, &TcsToolsExport::grExportCellClick);
    connect(btnSelectAll, &QAbstractButton::clicked, this, &TcsToolsExport::btnSelectAllClick);
    connect(btnDeselectAll, &QAbstractButton::clicked, this, &TcsToolsExport::btnDeselectAllClick);
    connect(btnInvert, &QAbstractButton::clicked, this, &TcsToolsExport::btnInvertClick);
    connect(btnExport, &QAbstractButton::clicked, this, &TcsToolsExport::btnExportClick);
    connect(btnExportCSV, &QAbstractButton::clicked, this, &TcsToolsExport::btnExportCSVClick);
    connect(btnExportText, &QAbstractButton::clicked, this, &TcsToolsExport::btnExportTextClick);
    connect(edtIEAltButton, &QAbstractButton::clicked, this, &TcsToolsExport::edtIEAltButtonClick);
    connect(btnCancel, &QAbstractButton::clicked, this, &TcsToolsExport::btnCancelClick);

    // These defaults open real dialogs, and the folder picker starts at the folder box's current
    // text.
    ChooseSaveFile = [this](const QString& filter, const QString& suffix) {
        return RunSaveDialog(filter, suffix);
    };
    ChooseFolder = [this] {
        return QFileDialog::getExistingDirectory(this, QStringLiteral("Select Directory"),
                                                 edtIE->currentText());
    };
    FormCreate();
}

void TcsToolsExport::FormCreate()
{
    main->setCurrentIndex(0);
    // The grid has no rows until PrepareGrid fills it.
    ShowGridRows(grExport, {});
}

void TcsToolsExport::LoadINI(const QString& iniPath)
{
    const ToolSettings ini(iniPath, Section);
    // A missing key gives an empty text, which ShowExport replaces with the Favorites folder.
    edtIE->setEditText(ini.ReadString(QStringLiteral("IEFILE"), QString()));
    MruList::SetItems(edtIE, ini.ReadList(QStringLiteral("iniIECount"), QStringLiteral("IEFILE")));
}

bool TcsToolsExport::SaveINI(const QString& iniPath) const
{
    const ToolSettings ini(iniPath, Section);
    // Both writes are made even when the first one fails; the result is false if either failed.
    const bool written = ini.WriteString(QStringLiteral("IEFILE"), edtIE->currentText());
    return ini.WriteList(QStringLiteral("iniIECount"), QStringLiteral("IEFILE"), MruList::Items(edtIE)) &&
           written;
}

void TcsToolsExport::PrepareURL(const QString& Folder)
{
    EntryExport::PrepareURL(Folder, m_shortcutURLs);
}

void TcsToolsExport::PrepareGrid()
{
    try {
        // A store error gives an empty row list and a message, so the exception never leaves the
        // dialog.
        m_rows = EntryExport::PrepareGrid(m_session.Store(), m_shortcutURLs);
    } catch (const StoreError& error) {
        m_rows.clear();
        info(error.message());
    }
    QVector<QStringList> cells;
    cells.reserve(m_rows.size());
    for (const ExportRow& row : m_rows)
        cells.append({row.name, row.status, row.website});
    // An empty data file gives a grid without rows.
    ShowGridRows(grExport, cells);
    if (m_rows.isEmpty())
        grExport->setRowCount(0);
}

void TcsToolsExport::ShowMarks()
{
    QStringList marks;
    marks.reserve(m_rows.size());
    for (const ExportRow& row : m_rows)
        marks.append(row.status);
    ShowGridMarks(grExport, marks);
}

void TcsToolsExport::grExportCellClick(int row, int column)
{
    // Only a click in the mark column, column 1, toggles a row; for example, a click on a name
    // does nothing.
    if (column != 1)
        return;
    EntryExport::ToggleRow(m_rows, row);
    ShowMarks();
}

void TcsToolsExport::btnSelectAllClick()
{
    EntryExport::SelectAll(m_rows);
    ShowMarks();
}

void TcsToolsExport::btnDeselectAllClick()
{
    EntryExport::DeselectAll(m_rows);
    ShowMarks();
}

void TcsToolsExport::btnInvertClick()
{
    EntryExport::InvertSelection(m_rows);
    ShowMarks();
}

void TcsToolsExport::btnExportClick()
{
    // The maximum is at least 1, so an empty list still gives a bar that can be shown full.
    progress->setRange(0, std::max(int(m_rows.size()), 1));
    progress->setValue(0);
    const ShortcutExportResult result =
        EntryExport::ExportShortcuts(edtIE->currentText(), m_rows, GetFavoritesPath());
    // On failure, the bar shows the count of shortcuts written before failedRow; on success, it is
    // full.
    progress->setValue(result.failedRow < 0 ? progress->maximum() : result.written);
    ShowMarks();
    info(result.message);
    // Only an export that fully succeeds puts the folder into the box's recent list.
    if (result.failedRow >= 0)
        return;
    AddToMruBox(edtIE, edtIE->currentText(), true);
}

void TcsToolsExport::ExportFile(ExportFormat format, const QString& filter, const QString& defaultSuffix)
{
    progress->setValue(0);
    const QString path = ChooseSaveFile(filter, defaultSuffix);
    // An empty path means the user cancelled, and nothing is built.
    if (path.isEmpty())
        return;
    QByteArray bytes;
    {
        // The braces end the busy cursor once the bytes are built, before any question or message
        // appears.
        BusyCursor busy;
        try {
            bytes = EntryExport::ExportBytes(m_session.Store(), format);
        } catch (const StoreError& error) {
            info(error.message());
            return;
        }
    }
    // The first write never replaces a file. Exists asks the user, and only a yes writes again
    // with replacing allowed; a no leaves the file as it was and shows no message.
    WriteResult result = EntryExport::WriteExportFile(path, bytes, false);
    if (result.outcome == WriteOutcome::Exists) {
        if (AskYesNo(QString(), MessageLine(result.message), QString()) != 1)
            return;
        result = EntryExport::WriteExportFile(path, bytes, true);
    }
    // The bar is filled only on Written, but the outcome's message is shown in every case.
    if (result.outcome == WriteOutcome::Written)
        progress->setValue(progress->maximum());
    info(result.message);
}

void TcsToolsExport::btnExportCSVClick()
{
    ExportFile(ExportFormat::Csv, QStringLiteral("CSV Files (*.csv)"), QStringLiteral("csv"));
}

void TcsToolsExport::btnExportTextClick()
{
    ExportFile(ExportFormat::Text, QStringLiteral("Text Files (*.txt)"), QStringLiteral("txt"));
}

QString TcsToolsExport::RunSaveDialog(const QString& filter, const QString& defaultSuffix)
{
    QFileDialog dialog(this, QString(), QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Replacing a file is asked once the lines are ready.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDefaultSuffix(defaultSuffix);
    // A cancelled dialog and an empty selection both give an empty path, which ExportFile takes as
    // a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

void TcsToolsExport::edtIEAltButtonClick()
{
    const QString folder = ChooseFolder();
    if (folder.isEmpty())
        return;
    // The trailing slash is added before the scan, and the grid is then rebuilt against every
    // address found so far, this folder's included.
    edtIE->setEditText(AddTrailingSlash(folder));
    PrepareURL(edtIE->currentText());
    PrepareGrid();
}

void TcsToolsExport::btnCancelClick()
{
    close();
}

void ShowExport(Session& session, const QString& iniPath)
{
    TcsToolsExport form(session);
    form.LoadINI(iniPath);
    // When no folder was saved, the Favorites folder with a trailing slash is used.
    if (form.edtIE->currentText().isEmpty())
        form.edtIE->setEditText(AddTrailingSlash(GetFavoritesPath()));
    form.PrepareURL(form.edtIE->currentText());
    form.PrepareGrid();
    form.ShowModal();
    // The settings are written however the dialog was closed, and the result is not checked.
    form.SaveINI(iniPath);
}
