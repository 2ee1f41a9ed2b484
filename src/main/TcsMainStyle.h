// The program's shared look: the ribbon's and the status bar's colours and the dark colour behind
// the main window, the rename dialog and the dead-link tool. Made before the main window and kept
// for the program's life.
#pragma once

#include <QColor>
#include <QObject>

class QWidget;

struct GradientColors
{
    QColor from;
    QColor to;
};

// The ribbon's colours (the "Obsidian" office style).
struct ToolBarStyler
{
    GradientColors tabBackground{QColor(83, 83, 83), QColor(58, 58, 58)};
    QColor text{Qt::white};
};

// The status bar's colours.
struct StatusBarStyler
{
    QColor border{65, 65, 65};
    GradientColors lightPanel{QColor(65, 65, 65), QColor(47, 48, 48)};
    QColor lightPanelText{Qt::white};
    GradientColors darkPanel{QColor(158, 159, 161), QColor(94, 95, 99)};
    QColor darkPanelText{Qt::white};
};

class TcsMainStyle : public QObject
{
    Q_OBJECT

public:
    explicit TcsMainStyle(QObject* parent = nullptr);
    ~TcsMainStyle() override;

    // The instance the program entry made; nullptr before.
    static TcsMainStyle* Instance();

    const ToolBarStyler& GetToolBarStyler() const { return o1; }
    const StatusBarStyler& GetStatusBarStyler() const { return o2; }
    QColor GetFormColor() const { return QColor(83, 83, 83); }
    QColor GetTextColor() const { return QColor(255, 255, 255); }

private:
    ToolBarStyler o1;
    StatusBarStyler o2;
};

// The dark form colour, also when no style module exists (as in a dialog's own tests).
QColor GetFormColor();
// The widget's background is filled with the form colour.
void PaintWithFormColor(QWidget* widget);
