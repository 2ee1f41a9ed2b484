/*
 * Keeps a pointer to the most recently constructed style object so that free functions can reach
 * it, and paints widgets with its form colour, falling back to the same colour value when no such
 * object exists.
 */
#include "main/TcsMainStyle.h"

#include <QPalette>
#include <QWidget>

namespace {
TcsMainStyle* instance = nullptr;
}

TcsMainStyle::TcsMainStyle(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("csMainStyle"));
    instance = this;
}

TcsMainStyle::~TcsMainStyle()
{
    // Only the registered object clears the pointer, so destroying an older instance leaves a
    // newer one reachable.
    if (instance == this)
        instance = nullptr;
}

TcsMainStyle* TcsMainStyle::Instance()
{
    return instance;
}

QColor GetFormColor()
{
    return instance ? instance->GetFormColor() : QColor(83, 83, 83);
}

void PaintWithFormColor(QWidget* widget)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, GetFormColor());
    widget->setPalette(palette);
}
