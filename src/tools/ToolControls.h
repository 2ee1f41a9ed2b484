// The controls the tool dialogs are made of, each with its object name, caption and place.
#pragma once

#include <QRect>
#include <QString>

class QCheckBox;
class QLabel;
class QTabWidget;
class QWidget;
class TvaButton;

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& caption, const QRect& geometry);
// hint may be empty.
TvaButton* MakeButton(QWidget* parent, const QString& name, const QString& caption, const QString& hint,
                      const QRect& geometry);
QCheckBox* MakeCheck(QWidget* parent, const QString& name, const QString& caption, const QString& hint,
                     const QRect& geometry);
// A page of the page control, added after its other pages.
QWidget* MakePage(QTabWidget* pages, const QString& name, const QString& caption);
