// The main window's controls, found by their object names as the user's tools see them.
#pragma once

#include "main/AddWizardPage.h"
#include "main/EntryCommands.h"
#include "main/FileCommands.h"
#include "main/EntryTableModel.h"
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

} // namespace testsupport
