/*
 * Builds a tabbed import dialog with one page per ImportSource, each page's source box, grid and
 * rows kept in m_pages at the index of its enum value. A Read button fills its page's rows: a
 * bookmark-file reader, or LoadDataToGrid for the IE folder. Rows whose address the session's
 * store already has are then marked, and the grid is redrawn. Select, deselect, invert and
 * status-cell clicks change only row statuses and redraw the mark column. Import writes the
 * showing page's rows to the store and reloads the session's lists. ShowImport fixes the order:
 * LoadINI, default IE folder, TakeKeptValues, modal run, SaveINI, HandBack.
 */
#include "tools/import/TcsToolsImport.h"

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
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

namespace {

const QString HelpTopicName = QStringLiteral("admin-tab-import");
// The one settings section that LoadINI reads and SaveINI writes every key of this dialog in.
const QString Section = QStringLiteral("Import");

// File-dialog filters for the alt buttons; the default extension for each is passed separately in
// the matching AltButtonClick slot.
const QString FirefoxFilter = QStringLiteral("FireFox Bookmarks File (*.htm *.html)");
const QString OperaFilter = QStringLiteral("Opera Bookmarks File (*.adr)");
const QString SafariFilter = QStringLiteral("Safari Bookmarks File (*.htm *.html)");

// The enum value is used directly as the index into m_pages, so every source must have a value
// from 0 to 3.
int indexOf(ImportSource source)
{
    return static_cast<int>(source);
}

// One row of four cells per ImportRow, in the column order name, status, website, folder; status
// is column 1, the only column the cellClicked handler in MakePage reacts to.
QVector<QStringList> cellsOf(const QVector<ImportRow>& rows)
{
    QVector<QStringList> cells;
    cells.reserve(rows.size());
    for (const ImportRow& row : rows)
        cells.append({row.name, row.status, row.website, row.folder});
    return cells;
}

// Just the status strings, one per row in row order, so marking changes can redraw the status
// column without rebuilding the rows.
QStringList marksOf(const QVector<ImportRow>& rows)
{
    QStringList marks;
    marks.reserve(rows.size());
    for (const ImportRow& row : rows)
        marks.append(row.status);
    return marks;
}

// Shows the text in an information box, with the other two ShowInfo arguments left empty.
void info(const QString& text)
{
    ShowInfo(QString(), MessageLine(text), QString());
}

} // namespace

TcsToolsImport::TcsToolsImport(Session& Main)
    : ToolDialog(QStringLiteral("csToolsImport"), QStringLiteral("Import"), 480, 478, HelpTopicName),
      m_main(Main)
{
    main = new QTabWidget(this);
    main->setObjectName(QStringLiteral("main"));
    main->setGeometry(8, 8, 464, 400);
    // Tabs are added in the order Firefox, IE, Opera, Safari. showingPage turns the tab index
    // straight into an m_pages index, so this order must match the enum values 0 to 3.
    tsFF = MakePage(ImportSource::Firefox, QStringLiteral("tsFF"), QStringLiteral("  Firefox  "),
                    QStringLiteral("File to Read:"), QStringLiteral("cbFireFoxFile"),
                    QStringLiteral("btnFirefoxRead"), QStringLiteral("grFireFox"), 358, 0);
    tsIE = MakePage(ImportSource::IE, QStringLiteral("tsIE"), QStringLiteral("  IE  "),
                    QStringLiteral("Directory:"), QStringLiteral("edtIE"), QStringLiteral("btnRead"),
                    QStringLiteral("grIE"), 375, 65);
    tsOpera = MakePage(ImportSource::Opera, QStringLiteral("tsOpera"), QStringLiteral("  Opera  "),
                       QStringLiteral("File to Read:"), QStringLiteral("cbOperaFile"),
                       QStringLiteral("btnOperaRead"), QStringLiteral("grOpera"), 370, 65);
    tsSafari = MakePage(ImportSource::Safari, QStringLiteral("tsSafari"), QStringLiteral("  Safari  "),
                        QStringLiteral("File to Read:"), QStringLiteral("cbSafariFile"),
                        QStringLiteral("btnSafariRead"), QStringLiteral("grSafari"), 370, 70);
    // These public fields point to the same widgets stored in m_pages, not to copies, so either
    // route reaches the same box or grid.
    cbFireFoxFile = page(ImportSource::Firefox).box;
    edtIE = page(ImportSource::IE).box;
    cbOperaFile = page(ImportSource::Opera).box;
    cbSafariFile = page(ImportSource::Safari).box;
    grFireFox = page(ImportSource::Firefox).grid;
    grIE = page(ImportSource::IE).grid;
    grOpera = page(ImportSource::Opera).grid;
    grSafari = page(ImportSource::Safari).grid;
    // MakePage does not return the Read button, so it is found by object name among the page's
    // children; each name must match the readName passed to MakePage above.
    btnFirefoxRead = tsFF->findChild<TvaButton*>(QStringLiteral("btnFirefoxRead"));
    btnRead = tsIE->findChild<TvaButton*>(QStringLiteral("btnRead"));
    btnOperaRead = tsOpera->findChild<TvaButton*>(QStringLiteral("btnOperaRead"));
    btnSafariRead = tsSafari->findChild<TvaButton*>(QStringLiteral("btnSafariRead"));
    // lblTop sits on the Firefox page only, and only Firefox reads write the item count into it.
    lblTop = MakeLabel(tsFF, QStringLiteral("lblTop"), QString(), QRect(330, 8, 120, 18));

    progress = MakeProgress(this, QRect(8, 414, 464, 20));

    AddHelpButtons(QRect(8, 442, 27, 27), QRect(40, 442, 27, 27));
    btnSafariImport = MakeButton(this, QStringLiteral("btnSafariImport"), QStringLiteral("Import"),
                                 QStringLiteral("Import the marked rows"), QRect(286, 442, 90, 27));
    btnCancel = MakeButton(this, QStringLiteral("btnCancel"), QStringLiteral("Close"),
                           QStringLiteral("Close this dialog box"), QRect(382, 442, 90, 27));

    connect(btnFirefoxRead, &QAbstractButton::clicked, this, &TcsToolsImport::btnFirefoxReadClick);
    connect(btnRead, &QAbstractButton::clicked, this, &TcsToolsImport::btnReadClick);
    connect(btnOperaRead, &QAbstractButton::clicked, this, &TcsToolsImport::btnOperaReadClick);
    connect(btnSafariRead, &QAbstractButton::clicked, this, &TcsToolsImport::btnSafariReadClick);
    // The alt button is found by type with no name, so each connection reaches the alt button only
    // while it is that page's first QToolButton child.
    connect(tsFF->findChild<QToolButton*>(), &QAbstractButton::clicked, this,
            &TcsToolsImport::cbFireFoxFileAltButtonClick);
    connect(tsIE->findChild<QToolButton*>(), &QAbstractButton::clicked, this,
            &TcsToolsImport::edtIEAltButtonClick);
    connect(tsOpera->findChild<QToolButton*>(), &QAbstractButton::clicked, this,
            &TcsToolsImport::cbOperaFileAltButtonClick);
    connect(tsSafari->findChild<QToolButton*>(), &QAbstractButton::clicked, this,
            &TcsToolsImport::cbSafariFileAltButtonClick);
    connect(btnSafariImport, &QAbstractButton::clicked, this, &TcsToolsImport::btnSafariImportClic);
    connect(btnCancel, &QAbstractButton::clicked, this, &TcsToolsImport::btnCancelClick);

    // PickFile and edtIEAltButtonClick call the dialogs through these members, so assigning other
    // functions after construction changes what the alt buttons do.
    ChooseFile = [this](const QString& filter, const QString& suffix) {
        return RunFileDialog(filter, suffix);
    };
    ChooseFolder = [this] { return RunFolderDialog(); };
    main->setCurrentIndex(0);
}

QWidget* TcsToolsImport::MakePage(ImportSource source, const QString& name, const QString& caption,
                                  const QString& label, const QString& boxName, const QString& readName,
                                  const QString& gridName, int nameWidth, int markWidth)
{
    // Fills the m_pages slot of this source and adds its tab; the slot's widgets are what page()
    // and showingPage() later hand out.
    Page& sheet = m_pages[indexOf(source)];
    sheet.source = source;
    sheet.sheet = new QWidget;
    sheet.sheet->setObjectName(name);
    main->addTab(sheet.sheet, caption);

    QLabel* boxLabel = MakeLabel(sheet.sheet, QStringLiteral("lbl") + boxName, label, QRect(8, 8, 300, 18));
    sheet.box = MakeMruBox(sheet.sheet, boxName, QRect(8, 28, 320, 23));
    boxLabel->setBuddy(sheet.box);
    MakeAltButton(sheet.sheet, boxName + QStringLiteral("AltButton"), QRect(330, 28, 26, 23));
    MakeButton(sheet.sheet, readName, QStringLiteral("Read"), QStringLiteral("Read the bookmarks"),
               QRect(364, 26, 86, 27));
    sheet.grid = MakeMarkGrid(sheet.sheet, gridName, source == ImportSource::Firefox ? 4 : 3, nameWidth,
                              markWidth, QRect(8, 60, 442, 262));
    // An empty row list, so each grid starts with no bookmark rows until its Read button is used.
    ShowGridRows(sheet.grid, {});
    // The handler captures the source, not a Page reference, and looks the page up again on each
    // click. A click in any column but 1 is ignored; a status click toggles that one row and
    // redraws only the marks.
    connect(sheet.grid, &QTableWidget::cellClicked, this, [this, source](int row, int column) {
        // A click on a status cell (grFireFoxCellClick and its kind).
        if (column != 1)
            return;
        Page& clicked = page(source);
        BookmarkImport::ToggleRow(clicked.rows, row);
        ShowMarks(clicked);
    });

    // Every page gets its own three selection buttons, but the slots act on showingPage(). Only
    // the showing page's buttons can be clicked, so they reach their own page.
    TvaButton* all = MakeButton(sheet.sheet, QStringLiteral("btnSelectAll"), QStringLiteral("Select All"),
                                QStringLiteral("Mark every row for import"), QRect(8, 330, 100, 27));
    TvaButton* none =
        MakeButton(sheet.sheet, QStringLiteral("btnDeselectAll"), QStringLiteral("Deselect All"),
                   QStringLiteral("Clear every mark"), QRect(114, 330, 100, 27));
    TvaButton* invert =
        MakeButton(sheet.sheet, QStringLiteral("btnInvert"), QStringLiteral("Invert Selection"),
                   QStringLiteral("Turn every mark over"), QRect(220, 330, 120, 27));
    connect(all, &QAbstractButton::clicked, this, &TcsToolsImport::btnSelectAllClick);
    connect(none, &QAbstractButton::clicked, this, &TcsToolsImport::btnDeselectAllClick);
    connect(invert, &QAbstractButton::clicked, this, &TcsToolsImport::btnInvertClick);
    return sheet.sheet;
}

TcsToolsImport::Page& TcsToolsImport::page(ImportSource source)
{
    return m_pages[indexOf(source)];
}

const TcsToolsImport::Page& TcsToolsImport::page(ImportSource source) const
{
    return m_pages[indexOf(source)];
}

// currentIndex() is -1 when no tab is current; any index outside 0 to 3 falls back to slot 0, the
// Firefox page.
TcsToolsImport::Page& TcsToolsImport::showingPage()
{
    const int index = main->currentIndex();
    return m_pages[index >= 0 && index < 4 ? index : 0];
}

void TcsToolsImport::LoadINI(const QString& iniPath)
{
    const ToolSettings ini(iniPath, Section);
    // Missing keys read as the empty default. Each file key is also passed as the item key of its
    // recently-used list, next to that list's own count key.
    edtIE->setEditText(ini.ReadString(QStringLiteral("IEFILE"), QString()));
    cbFireFoxFile->setEditText(ini.ReadString(QStringLiteral("MOZILLAFILE"), QString()));
    cbOperaFile->setEditText(ini.ReadString(QStringLiteral("OPERAFILE"), QString()));
    cbSafariFile->setEditText(ini.ReadString(QStringLiteral("SAFARIFILE"), QString()));
    MruList::SetItems(cbFireFoxFile,
                      ini.ReadList(QStringLiteral("iniMozillaCount"), QStringLiteral("MOZILLAFILE")));
    MruList::SetItems(edtIE, ini.ReadList(QStringLiteral("iniIECount"), QStringLiteral("IEFILE")));
    MruList::SetItems(cbOperaFile,
                      ini.ReadList(QStringLiteral("iniOperaCount"), QStringLiteral("OPERAFILE")));
    MruList::SetItems(cbSafariFile,
                      ini.ReadList(QStringLiteral("iniSafariCount"), QStringLiteral("SAFARIFILE")));
}

// Each write call stands left of && so it runs even after an earlier one failed. The result is
// true only when all eight writes succeeded; one false write makes it false without skipping the
// rest.
bool TcsToolsImport::SaveINI(const QString& iniPath) const
{
    const ToolSettings ini(iniPath, Section);
    bool written = ini.WriteString(QStringLiteral("IEFILE"), edtIE->currentText());
    written = ini.WriteString(QStringLiteral("MOZILLAFILE"), cbFireFoxFile->currentText()) && written;
    written = ini.WriteString(QStringLiteral("OPERAFILE"), cbOperaFile->currentText()) && written;
    written = ini.WriteString(QStringLiteral("SAFARIFILE"), cbSafariFile->currentText()) && written;
    written = ini.WriteList(QStringLiteral("iniMozillaCount"), QStringLiteral("MOZILLAFILE"),
                            MruList::Items(cbFireFoxFile)) &&
              written;
    written = ini.WriteList(QStringLiteral("iniIECount"), QStringLiteral("IEFILE"), MruList::Items(edtIE)) &&
              written;
    written = ini.WriteList(QStringLiteral("iniOperaCount"), QStringLiteral("OPERAFILE"),
                            MruList::Items(cbOperaFile)) &&
              written;
    written = ini.WriteList(QStringLiteral("iniSafariCount"), QStringLiteral("SAFARIFILE"),
                            MruList::Items(cbSafariFile)) &&
              written;
    return written;
}

// The IE box text is not among the kept values, so it keeps what LoadINI or ShowImport's default
// put there; only the IE list is replaced.
void TcsToolsImport::TakeKeptValues(const ImportKeptValues& kept)
{
    // Before the first closing the program holds nothing of its own: what is stored stands.
    if (!kept.handedBack)
        return;
    cbFireFoxFile->setEditText(kept.FirefoxFile);
    cbSafariFile->setEditText(kept.SafariFile);
    cbOperaFile->setEditText(kept.OperaFile);
    MruList::SetItems(cbFireFoxFile, kept.FirefoxList);
    MruList::SetItems(cbSafariFile, kept.SafariList);
    MruList::SetItems(edtIE, kept.IEList);
    MruList::SetItems(cbOperaFile, kept.OperaList);
}

void TcsToolsImport::HandBack(ImportKeptValues& kept) const
{
    // Setting the flag makes the next TakeKeptValues with this struct override what LoadINI read.
    kept.handedBack = true;
    kept.FirefoxFile = cbFireFoxFile->currentText();
    kept.SafariFile = cbSafariFile->currentText();
    kept.OperaFile = cbOperaFile->currentText();
    kept.FirefoxList = MruList::Items(cbFireFoxFile);
    kept.SafariList = MruList::Items(cbSafariFile);
    kept.IEList = MruList::Items(edtIE);
    kept.OperaList = MruList::Items(cbOperaFile);
}

bool TcsToolsImport::MarkExisting(QVector<ImportRow>& rows)
{
    try {
        // A StoreError from the store check becomes an info box and false; callers then return
        // before putting the read rows on the page.
        BookmarkImport::MarkExisting(rows, BookmarkImport::ExistingAddresses(m_main.Store()));
        return true;
    } catch (const StoreError& error) {
        info(error.message());
        return false;
    }
}

void TcsToolsImport::ShowRows(Page& sheet)
{
    ShowGridRows(sheet.grid, cellsOf(sheet.rows));
}

void TcsToolsImport::ShowMarks(Page& sheet)
{
    ShowGridMarks(sheet.grid, marksOf(sheet.rows));
}

// Order of steps: read the file, stop with the reader's message on any status but Read, add the
// path to the recently-used list, mark existing rows, then replace and show the page's rows. A
// store failure after the list was updated still leaves the path in the list, while the grid keeps
// its earlier rows.
void TcsToolsImport::ReadBookmarkFile(ImportSource source, BookmarkRead (*reader)(const QString&))
{
    Page& sheet = page(source);
    BusyCursor busy;
    const QString path = sheet.box->currentText();
    BookmarkRead read = reader(path);
    if (read.status != TextFileStatus::Read) {
        // "File not found!" and the other reasons a file is not read; grid and list stay.
        info(read.message);
        return;
    }
    AddToMruBox(sheet.box, path, true);
    if (!MarkExisting(read.rows))
        return;
    // Only the rows are moved out; read.lineCount and read.message are used further down and are
    // separate members.
    sheet.rows = std::move(read.rows);
    if (source == ImportSource::Firefox) {
        // The floor of 1 keeps the range non-empty: a file of 0 lines gives range 0 to 1, and the
        // later setValue(maximum) shows a full bar. 250 lines give 0 to 250, then 250.
        progress->setRange(0, std::max(read.lineCount, 1));
        lblTop->setText(QStringLiteral("(") + QString::number(read.lineCount) + QStringLiteral(" items)"));
    }
    ShowRows(sheet);
    if (source == ImportSource::Firefox)
        progress->setValue(progress->maximum());
    // A successful read with no rows still shows the reader's message, when it has one; with rows
    // the message is not shown.
    if (sheet.rows.isEmpty() && !read.message.isEmpty())
        info(read.message);
}

void TcsToolsImport::btnFirefoxReadClick()
{
    ReadBookmarkFile(ImportSource::Firefox, &BookmarkReader::ReadFirefoxFile);
}

void TcsToolsImport::btnOperaReadClick()
{
    ReadBookmarkFile(ImportSource::Opera, &BookmarkReader::ReadOperaFile);
}

void TcsToolsImport::btnSafariReadClick()
{
    ReadBookmarkFile(ImportSource::Safari, &BookmarkReader::ReadSafariFile);
}

// Unlike the file pages, the IE page is emptied and redrawn first. If the store check fails, the
// grid stays empty instead of keeping older rows, and the folder is not added to the list.
void TcsToolsImport::btnReadClick()
{
    Page& sheet = page(ImportSource::IE);
    sheet.rows.clear();
    ShowRows(sheet);
    {
        // The inner block ends the busy cursor before the folder is added to the recently-used
        // list.
        BusyCursor busy;
        BookmarkRead read = BookmarkReader::LoadDataToGrid(edtIE->currentText());
        if (!MarkExisting(read.rows))
            return;
        sheet.rows = std::move(read.rows);
        ShowRows(sheet);
    }
    AddToMruBox(edtIE, edtIE->currentText(), true);
}

void TcsToolsImport::btnSelectAllClick()
{
    Page& sheet = showingPage();
    BookmarkImport::SelectAll(sheet.rows);
    ShowMarks(sheet);
}

void TcsToolsImport::btnDeselectAllClick()
{
    Page& sheet = showingPage();
    BookmarkImport::DeselectAll(sheet.rows);
    ShowMarks(sheet);
}

void TcsToolsImport::btnInvertClick()
{
    Page& sheet = showingPage();
    BookmarkImport::InvertSelection(sheet.rows);
    ShowMarks(sheet);
}

void TcsToolsImport::btnSafariImportClic()
{
    // Imports the rows of whichever page is showing, with that page's source.
    Page& sheet = showingPage();
    ImportResult result;
    {
        BusyCursor busy;
        // Range is the row count with a floor of 1, so 0 rows give 0 to 1; the bar stays at 0 if
        // the store throws or nothing is imported.
        progress->setRange(0, std::max(int(sheet.rows.size()), 1));
        progress->setValue(0);
        try {
            result = BookmarkImport::Import(m_main.Store(), sheet.rows, sheet.source);
        } catch (const StoreError& error) {
            info(error.message());
            return;
        }
        if (result.count > 0) {
            progress->setValue(progress->maximum());
            // The entry list and the keywords show the new entries.
            m_main.LoadLists();
        }
        // Redraws the status column from sheet.rows after the import, without rebuilding the rows.
        ShowMarks(sheet);
    }
    // The result message is shown after the block, once the busy cursor is gone, for any count
    // including zero.
    info(result.message);
}

void TcsToolsImport::btnCancelClick()
{
    close();
}

QString TcsToolsImport::RunFileDialog(const QString& filter, const QString& defaultSuffix)
{
    // Opens at the file-system root and accepts only an existing file. Cancel, or no selection,
    // gives an empty string, which PickFile treats as leaving the box unchanged.
    QFileDialog dialog(this, QString(), QDir::rootPath(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString TcsToolsImport::RunFolderDialog()
{
    // Starts at the folder now in the IE box; a cancelled dialog returns an empty string, which
    // edtIEAltButtonClick ignores.
    return QFileDialog::getExistingDirectory(this, QString(), edtIE->currentText());
}

void TcsToolsImport::PickFile(QComboBox* box, const QString& filter, const QString& defaultSuffix)
{
    const QString name = ChooseFile(filter, defaultSuffix);
    if (!name.isEmpty())
        box->setEditText(name);
}

void TcsToolsImport::cbFireFoxFileAltButtonClick()
{
    PickFile(cbFireFoxFile, FirefoxFilter, QStringLiteral("htm"));
}

void TcsToolsImport::cbOperaFileAltButtonClick()
{
    PickFile(cbOperaFile, OperaFilter, QStringLiteral("adr"));
}

void TcsToolsImport::cbSafariFileAltButtonClick()
{
    PickFile(cbSafariFile, SafariFilter, QStringLiteral("html"));
}

void TcsToolsImport::edtIEAltButtonClick()
{
    const QString folder = ChooseFolder();
    if (!folder.isEmpty())
        edtIE->setEditText(AddTrailingSlash(folder));
}

void ShowImport(Session& Main, ImportKeptValues& kept, const QString& iniPath)
{
    // The form lives on the stack, so it is freed when ShowImport returns, after its values were
    // saved and handed back.
    TcsToolsImport form(Main);
    form.LoadINI(iniPath);
    // The Favorites folder is the fallback only when the settings gave no IE folder;
    // TakeKeptValues does not set the IE text, so this default stands.
    if (form.edtIE->currentText().isEmpty())
        form.edtIE->setEditText(AddTrailingSlash(GetFavoritesPath()));
    form.TakeKeptValues(kept);
    form.ShowModal();
    form.SaveINI(iniPath);
    form.HandBack(kept);
}
