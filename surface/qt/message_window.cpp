/*
 * Shows a busy notice as a small dialog window that does not take focus. showMessage picks a
 * picture for the text, loads it and the spinner strip, then sizes and centres the window. It
 * starts the spinner timer when the picture asks for one and forces an immediate paint. Each timer
 * tick advances the frame and repaints only the spinner square. paintEvent draws the picture with
 * the strip's current slice, or centred text lines when there is no picture. Any hide, by a left
 * click or by the caller, stops the timer.
 */
#include "surface/qt/message_window.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "surface/qt/surface_image.h"
#include "surface/qt/ui_busy.h"
#include "surface/skin/image_ids.h"
#include "surface/skin/skin_images.h"

namespace quadrel::qt {

namespace {
constexpr int kDefaultWidth = 203;
constexpr int kDefaultHeight = 135;
constexpr int kTextLineSpacing = 12;
}  // namespace

MessageWindow::MessageWindow()
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(QStringLiteral("Message"));
    setObjectName(QStringLiteral("MessageWindow"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    spinnerTimer_.setInterval(app::kSpinnerStepMs);
    connect(&spinnerTimer_, &QTimer::timeout, this, &MessageWindow::stepSpinner);
}

void MessageWindow::showMessage(const QString& text, QWidget* owner) {
    text_ = text;
    picture_ = app::waitPictureFor(text.toStdString());
    // Both images are cleared first, so a previous message's picture or spinner cannot survive
    // into one that has none or whose load fails.
    image_ = QImage();
    spinnerStrip_ = QImage();
    // An image id of 0 means no picture. A failed load also leaves image_ null, and the window
    // then falls back to the default size and centred text.
    if (picture_.image != 0) {
        if (std::optional<surface::Surface> s = surface::loadBitmap(picture_.image)) image_ = toImage(*s);
    }
    if (picture_.spinner) {
        if (std::optional<surface::Surface> s = surface::loadBitmap(surface::image::kLoadingSpinner))
            spinnerStrip_ = toImage(*s);
    }
    const QSize size = image_.isNull() ? QSize(kDefaultWidth, kDefaultHeight) : image_.size();
    setFixedSize(size);

    QRect over;
    // An owner counts only while visible; otherwise the primary screen's available area is used.
    if (owner && owner->isVisible())
        over = owner->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        over = screen->availableGeometry();
    QRect placed(QPoint(0, 0), size);
    placed.moveCenter(over.center());
    move(placed.topLeft());

    // Each showing starts the spinner from its first frame.
    spinnerFrame_ = 0;
    // The timer is stopped when there is nothing to turn, so a spinner from an earlier message
    // does not keep ticking.
    if (picture_.spinner && !spinnerStrip_.isNull())
        spinnerTimer_.start();
    else
        spinnerTimer_.stop();
    show();
    raise();
    paintNow();
}

// The caller is about to keep the UI thread busy: the window is given the
// chance to appear and is painted now, with the program's own messages
// held back meanwhile.
void MessageWindow::paintNow() {
    UiBusy::Scope busy;
    QElapsedTimer waited;
    waited.start();
    // Up to 300 ms, in slices of at most 10 ms, for the window system to expose the window,
    // leaving the loop as soon as it is. User input is not processed meanwhile. repaint then
    // paints synchronously either way.
    while (waited.elapsed() < 300) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
        if (windowHandle() && windowHandle()->isExposed()) break;
    }
    repaint();
}

void MessageWindow::stepSpinner() {
    spinnerFrame_ = app::nextSpinnerFrame(spinnerFrame_);
    update(QRect(app::kSpinnerX, app::kSpinnerY, 32, 32));
}

void MessageWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!image_.isNull()) {
        p.drawImage(0, 0, image_);
        if (picture_.spinner && !spinnerStrip_.isNull()) {
            // The strip stacks its frames vertically, and frame n's slice starts at n times the
            // frame height. For example, a strip 256 pixels tall holding 8 frames gives frame 3 as
            // rows 96 to 127.
            const int frameHeight = spinnerStrip_.height() / app::kSpinnerFrames;
            p.drawImage(QPoint(app::kSpinnerX, app::kSpinnerY), spinnerStrip_,
                        QRect(0, spinnerFrame_ * frameHeight, spinnerStrip_.width(), frameHeight));
        }
        return;
    }
    p.fillRect(rect(), palette().window());
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    p.setFont(font);
    p.setPen(palette().windowText().color());
    const QStringList lines = text_.split(QLatin1Char('\n'));
    // Each line gets a 14-pixel band, and the block is centred in the window. For example, 3 lines
    // take 42 pixels, so in the 135-pixel default height the bands start at 46, 60 and 74.
    const int total = static_cast<int>(lines.size()) * (kTextLineSpacing + 2);
    int y = (height() - total) / 2;
    for (const QString& line : lines) {
        p.drawText(QRect(0, y, width(), kTextLineSpacing + 2), Qt::AlignHCenter | Qt::AlignVCenter, line);
        y += kTextLineSpacing + 2;
    }
}

void MessageWindow::mousePressEvent(QMouseEvent* event) {
    // Only the left button hides the window; other buttons do nothing.
    if (event->button() == Qt::LeftButton) hide();
}

void MessageWindow::hideEvent(QHideEvent* event) {
    spinnerTimer_.stop();
    QWidget::hideEvent(event);
}

}  // namespace quadrel::qt
