// The folder side of the backup and restore dialogs (pnlLeft): a box of places (shellcombo) over a
// tree of the file system's folders (tree), rooted at the place chosen in the box.
#pragma once

#include <QStringList>
#include <QWidget>

class QComboBox;
class QFileSystemModel;
class QTreeView;

class ShellFolderPanel : public QWidget
{
public:
    // The places are the home folder, the root folder and then those given.
    ShellFolderPanel(QWidget* parent, const QStringList& places);

    QComboBox* shellcombo = nullptr;
    QTreeView* tree = nullptr;

    // The folder selected in the tree, without a trailing "/"; empty when none is.
    QString SelectedFolder() const;
    void SetRoot(const QString& folder);

private:
    QFileSystemModel* m_folders = nullptr;
};
