#include "main/TcsMainStyle.h"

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
