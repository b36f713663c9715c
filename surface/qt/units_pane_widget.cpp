#include "surface/qt/units_pane_widget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "surface/qt/surface_image.h"

namespace quadrel::qt {

namespace {
// Behind and beside the units: the colour of the panels' own chassis.
const QColor kBackground(24, 25, 28);
constexpr int kCaretBlinkMs = 530;
}  // namespace

UnitsPaneWidget::UnitsPaneWidget(app::UnitsPane& pane, std::function<void(int)> resized,
                                 std::function<void(app::ScrollAction, int)> scroll, QWidget* parent)
    : QWidget(parent), pane_(pane), resized_(std::move(resized)), scroll_(std::move(scroll)) {
    setObjectName(QStringLiteral("UnitsPane"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    caretBlink_.setInterval(kCaretBlinkMs);
    connect(&caretBlink_, &QTimer::timeout, this, [this] {
        caretPhase_ = !caretPhase_;
        if (std::optional<surface::Rect> r = pane_.caretRect())
            update(QRect(r->left, r->top, r->width(), r->height()));
    });
}

void UnitsPaneWidget::caretChanged() {
    caretPhase_ = true;
    if (pane_.caretRect()) {
        if (!caretBlink_.isActive()) caretBlink_.start();
    } else {
        caretBlink_.stop();
    }
    update();
}

// Only the rectangles asked for are drawn, each from just the parts of the
// pieces under it: a poll that changed a few meters costs a few meters.
void UnitsPaneWidget::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QRegion asked = event->region();
    QRegion uncovered = asked;
    for (const app::PanePiece& piece : pane_.pieces()) {
        const QRect target(piece.destX, 0, piece.width, piece.height);
        if (!asked.intersects(target)) continue;
        const QImage image = wrapSurface(*piece.source);
        const QPoint toSource(piece.sourceX - piece.destX, piece.sourceY);
        for (const QRect& r : asked) {
            const QRect part = r.intersected(target);
            if (part.isEmpty()) continue;
            // A clip of one rectangle lets the copy be a plain blit; under
            // the many-rectangle clip of the whole update Qt would blend it
            // span by span on its thread pool.
            p.setClipRect(part);
            p.drawImage(part, image, part.translated(toSource));
        }
        uncovered -= target;
    }
    p.setClipping(false);
    for (const QRect& r : uncovered) p.fillRect(r, kBackground);
    if (std::optional<surface::Rect> caret = pane_.caretRect(); caret && caretPhase_)
        p.fillRect(QRect(caret->left, caret->top, caret->width(), caret->height()), Qt::black);
}

void UnitsPaneWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (resized_) resized_(width());
}

void UnitsPaneWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    setFocus(Qt::MouseFocusReason);
    const QPoint at = event->position().toPoint();
    const QPoint screen = event->globalPosition().toPoint();
    // While the button is held Qt sends this widget every move and the
    // release, wherever the mouse goes: the capture a knob drag needs.
    pane_.leftButtonDown(at.x(), at.y(), screen.x(), screen.y());
}

void UnitsPaneWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!pane_.dragging()) return;
    const QPoint screen = event->globalPosition().toPoint();
    pane_.mouseMove(screen.x(), screen.y(), (event->buttons() & Qt::LeftButton) != 0);
}

void UnitsPaneWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pane_.dragging()) return;
    const QPoint screen = event->globalPosition().toPoint();
    pane_.mouseMove(screen.x(), screen.y(), false);
}

void UnitsPaneWidget::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    const int steps = (delta.x() != 0 ? delta.x() : delta.y()) / 120;
    for (int i = 0; i < std::abs(steps); ++i)
        scroll_(steps > 0 ? app::ScrollAction::PageLeft : app::ScrollAction::PageRight, 0);
    event->accept();
}

void UnitsPaneWidget::keyPressEvent(QKeyEvent* event) {
    bool taken = false;
    switch (event->key()) {
    case Qt::Key_Backspace: taken = pane_.key(surface::EditKey::Backspace); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: taken = pane_.key(surface::EditKey::Enter); break;
    case Qt::Key_Left: taken = pane_.key(surface::EditKey::Left); break;
    case Qt::Key_Right: taken = pane_.key(surface::EditKey::Right); break;
    case Qt::Key_Delete: taken = pane_.key(surface::EditKey::Delete); break;
    default: {
        const QString text = event->text();
        if (text.size() == 1 && text[0].unicode() >= 32 && text[0].unicode() < 127 &&
            !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            taken = pane_.character(static_cast<char>(text[0].unicode()));
    }
    }
    if (taken)
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

// Tab belongs to nobody here: the pane keeps the focus.
bool UnitsPaneWidget::focusNextPrevChild(bool) { return false; }

}  // namespace quadrel::qt
