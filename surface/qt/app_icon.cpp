/*
 * Paints the program icon with QPainter into a transparent, premultiplied ARGB image of any square
 * size, and gathers one pixmap for each size in kAppIconSizes into a QIcon. appIconImage draws on
 * a fixed 64-unit grid scaled to the requested size, and appIcon calls it once per listed size.
 */
#include "surface/qt/app_icon.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>
#include <QtMath>

namespace quadrel::qt {

QImage appIconImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything below is drawn on a 64-by-64 grid and this scale maps it onto the image. For
    // example, size 16 gives a factor of 0.25 and size 256 gives a factor of 4.
    p.scale(size / 64.0, size / 64.0);

    // The face.
    QLinearGradient face(0, 0, 0, 64);
    face.setColorAt(0, QColor(62, 66, 74));
    face.setColorAt(1, QColor(28, 30, 34));
    p.setPen(QPen(QColor(14, 15, 17), 1.5));
    p.setBrush(face);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);

    // The scale: ticks over 300 degrees.
    const QPointF centre(32, 35);
    p.setPen(QPen(QColor(210, 214, 220), 1.6, Qt::SolidLine, Qt::RoundCap));
    // There are eleven ticks, for i from 0 to 10, running from 240 down to -60 degrees in
    // 30-degree steps. The sine is negated because screen y grows downward.
    for (int i = 0; i <= 10; ++i) {
        const double angle = qDegreesToRadians(240.0 - 30.0 * i);
        const QPointF dir(std::cos(angle), -std::sin(angle));
        p.drawLine(centre + dir * 21.0, centre + dir * 25.0);
    }

    // The knob.
    QRadialGradient knob(centre - QPointF(5, 6), 22);
    knob.setColorAt(0, QColor(120, 124, 132));
    knob.setColorAt(1, QColor(34, 36, 40));
    p.setPen(QPen(QColor(10, 10, 12), 1.2));
    p.setBrush(knob);
    p.drawEllipse(centre, 17, 17);
    // The pointer lies along tick 7, at 240 - 210 = 30 degrees.
    const double pointer = qDegreesToRadians(240.0 - 30.0 * 7);
    const QPointF tip(std::cos(pointer), -std::sin(pointer));
    p.setPen(QPen(QColor(255, 186, 48), 3.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre + tip * 5.0, centre + tip * 14.5);

    // A lit LED in the corner.
    QRadialGradient led(QPointF(52, 11), 5);
    led.setColorAt(0, QColor(190, 255, 170));
    led.setColorAt(1, QColor(40, 170, 40));
    p.setPen(Qt::NoPen);
    p.setBrush(led);
    p.drawEllipse(QPointF(52, 11), 3.6, 3.6);
    p.end();
    return image;
}

QIcon appIcon() {
    QIcon icon;
    for (int size : kAppIconSizes) icon.addPixmap(QPixmap::fromImage(appIconImage(size)));
    return icon;
}

}  // namespace quadrel::qt
