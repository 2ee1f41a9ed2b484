// The two password pages of the main window: the one that asks for the master password of a locked
// list, naming the file it asks for, and the one that gives a new file its first password.
#pragma once

#include "toolkit/KeyRepeat.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class PathLabel;
class Session;
class TvaButton;

class PasswordPage : public QWidget
{
    Q_OBJECT

public:
    PasswordPage(Session& session, QWidget* parent);

    QString Typed() const;
    void ClearPassword();
    void SetInfo(const QString& text);
    void FocusPassword();

signals:
    // OK, or Enter pressed and released in the password box; a held Enter is one stroke.
    void OkClicked();
    void CancelClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The session's data file, whose password the page asks for.
    void ShowDataFile();

    Session& m_session;
    QLabel* lblLocation = nullptr;
    PathLabel* lblFile = nullptr;
    QLineEdit* edtPass = nullptr;
    TvaButton* btnOkA = nullptr;
    TvaButton* btnCancelA = nullptr;
    QLabel* lblInfo = nullptr;
    // The Enter strokes of the password box.
    KeyStroke m_enterStroke;
};

class FirstPasswordPage : public QWidget
{
    Q_OBJECT

public:
    explicit FirstPasswordPage(QWidget* parent);

    // The page for a new file at the path, its first box focused.
    void Start(const QString& path);
    QString NewPassword() const;
    QString Repeated() const;
    QString DataPath() const;
    void ClearPasswords();
    // After a refused password: both boxes emptied, the first one focused to type it again.
    void StartAgain();

signals:
    void ApplyClicked();

private:
    QLineEdit* edtNew = nullptr;
    QLineEdit* edtNew2 = nullptr;
    QLineEdit* edtData = nullptr;
    TvaButton* btnApply = nullptr;
};
