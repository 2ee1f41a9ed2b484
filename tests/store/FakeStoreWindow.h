// Records what the store does to the window.
#pragma once

#include "store/StoreWindow.h"

#include <QMap>
#include <QStringList>

// Test double for the window: each override only records its argument or the call, so a test can
// check afterwards what the store asked of the window.
class FakeStoreWindow : public StoreWindow
{
public:
    void SetReadOnlyPanel(const QString& text) override { readOnlyPanel = text; }
    void SetCaptions(const QString& caption) override { captions.push_back(caption); }
    bool IsLocked() const override { return locked; }
    void ClearPendingAction() override { calls.push_back("ClearPendingAction"); }
    void ShowListPage() override { calls.push_back("ShowListPage"); }
    void ShowPasswordPage() override { calls.push_back("ShowPasswordPage"); }
    void ClearGrids() override { calls.push_back("ClearGrids"); }
    void SetButtonsEnabled(const QStringList& names, bool enabled) override
    {
        for (const QString& name : names)
            buttons[name] = enabled;
    }

    QString readOnlyPanel = QStringLiteral("unset");
    QStringList captions;
    // Names of the argument-less actions in the order they ran, so tests can check both which ran
    // and their sequence.
    QStringList calls;
    // Last enabled state per button name; a name passed again overwrites its earlier value.
    QMap<QString, bool> buttons;
    bool locked = false;
};
