// Opens the preview of a "List of Bookmarks" from the Report dialog, at the size the preview takes
// by itself on the display it is given, and prints what it shows of its rows of tools: each tool
// shown whole on its row, or put away in the row's overflow menu, and the window's and the screen's
// widths. Run by ReportPreviewToolsTest at the default scale and scaled (QT_SCALE_FACTOR), since the
// scale factor is fixed once the application starts. With a folder as its argument it also saves
// a picture of the preview there, as it opens, with a hit found and the outline shown, and zoomed in.
#include "app/Session.h"
#include "store/caBlock.h"
#include "support/FakeDialogService.h"
#include "support/TempHome.h"
#include "toolkit/TvaButton.h"
#include "tools/reports/TcsToolsReport.h"

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTextStream>
#include <QToolBar>
#include <QToolButton>

namespace {

QTextStream out(stdout);

// A tool is seen when its widget shows, whole, inside its row, and its row inside the window.
bool seen(const QToolBar* row, const QWidget* tool, const QWidget* window)
{
    if (!tool || !tool->isVisible() || !row->isVisible())
        return false;
    const QRect inRow(tool->mapTo(row, QPoint(0, 0)), tool->size());
    const QRect rowInWindow(row->mapTo(window, QPoint(0, 0)), row->size());
    return row->rect().contains(inRow) && window->rect().contains(rowInWindow);
}

void describeTools(ReportPreview& preview)
{
    out << "screen " << preview.screen()->availableGeometry().width() << " window " << preview.width()
        << '\n';
    for (QToolBar* row : preview.findChildren<QToolBar*>()) {
        for (QAction* action : row->actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            QWidget* tool = row->widgetForAction(action);
            // A button put on the row as a widget has its own text; the page box and the zoom box
            // have none.
            QString name = action->text();
            if (const auto* button = qobject_cast<const QToolButton*>(tool); name.isEmpty() && button)
                name = button->text();
            if (name.isEmpty() && tool)
                name = QString::fromLatin1(tool->metaObject()->className());
            out << (seen(row, tool, &preview) ? "shown " : "hidden ") << name << '\n';
        }
        if (auto* overflow = row->findChild<QWidget*>(QStringLiteral("qt_toolbar_ext_button"));
            overflow && overflow->isVisible())
            out << "overflow menu on "
                << (row->objectName().isEmpty() ? QStringLiteral("Qt's row") : row->objectName()) << '\n';
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QString pictures = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    testsupport::TempHome home;
    testsupport::FakeDialogService dialogs;
    Session session;
    session.CreateFile(home.file(QStringLiteral("data.qvkx")), QStringLiteral("pw"));
    for (int i = 0; i < 120; ++i) {
        caBlock entry;
        InitBlock(entry, QDate(2026, 12, 1));
        entry.name =
            i == 90 ? QStringLiteral("ZEPHYR Air") : QStringLiteral("Entry %1").arg(i, 3, 10, QChar('0'));
        // A few names in other scripts, as real lists hold them.
        const QString scripts[] = {QStringLiteral("بنك الرياض — الحساب"), QStringLiteral("नमस्ते बैंक खाता"),
                                   QStringLiteral("网上银行 登录"),
                                   QStringLiteral("👨‍👩‍👧‍👦 Family 🇩🇪"),
                                   QString(3, QChar(0xFDFA))};
        if (i >= 1 && i <= 5)
            entry.name = scripts[i - 1];
        entry.folder = QStringLiteral("/shop");
        entry.website = QStringLiteral("https://e%1.example.com/").arg(i);
        session.AppendEntry(entry);
    }

    TcsToolsReport form(session);
    form.show();
    int previews = 0;
    form.PreviewShown = [&](ReportPreview& preview) {
        ++previews;
        if (!QTest::qWaitForWindowExposed(&preview))
            out << "unshown preview\n";
        QApplication::processEvents();
        describeTools(preview);
        if (!pictures.isEmpty()) {
            preview.grab().save(pictures + QStringLiteral("/preview.png"));
            QTest::mouseClick(preview.tbReport->widgetForAction(preview.actOutline), Qt::LeftButton);
            QTest::mouseClick(preview.tbReport->widgetForAction(preview.actFind), Qt::LeftButton);
            QTest::keyClicks(preview.edtFind, QStringLiteral("zephyr"));
            QTest::keyClick(preview.edtFind, Qt::Key_Return);
            QApplication::processEvents();
            preview.grab().save(pictures + QStringLiteral("/preview-found.png"));
            // Close up: the first page at some four times the size it opened with.
            for (QToolBar* row : preview.findChildren<QToolBar*>()) {
                for (QAction* action : row->actions()) {
                    const int clicks = action->text() == QStringLiteral("Zoom in")      ? 8
                                       : action->text() == QStringLiteral("First page") ? 1
                                                                                        : 0;
                    for (int i = 0; i < clicks; ++i)
                        QTest::mouseClick(row->widgetForAction(action), Qt::LeftButton);
                }
            }
            QApplication::processEvents();
            preview.grab().save(pictures + QStringLiteral("/preview-close.png"));
        }
        preview.close();
    };
    QTest::mouseClick(form.btnPrintPreview, Qt::LeftButton);
    if (previews != 1)
        out << "no preview\n";
    return 0;
}
