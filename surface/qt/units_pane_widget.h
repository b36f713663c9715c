// The units pane on screen: paints the pieces the UnitsPane composes (the
// panels' back buffers and the disconnected and reserved pictures, drawn
// without copying), the text caret, and feeds the pane the mouse (clicks,
// knob drags while the button is held, wheel scrolling) and the keys for
// the selected text box. UI thread only.
#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>

#include "surface/app/units_pane.h"

namespace quadrel::qt {

class UnitsPaneWidget final : public QWidget {
    Q_OBJECT
public:
    // `pane` outlives the widget; `resized` runs with the new width.
    UnitsPaneWidget(app::UnitsPane& pane, std::function<void(int width)> resized,
                    std::function<void(app::ScrollAction, int)> scroll, QWidget* parent = nullptr);

    void caretChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    app::UnitsPane& pane_;
    std::function<void(int)> resized_;
    std::function<void(app::ScrollAction, int)> scroll_;
    QTimer caretBlink_;
    bool caretPhase_ = true;
};

}  // namespace quadrel::qt
