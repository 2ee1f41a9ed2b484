// The notice that a handed-over file waits for the user's work: a strip beside the window the user
// works in (the dialog on top, or the main window), which takes neither the focus nor a key, so
// that nothing the user types goes astray. It follows that window: it moves with it, and shows
// only while the window shows (not while it is minimised or in the tray).
#pragma once

#include <QFrame>

class QLabel;

class HandOverNotice : public QFrame
{
    Q_OBJECT

public:
    // A window of the anchor's own: it goes with the anchor, and the anchor's modality does not
    // hold it back.
    explicit HandOverNotice(QWidget* anchor);

    QWidget* Anchor() const { return parentWidget(); }
    // Sets the text and shows the notice beside its anchor, when the anchor shows.
    void SetText(const QString& text);
    QString Text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FollowAnchor();
    // Below the anchor, or above it where the screen ends, or over the lower edge of its inside
    // (or of the screen) where neither leaves room.
    void Place();

    QLabel* m_text = nullptr;
};
