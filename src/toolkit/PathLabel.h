// A file's path on one line, shortened in the middle to the width the label is given, so that the
// file's name at its end stays readable however deep its folder is; the whole path is its tool tip.
#pragma once

#include <QLabel>

class PathLabel : public QLabel
{
public:
    explicit PathLabel(QWidget* parent = nullptr);

    // Shown with the system's separators; an empty path shows nothing.
    void SetPath(const QString& path);
    QString Path() const { return m_path; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Elide();

    QString m_path;
};
