/*
 * Makes the labelled widgets of the tool dialogs, one call each. Every maker creates the widget as
 * a child of the given parent, which then owns it, sets its object name and fixed geometry, and
 * returns it for further setup.
 */
#include "tools/ToolControls.h"

#include "toolkit/TForm.h"
#include "toolkit/TvaButton.h"

#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& caption, const QRect& geometry)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    return label;
}

TvaButton* MakeButton(QWidget* parent, const QString& name, const QString& caption, const QString& hint,
                      const QRect& geometry)
{
    TvaButton* button = TvaButton::Make(parent, name, caption, hint);
    button->setGeometry(geometry);
    return button;
}

QCheckBox* MakeCheck(QWidget* parent, const QString& name, const QString& caption, const QString& hint,
                     const QRect& geometry)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setGeometry(geometry);
    // An empty hint leaves the check box without one.
    if (!hint.isEmpty())
        TForm::SetHint(box, hint);
    return box;
}

QWidget* MakePage(QTabWidget* pages, const QString& name, const QString& caption)
{
    auto* page = new QWidget(pages);
    page->setObjectName(name);
    // addTab appends, so pages show in the order they are made.
    pages->addTab(page, caption);
    return page;
}
