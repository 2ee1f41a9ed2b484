// The notice shown before the window goes to the tray: how to get it back, and a box to stop
// showing the notice.
#pragma once

#include "toolkit/TForm.h"

class QCheckBox;
class QLabel;
class TvaButton;
class UserRegistry;

class TtcsMinimize : public TForm
{
    Q_OBJECT

public:
    // Where the "Hide" value lives.
    static const QString& RegistryKey();

    explicit TtcsMinimize(UserRegistry& registry, QWidget* parent = nullptr);

    void InitNotice();
    // True once OK (or a key that presses it) was used; the close box leaves it false.
    bool Result() const { return m_result; }

    QLabel* imgLogo = nullptr;
    QLabel* lblInfo = nullptr;
    QCheckBox* cbDNSA = nullptr;
    QLabel* lblTray = nullptr;
    TvaButton* btnOK = nullptr;

public slots:
    void btnOKClick();

protected:
    bool FormKeyUp(QKeyEvent* event) override;

private:
    UserRegistry& m_registry;
    bool m_result = false;
};

// Shows the notice modally; true means that minimising goes on.
bool ShowMinimizeNotice();
// Whether the notice is to be shown: "Hide" True or absent.
bool MinimizeNoticeWanted(const UserRegistry& registry);
