// MessageWindow: the small framed window titled "Message" that says the
// program is busy. It shows a picture chosen by what it is asked to say
// (the "Loading" picture with the loading spinner turning on it, the
// searching notice, the unit-name-changed notice), sized to the picture and
// centred over its owner (the screen when there is none); anything without
// a picture is shown as centred text. A left click hides it.
//
// Shown while the UI thread is about to be busy: showing paints it at once,
// without running the program's own messages (see UiBusy). UI thread only.
#pragma once

#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "surface/app/wait_pictures.h"

namespace quadrel::qt {

class MessageWindow final : public QWidget {
    Q_OBJECT
public:
    MessageWindow();

    // Shows `text` (or its picture) centred over `owner` (may be null) and
    // paints it before returning.
    void showMessage(const QString& text, QWidget* owner);

    const app::WaitPicture& picture() const { return picture_; }
    const QString& text() const { return text_; }
    int spinnerFrame() const { return spinnerFrame_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void stepSpinner();
    void paintNow();

    app::WaitPicture picture_;
    QString text_;
    QImage image_;
    QImage spinnerStrip_;
    int spinnerFrame_ = 0;
    QTimer spinnerTimer_;
};

}  // namespace quadrel::qt
