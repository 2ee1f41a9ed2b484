/*
 * Builds the folder panel from a combo box of places and a tree view over a file-system model that
 * lists folders only. Choosing a place in the box roots the tree there through SetRoot.
 * SelectedFolder reads the tree's current row back as a path.
 */
#include "tools/ShellFolderPanel.h"

#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>
#include <QVBoxLayout>

ShellFolderPanel::ShellFolderPanel(QWidget* parent, const QStringList& places) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlLeft"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    shellcombo = new QComboBox(this);
    shellcombo->setObjectName(QStringLiteral("shellcombo"));
    tree = new QTreeView(this);
    tree->setObjectName(QStringLiteral("tree"));
    m_folders = new QFileSystemModel(this);
    // Files and the . and .. entries are left out, so every row is a folder.
    m_folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_folders->setRootPath(QDir::rootPath());
    tree->setModel(m_folders);
    // Only the name column stays visible.
    for (int column = 1; column < m_folders->columnCount(); ++column)
        tree->hideColumn(column);
    tree->header()->hide();
    layout->addWidget(shellcombo);
    layout->addWidget(tree);
    shellcombo->addItems(QStringList{QDir::homePath(), QDir::rootPath()} + places);
    connect(shellcombo, &QComboBox::currentIndexChanged, this,
            [this] { SetRoot(shellcombo->currentText()); });
}

QString ShellFolderPanel::SelectedFolder() const
{
    const QModelIndex index = tree->currentIndex();
    // A link could lead anywhere; only real folders are offered.
    if (!index.isValid() || !m_folders->isDir(index) || m_folders->fileInfo(index).isSymLink())
        return QString();
    return m_folders->filePath(index);
}

void ShellFolderPanel::SetRoot(const QString& folder)
{
    const QModelIndex root = m_folders->index(folder);
    // A path the model cannot index leaves the tree's root unchanged.
    if (root.isValid())
        tree->setRootIndex(root);
}
