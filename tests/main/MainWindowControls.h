// The main window's controls, found by their object names as the user's tools see them.
#pragma once

#include "main/AddWizardPage.h"
#include "main/EntryCommands.h"
#include "main/EntryTableModel.h"
#include "main/FileCommands.h"
#include "main/MainRibbon.h"
#include "main/TQuillabyMain.h"
#include "main/tray/TrayAndHotKeys.h"
#include "toolkit/TvaButton.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <stdexcept>
#include <string>

namespace testsupport {

// The child of the type and the name; a missing control fails the test that asked for it.
template <typename T>
T* Control(const QObject& window, const char* name)
{
    T* found = window.findChild<T*>(QLatin1String(name));
    if (found == nullptr)
        throw std::runtime_error(std::string("the window has no control ") + name);
    return found;
}

// The status bar's panel by its position.
inline QLabel* StatusPanel(const QObject& window, int index)
{
    return Control<QLabel>(window, QStringLiteral("stsbrPanel%1").arg(index).toLatin1().constData());
}

// Types the password into the unlock page's field, over whatever it held, and presses Return
// there, as the user does: a field that refuses keys fails the unlock.
inline void TypePasswordAndPressReturn(const QObject& window, const QString& password)
{
    auto* field = Control<QLineEdit>(window, "edtPass");
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, password);
    QTest::keyClick(field, Qt::Key_Return);
}

} // namespace testsupport
