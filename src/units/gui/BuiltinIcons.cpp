#include "units/gui/BuiltinIcons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstring>
#include <functional>

namespace lumora {

namespace {

// A small palette so the pictures read as one family.
const QColor kOutline(40, 40, 48);
const QColor kMetal(150, 155, 165);
const QColor kMetalDark(95, 100, 110);
const QColor kIdleGrey(175, 175, 180);
const QColor kLight(255, 226, 70);
const QColor kLightPale(255, 245, 170);
const QColor kWood(150, 95, 45);
const QColor kWoodDark(100, 60, 25);
const QColor kWater(60, 140, 230);
const QColor kWaterPale(150, 200, 250);
const QColor kGreenLed(40, 220, 60);
const QColor kRedLed(230, 40, 30);

QPen outline(qreal width = 1.0)
{
    return QPen(kOutline, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A beam of light: the shape filled with the light's colour, fading from
// alphaFrom at `from` to alphaTo at `to`.
void lightBeam(QPainter& p, const QPolygonF& shape, QPointF from, QPointF to, QColor colour, int alphaFrom, int alphaTo)
{
    QLinearGradient g(from, to);
    QColor start = colour;
    start.setAlpha(alphaFrom);
    QColor end = colour;
    end.setAlpha(alphaTo);
    g.setColorAt(0, start);
    g.setColorAt(1, end);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPolygon(shape);
}

void glow(QPainter& p, QPointF centre, qreal radius, QColor colour)
{
    QRadialGradient g(centre, radius);
    QColor inner = colour;
    inner.setAlpha(200);
    QColor outer = colour;
    outer.setAlpha(0);
    g.setColorAt(0, inner);
    g.setColorAt(1, outer);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(centre, radius, radius);
}

void rays(QPainter& p, QPointF centre, qreal inner, qreal outer, int count, qreal startDeg, qreal spanDeg)
{
    p.setPen(QPen(QColor(240, 180, 0), 1.6, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < count; ++i) {
        const qreal a = (startDeg + spanDeg * i / std::max(1, count - 1)) * M_PI / 180.0;
        const QPointF d(std::cos(a), -std::sin(a));
        p.drawLine(centre + d * inner, centre + d * outer);
    }
}

void led(QPainter& p, QPointF c, bool on, QColor colour = kGreenLed)
{
    if (on)
        glow(p, c, 4.0, colour);
    p.setPen(QPen(kOutline, 0.8));
    p.setBrush(on ? colour : QColor(70, 70, 70));
    p.drawEllipse(c, 1.6, 1.6);
}

// --- the devices --------------------------------------------------------

void drawUnknown(QPainter& p, bool on)
{
    p.setPen(outline(1.2));
    QLinearGradient g(0, 6, 0, 28);
    g.setColorAt(0, on ? QColor(235, 235, 245) : QColor(205, 205, 210));
    g.setColorAt(1, on ? QColor(190, 195, 215) : QColor(160, 160, 168));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(6, 6, 20, 22), 3, 3);
    // The question mark is drawn, not written: a glyph would load a bold
    // face of its own for this one picture.
    const QColor mark = on ? QColor(30, 90, 200) : QColor(110, 110, 115);
    QPainterPath hook;
    hook.moveTo(13.3, 11.2);
    hook.cubicTo(13.3, 9.2, 14.6, 8.1, 16.2, 8.1);
    hook.cubicTo(17.9, 8.1, 19.1, 9.2, 19.1, 10.8);
    hook.cubicTo(19.1, 12.3, 18.0, 12.9, 17.2, 13.5);
    hook.cubicTo(16.4, 14.1, 16.2, 14.6, 16.2, 15.7);
    p.setPen(QPen(mark, 2.6, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(hook);
    p.setPen(Qt::NoPen);
    p.setBrush(mark);
    p.drawEllipse(QPointF(16.2, 18.7), 1.5, 1.5);
    led(p, QPointF(16, 24.5), on);
}

void drawLamp(QPainter& p, bool on)
{
    // A table lamp: a bulb under a shade, on a round base.
    if (on) {
        glow(p, QPointF(16, 14), 15, kLight);
        // light thrown down and up from the shade
        lightBeam(p, QPolygonF({QPointF(8, 16), QPointF(24, 16), QPointF(29, 27), QPointF(3, 27)}), QPointF(0, 16),
                  QPointF(0, 27), QColor(255, 235, 120), 170, 0);
    }
    QPainterPath shade;
    shade.moveTo(11, 4);
    shade.lineTo(21, 4);
    shade.lineTo(26, 16);
    shade.lineTo(6, 16);
    shade.closeSubpath();
    QLinearGradient sg(6, 0, 26, 0);
    if (on) {
        sg.setColorAt(0, QColor(255, 210, 60));
        sg.setColorAt(0.5, QColor(255, 250, 200));
        sg.setColorAt(1, QColor(250, 190, 40));
    } else {
        sg.setColorAt(0, QColor(150, 140, 120));
        sg.setColorAt(0.5, QColor(205, 195, 175));
        sg.setColorAt(1, QColor(130, 120, 100));
    }
    p.setPen(outline());
    p.setBrush(sg);
    p.drawPath(shade);
    // stem and base
    p.setBrush(kMetalDark);
    p.drawRect(QRectF(15, 16, 2, 9));
    p.setBrush(on ? QColor(120, 80, 40) : kWoodDark);
    p.drawRoundedRect(QRectF(9, 25, 14, 4), 2, 2);
    if (on)
        rays(p, QPointF(16, 9), 11, 15, 5, 60, 60);
}

void drawFloorLamp(QPainter& p, bool on)
{
    if (on)
        glow(p, QPointF(16, 8), 13, kLight);
    QPainterPath shade;
    shade.moveTo(12, 2);
    shade.lineTo(20, 2);
    shade.lineTo(23, 11);
    shade.lineTo(9, 11);
    shade.closeSubpath();
    p.setPen(outline());
    p.setBrush(on ? QColor(255, 236, 130) : QColor(190, 182, 165));
    p.drawPath(shade);
    if (on) {
        lightBeam(p, QPolygonF({QPointF(9, 11), QPointF(23, 11), QPointF(28, 24), QPointF(4, 24)}), QPointF(0, 11),
                  QPointF(0, 24), QColor(255, 235, 120), 150, 0);
    }
    p.setPen(outline());
    p.setBrush(kMetalDark);
    p.drawRect(QRectF(15.2, 11, 1.6, 17));
    p.setBrush(kMetal);
    p.drawEllipse(QRectF(9, 27, 14, 4));
    if (on)
        rays(p, QPointF(16, 6), 9, 13, 3, 60, 60);
}

void drawLampost(QPainter& p, bool on)
{
    if (on) {
        glow(p, QPointF(16, 8), 15, kLight);
        rays(p, QPointF(16, 8), 8, 12, 7, 0, 180);
    }
    // lantern
    p.setPen(outline());
    p.setBrush(QColor(50, 60, 70));
    QPolygonF roof({QPointF(10, 4), QPointF(22, 4), QPointF(19, 1), QPointF(13, 1)});
    p.drawPolygon(roof);
    p.setBrush(on ? kLightPale : QColor(120, 130, 140));
    p.drawRect(QRectF(11.5, 4, 9, 8));
    if (on) {
        p.setPen(Qt::NoPen);
        p.setBrush(kLight);
        p.drawEllipse(QPointF(16, 8), 2.5, 2.5);
    }
    p.setPen(outline());
    p.setBrush(QColor(50, 60, 70));
    p.drawRect(QRectF(10.5, 12, 11, 2));
    // post and foot
    p.drawRect(QRectF(14.5, 14, 3, 14));
    p.drawRect(QRectF(11, 28, 10, 3));
}

void drawDeskLamp(QPainter& p, bool on)
{
    if (on) {
        lightBeam(p, QPolygonF({QPointF(19, 12), QPointF(25, 9), QPointF(31, 29), QPointF(14, 29)}), QPointF(22, 10),
                  QPointF(22, 29), QColor(255, 235, 110), 200, 40);
    }
    p.setPen(QPen(kMetalDark, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 28), QPointF(10, 16));
    p.drawLine(QPointF(10, 16), QPointF(18, 7));
    p.setPen(outline());
    p.setBrush(kMetal);
    p.drawEllipse(QPointF(10, 16), 1.8, 1.8);
    // head
    QPainterPath head;
    head.moveTo(16, 4);
    head.lineTo(24, 4);
    head.lineTo(27, 11);
    head.lineTo(17, 13);
    head.closeSubpath();
    p.setBrush(on ? QColor(60, 120, 200) : QColor(90, 100, 120));
    p.drawPath(head);
    p.setBrush(on ? QColor(255, 250, 190) : QColor(160, 160, 160));
    p.drawEllipse(QPointF(22.5, 11.5), 3, 1.4);
    p.setBrush(QColor(60, 60, 70));
    p.drawRoundedRect(QRectF(3, 27, 14, 4), 1.5, 1.5);
}

void drawTrackLight(QPainter& p, bool on)
{
    if (on) {
        for (qreal x : {7.0, 16.0, 25.0})
            lightBeam(p,
                      QPolygonF({QPointF(x - 2, 12), QPointF(x + 2, 12), QPointF(x + 5.5, 31), QPointF(x - 5.5, 31)}),
                      QPointF(0, 12), QPointF(0, 31), QColor(255, 235, 110), 190, 0);
    }
    p.setPen(outline());
    p.setBrush(QColor(70, 70, 80));
    p.drawRect(QRectF(1, 2, 30, 3));
    for (qreal x : {7.0, 16.0, 25.0}) {
        p.setPen(outline());
        p.setBrush(kMetalDark);
        p.drawRect(QRectF(x - 0.8, 5, 1.6, 2));
        p.setBrush(QColor(210, 210, 215));
        p.drawRoundedRect(QRectF(x - 3, 7, 6, 6), 1, 1);
        p.setBrush(on ? kLightPale : QColor(120, 120, 125));
        p.drawEllipse(QPointF(x, 12.6), 2.2, 1.0);
    }
}

void moduleBox(QPainter& p, QRectF r)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(238, 236, 228));
    g.setColorAt(1, QColor(196, 192, 180));
    p.setPen(outline(1.1));
    p.setBrush(g);
    p.drawRoundedRect(r, 2.5, 2.5);
}

void socket(QPainter& p, QPointF c, qreal scale = 1.0)
{
    p.setPen(outline(0.8));
    p.setBrush(QColor(250, 250, 245));
    p.drawRoundedRect(QRectF(c.x() - 5 * scale, c.y() - 5 * scale, 10 * scale, 10 * scale), 2, 2);
    p.setBrush(kOutline);
    p.drawRect(QRectF(c.x() - 2.8 * scale, c.y() - 3 * scale, 1.3 * scale, 3.5 * scale));
    p.drawRect(QRectF(c.x() + 1.5 * scale, c.y() - 3 * scale, 1.3 * scale, 3.5 * scale));
    p.drawEllipse(QPointF(c.x(), c.y() + 2.8 * scale), 1.0 * scale, 1.0 * scale);
}

void drawModule(QPainter& p, bool on)
{
    // The plug-in X10 module: a box with a house-code dial and an LED.
    moduleBox(p, QRectF(5, 3, 22, 26));
    p.setPen(outline(0.8));
    for (int i = 0; i < 2; ++i) {
        const QPointF c(11 + 10 * i, 10);
        p.setBrush(QColor(60, 60, 70));
        p.drawEllipse(c, 3.2, 3.2);
        p.setPen(QPen(Qt::white, 1));
        p.drawLine(c, c + QPointF(0, -2.5));
        p.setPen(outline(0.8));
    }
    socket(p, QPointF(16, 21), 0.8);
    led(p, QPointF(23.5, 26), on, kRedLed);
}

void drawAppliance(QPainter& p, bool on)
{
    // A plug on its cord with the power symbol.
    p.setPen(QPen(QColor(60, 60, 60), 2, Qt::SolidLine, Qt::RoundCap));
    QPainterPath cord;
    cord.moveTo(16, 30);
    cord.cubicTo(16, 26, 6, 27, 7, 22);
    p.setBrush(Qt::NoBrush);
    p.drawPath(cord);
    if (on)
        glow(p, QPointF(16, 12), 15, kGreenLed);
    p.setPen(outline(1.1));
    QLinearGradient g(0, 3, 0, 22);
    g.setColorAt(0, QColor(240, 240, 240));
    g.setColorAt(1, QColor(190, 190, 195));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(4, 3, 24, 19), 4, 4);
    // power symbol
    p.setPen(QPen(on ? QColor(20, 170, 40) : QColor(130, 130, 130), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(10.5, 7, 11, 11), 120 * 16, 300 * 16);
    p.drawLine(QPointF(16, 5.5), QPointF(16, 12));
}

void drawOutlet(QPainter& p, bool on)
{
    // A wall plate; on: a plug sits in it with current flowing.
    p.setPen(outline(1.1));
    p.setBrush(QColor(245, 240, 225));
    p.drawRoundedRect(QRectF(6, 2, 20, 28), 3, 3);
    socket(p, QPointF(16, 10), 0.9);
    socket(p, QPointF(16, 22), 0.9);
    if (on) {
        p.setPen(outline());
        p.setBrush(QColor(50, 50, 55));
        p.drawRoundedRect(QRectF(11, 17, 10, 10), 2, 2);
        p.setPen(QPen(QColor(50, 50, 55), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(16, 27), QPointF(16, 31));
        // a bolt
        p.setPen(QPen(QColor(200, 140, 0), 0.8));
        p.setBrush(kLight);
        p.drawPolygon(QPolygonF({QPointF(24, 12), QPointF(30, 12), QPointF(27, 16), QPointF(31, 16), QPointF(23, 24),
                                 QPointF(26, 18), QPointF(22, 18)}));
    }
}

void speaker(QPainter& p, QRectF r)
{
    p.setPen(outline());
    p.setBrush(QColor(70, 55, 45));
    p.drawRect(r);
    p.setBrush(QColor(30, 30, 30));
    const QPointF c = r.center() + QPointF(0, r.height() * 0.12);
    p.drawEllipse(c, r.width() * 0.36, r.width() * 0.36);
    p.setBrush(QColor(120, 120, 120));
    p.drawEllipse(c, r.width() * 0.12, r.width() * 0.12);
    p.setBrush(QColor(30, 30, 30));
    p.drawEllipse(QPointF(r.center().x(), r.top() + r.height() * 0.2), r.width() * 0.15, r.width() * 0.15);
}

void soundWaves(QPainter& p, QPointF c, qreal startAngle, int n)
{
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < n; ++i) {
        p.setPen(QPen(QColor(230, 80, 160), 1.4, Qt::SolidLine, Qt::RoundCap));
        const qreal r = 3 + 2.6 * i;
        p.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), static_cast<int>((startAngle - 40) * 16), 80 * 16);
    }
}

void drawStereo(QPainter& p, bool on)
{
    speaker(p, QRectF(1, 8, 8, 16));
    speaker(p, QRectF(23, 8, 8, 16));
    p.setPen(outline());
    p.setBrush(QColor(60, 60, 68));
    p.drawRect(QRectF(10, 14, 12, 10));
    p.setBrush(on ? QColor(80, 230, 255) : QColor(30, 40, 45));
    p.drawRect(QRectF(11.5, 15.5, 9, 3));
    if (on) {
        // level meter bars
        p.setPen(Qt::NoPen);
        const int h[] = {2, 3, 1, 3, 2};
        for (int i = 0; i < 5; ++i) {
            p.setBrush(i < 3 ? kGreenLed : QColor(255, 170, 0));
            p.drawRect(QRectF(12 + i * 1.6, 18.5 - h[i], 1, h[i]));
        }
        soundWaves(p, QPointF(5, 10), 90, 3);
        soundWaves(p, QPointF(27, 10), 90, 3);
    }
    led(p, QPointF(16, 21.5), on);
    p.setPen(outline());
    p.setBrush(QColor(40, 40, 40));
    p.drawRect(QRectF(1, 24, 30, 2));
}

void drawRadio(QPainter& p, bool on)
{
    // antenna
    p.setPen(QPen(kMetalDark, 1.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(22, 12), QPointF(28, 2));
    p.setPen(outline(1.1));
    p.setBrush(on ? QColor(200, 60, 50) : QColor(140, 90, 85));
    p.drawRoundedRect(QRectF(3, 12, 26, 16), 3, 3);
    p.setBrush(QColor(70, 60, 55));
    p.drawEllipse(QPointF(10, 20), 5, 5);
    p.setPen(QPen(QColor(40, 35, 30), 0.7));
    for (int i = -3; i <= 3; i += 2)
        p.drawLine(QPointF(6, 20 + i), QPointF(14, 20 + i));
    p.setPen(outline());
    p.setBrush(on ? QColor(255, 235, 150) : QColor(170, 165, 150));
    p.drawRect(QRectF(17, 15, 10, 5));
    p.setPen(QPen(kRedLed, 1));
    p.drawLine(QPointF(21, 15.5), QPointF(21, 19.5));
    p.setPen(outline());
    p.setBrush(kMetal);
    p.drawEllipse(QPointF(20, 24), 1.8, 1.8);
    p.drawEllipse(QPointF(25, 24), 1.8, 1.8);
    if (on) {
        // music notes
        p.setPen(QPen(QColor(40, 90, 220), 1.2));
        p.setBrush(QColor(40, 90, 220));
        p.drawEllipse(QPointF(5, 8), 1.6, 1.2);
        p.drawLine(QPointF(6.5, 8), QPointF(6.5, 2));
        p.drawLine(QPointF(6.5, 2), QPointF(9, 3.5));
        p.drawEllipse(QPointF(13, 6.5), 1.6, 1.2);
        p.drawEllipse(QPointF(17.5, 5.5), 1.6, 1.2);
        p.drawLine(QPointF(14.5, 6.5), QPointF(14.5, 1));
        p.drawLine(QPointF(19, 5.5), QPointF(19, 0.5));
        p.drawLine(QPointF(14.5, 1), QPointF(19, 0.5));
    }
}

void drawTV(QPainter& p, bool on)
{
    p.setPen(QPen(kOutline, 1.1));
    p.drawLine(QPointF(12, 6), QPointF(8, 1));
    p.drawLine(QPointF(20, 6), QPointF(24, 1));
    p.setBrush(QColor(90, 70, 55));
    p.drawRoundedRect(QRectF(2, 6, 28, 21), 3, 3);
    QRectF screen(5, 9, 18, 15);
    if (on) {
        QLinearGradient g(screen.topLeft(), screen.bottomLeft());
        g.setColorAt(0, QColor(120, 200, 255));
        g.setColorAt(0.6, QColor(170, 225, 255));
        g.setColorAt(0.61, QColor(80, 180, 70));
        g.setColorAt(1, QColor(50, 140, 50));
        p.setBrush(g);
    } else {
        QLinearGradient g(screen.topLeft(), screen.bottomRight());
        g.setColorAt(0, QColor(70, 80, 80));
        g.setColorAt(1, QColor(25, 30, 30));
        p.setBrush(g);
    }
    p.drawRoundedRect(screen, 2, 2);
    if (on) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 230, 60));
        p.drawEllipse(QPointF(18, 13), 2.2, 2.2);
        p.setBrush(QColor(60, 120, 50));
        p.drawPolygon(QPolygonF({QPointF(6, 19), QPointF(11, 14), QPointF(16, 19)}));
    } else {
        p.setPen(QPen(QColor(255, 255, 255, 60), 1));
        p.drawLine(QPointF(7, 12), QPointF(10, 10.5));
    }
    p.setPen(outline());
    p.setBrush(kMetal);
    p.drawEllipse(QPointF(26.5, 12), 1.8, 1.8);
    p.drawEllipse(QPointF(26.5, 17), 1.8, 1.8);
    led(p, QPointF(26.5, 22.5), on, kRedLed);
    p.setBrush(QColor(60, 50, 40));
    p.drawRect(QRectF(6, 27, 3, 3));
    p.drawRect(QRectF(23, 27, 3, 3));
}

void steam(QPainter& p, qreal x, qreal y, int n, QColor colour = QColor(150, 150, 160, 220))
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, 1.3, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < n; ++i) {
        QPainterPath s;
        const qreal x0 = x + i * 4;
        s.moveTo(x0, y);
        s.cubicTo(x0 - 2.5, y - 2.5, x0 + 2.5, y - 4.5, x0, y - 7);
        p.drawPath(s);
    }
}

void drawCoffee(QPainter& p, bool on)
{
    // A coffee maker with its pot.
    p.setPen(outline());
    p.setBrush(QColor(45, 45, 50));
    p.drawRect(QRectF(4, 3, 24, 6));
    p.drawRect(QRectF(22, 9, 6, 18));
    p.drawRect(QRectF(4, 27, 24, 3));
    led(p, QPointF(25, 13), on, kRedLed);
    // pot
    QPainterPath pot;
    pot.moveTo(7, 13);
    pot.lineTo(19, 13);
    pot.lineTo(20, 26);
    pot.lineTo(6, 26);
    pot.closeSubpath();
    p.setBrush(QColor(210, 230, 240, 200));
    p.drawPath(pot);
    p.setPen(Qt::NoPen);
    p.setBrush(on ? QColor(110, 60, 25) : QColor(150, 110, 80, 120));
    p.drawRect(QRectF(on ? 7.0 : 6.6, on ? 17.0 : 24.0, 12.6, on ? 9.0 : 2.0));
    p.setPen(outline());
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(17, 15, 6, 7), -90 * 16, 180 * 16);
    p.setBrush(QColor(45, 45, 50));
    p.drawRect(QRectF(9, 9, 8, 2));
    if (on) {
        p.setPen(QPen(QColor(110, 60, 25), 1.2));
        p.drawLine(QPointF(13, 11), QPointF(13, 16));
        glow(p, QPointF(13, 28), 6, QColor(255, 90, 30));
        p.setPen(outline());
        p.setBrush(QColor(45, 45, 50));
        p.drawRect(QRectF(4, 27, 24, 3));
        p.setPen(QPen(QColor(255, 120, 40), 1));
        p.drawLine(QPointF(7, 28.5), QPointF(19, 28.5));
    }
}

void drawToaster(QPainter& p, bool on)
{
    if (on) {
        // toast up and heat
        p.setPen(outline(0.8));
        p.setBrush(QColor(215, 150, 70));
        p.drawRoundedRect(QRectF(8, 5, 7, 9), 2, 2);
        p.drawRoundedRect(QRectF(17, 5, 7, 9), 2, 2);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 120, 40), 1.2, Qt::SolidLine, Qt::RoundCap));
        for (qreal x : {6.0, 16.0, 26.0}) {
            QPainterPath w;
            w.moveTo(x, 4);
            w.cubicTo(x - 2, 2.5, x + 2, 1.5, x, 0);
            p.drawPath(w);
        }
    }
    QLinearGradient g(0, 11, 0, 28);
    g.setColorAt(0, QColor(235, 235, 240));
    g.setColorAt(1, QColor(150, 155, 165));
    p.setPen(outline(1.1));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(3, 11, 26, 17), 6, 6);
    p.setBrush(on ? QColor(255, 110, 20) : QColor(50, 50, 55));
    p.drawRoundedRect(QRectF(8, 11.5, 7, 2), 1, 1);
    p.drawRoundedRect(QRectF(17, 11.5, 7, 2), 1, 1);
    if (on)
        glow(p, QPointF(16, 12), 6, QColor(255, 120, 30));
    // lever
    p.setPen(outline());
    p.setBrush(QColor(40, 40, 45));
    p.drawRect(QRectF(28, on ? 15 : 22, 3, 2));
    led(p, QPointF(8, 23), on, kRedLed);
    p.setBrush(QColor(40, 40, 45));
    p.drawRect(QRectF(6, 28, 4, 2));
    p.drawRect(QRectF(22, 28, 4, 2));
}

void drawFan(QPainter& p, bool on)
{
    const QPointF c(16, 13);
    // stand
    p.setPen(outline());
    p.setBrush(kMetalDark);
    p.drawRect(QRectF(15, 18, 2, 9));
    p.setBrush(kMetal);
    p.drawRoundedRect(QRectF(9, 26, 14, 4), 2, 2);
    led(p, QPointF(19.5, 28), on);
    // guard
    p.setBrush(QColor(235, 240, 245, 120));
    p.setPen(QPen(kMetalDark, 1));
    p.drawEllipse(c, 12, 12);
    if (on) {
        // a blurred disc with motion arcs
        QRadialGradient g(c, 11);
        g.setColorAt(0, QColor(80, 150, 230, 220));
        g.setColorAt(1, QColor(80, 150, 230, 60));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(c, 10.5, 10.5);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 255, 255, 220), 1.3, Qt::SolidLine, Qt::RoundCap));
        for (int k = 0; k < 3; ++k)
            p.drawArc(QRectF(c.x() - 8, c.y() - 8, 16, 16), (k * 120 + 10) * 16, 70 * 16);
        p.setPen(QPen(QColor(255, 255, 255, 160), 1.0, Qt::SolidLine, Qt::RoundCap));
        for (int k = 0; k < 3; ++k)
            p.drawArc(QRectF(c.x() - 5, c.y() - 5, 10, 10), (k * 120 + 60) * 16, 60 * 16);
    } else {
        p.setPen(outline(0.8));
        p.setBrush(QColor(100, 150, 210));
        for (int k = 0; k < 3; ++k) {
            p.save();
            p.translate(c);
            p.rotate(k * 120 + 20);
            QPainterPath blade;
            blade.moveTo(0, 0);
            blade.cubicTo(3, -3, 10, -4, 10, 0);
            blade.cubicTo(10, 3, 4, 3, 0, 0);
            p.drawPath(blade);
            p.restore();
        }
    }
    p.setPen(outline());
    p.setBrush(kMetal);
    p.drawEllipse(c, 2, 2);
    p.setPen(QPen(kMetalDark, 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 12, 12);
}

void drawSprinkler(QPainter& p, bool on)
{
    // grass
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 160, 60));
    p.drawRect(QRectF(0, 26, 32, 6));
    p.setPen(QPen(QColor(40, 120, 40), 1));
    for (int x = 1; x < 32; x += 3)
        p.drawLine(QPointF(x, 26), QPointF(x + 1, 23.5));
    // head
    p.setPen(outline());
    p.setBrush(kMetal);
    p.drawRect(QRectF(14.5, 19, 3, 7));
    p.setBrush(QColor(220, 180, 40));
    p.drawRoundedRect(QRectF(12, 16, 8, 4), 1.5, 1.5);
    if (on) {
        p.setBrush(Qt::NoBrush);
        for (int side : {-1, 1}) {
            for (int k = 0; k < 3; ++k) {
                QPainterPath arc;
                arc.moveTo(16, 16);
                const qreal reach = 7 + k * 4.5;
                arc.quadTo(16 + side * reach * 0.4, 2 + k * 2, 16 + side * reach, 14 + k * 4);
                p.setPen(QPen(k == 1 ? kWater : kWaterPale, 1.3, Qt::DashLine, Qt::RoundCap));
                p.drawPath(arc);
            }
        }
        p.setPen(Qt::NoPen);
        p.setBrush(kWater);
        for (QPointF d : {QPointF(3, 21), QPointF(29, 21), QPointF(6, 17), QPointF(26, 17), QPointF(16, 3)})
            p.drawEllipse(d, 1.1, 1.4);
    }
}

void drawGarageOpener(QPainter& p, bool on)
{
    // the house front with its door: raised when on
    p.setPen(outline(1.1));
    p.setBrush(QColor(200, 90, 70));
    p.drawPolygon(QPolygonF({QPointF(1, 12), QPointF(16, 2), QPointF(31, 12)}));
    p.setBrush(QColor(225, 215, 190));
    p.drawRect(QRectF(3, 12, 26, 18));
    QRectF opening(7, 15, 18, 15);
    p.setBrush(on ? QColor(255, 240, 160) : QColor(60, 60, 65));
    p.drawRect(opening);
    const qreal doorHeight = on ? 4.0 : 15.0;
    p.setBrush(QColor(235, 235, 240));
    p.drawRect(QRectF(7, 15, 18, doorHeight));
    p.setPen(QPen(QColor(150, 150, 160), 0.8));
    for (qreal y = 15 + 3; y < 15 + doorHeight; y += 3)
        p.drawLine(QPointF(7.5, y), QPointF(24.5, y));
    if (on) {
        // a car nose in the lit garage and an up arrow
        p.setPen(outline(0.8));
        p.setBrush(QColor(50, 110, 200));
        p.drawRoundedRect(QRectF(10, 23, 12, 5), 2, 2);
        p.setBrush(QColor(30, 30, 30));
        p.drawEllipse(QPointF(12.5, 28.5), 1.5, 1.5);
        p.drawEllipse(QPointF(19.5, 28.5), 1.5, 1.5);
        p.setPen(Qt::NoPen);
        p.setBrush(kGreenLed);
        p.drawPolygon(QPolygonF({QPointF(16, 5), QPointF(19.5, 9.5), QPointF(12.5, 9.5)}));
    }
}

void drawHotTub(QPainter& p, bool on)
{
    if (on)
        steam(p, 8, 11, 4, QColor(170, 170, 185, 230));
    // tub
    p.setPen(outline(1.1));
    p.setBrush(kWood);
    p.drawRoundedRect(QRectF(2, 14, 28, 15), 3, 3);
    p.setPen(QPen(kWoodDark, 0.8));
    for (qreal x = 6; x < 30; x += 4)
        p.drawLine(QPointF(x, 17), QPointF(x, 28));
    // water surface
    p.setPen(outline(0.8));
    QLinearGradient g(0, 12, 0, 17);
    g.setColorAt(0, on ? QColor(120, 210, 250) : QColor(110, 150, 180));
    g.setColorAt(1, on ? QColor(40, 140, 220) : QColor(70, 100, 130));
    p.setBrush(g);
    p.drawEllipse(QRectF(3, 12, 26, 6));
    if (on) {
        p.setPen(QPen(Qt::white, 0.8));
        p.setBrush(QColor(255, 255, 255, 170));
        for (QPointF b : {QPointF(8, 14.5), QPointF(12, 13.5), QPointF(16, 15), QPointF(20, 13.8), QPointF(24, 14.8),
                          QPointF(14, 11.5), QPointF(21, 11)})
            p.drawEllipse(b, 1.2, 1.2);
    }
}

void drawFireplace(QPainter& p, bool on)
{
    // brick surround
    p.setPen(outline(1.1));
    p.setBrush(QColor(170, 70, 50));
    p.drawRect(QRectF(2, 5, 28, 25));
    p.setBrush(QColor(120, 110, 100));
    p.drawRect(QRectF(0.5, 3, 31, 3));
    p.setPen(QPen(QColor(120, 45, 35), 0.7));
    for (qreal y = 9; y < 30; y += 4)
        p.drawLine(QPointF(2, y), QPointF(30, y));
    // opening
    p.setPen(outline());
    QPainterPath hole;
    hole.moveTo(7, 30);
    hole.lineTo(7, 15);
    hole.quadTo(16, 9, 25, 15);
    hole.lineTo(25, 30);
    hole.closeSubpath();
    p.setBrush(on ? QColor(60, 20, 10) : QColor(30, 28, 28));
    p.drawPath(hole);
    if (on) {
        glow(p, QPointF(16, 24), 10, QColor(255, 140, 30));
        auto flame = [&p](qreal x, qreal w, qreal h, QColor outer, QColor inner) {
            QPainterPath f;
            f.moveTo(x - w, 27);
            f.cubicTo(x - w, 27 - h * 0.5, x - w * 0.2, 27 - h * 0.6, x, 27 - h);
            f.cubicTo(x + w * 0.2, 27 - h * 0.6, x + w, 27 - h * 0.5, x + w, 27);
            f.closeSubpath();
            p.setPen(Qt::NoPen);
            p.setBrush(outer);
            p.drawPath(f);
            QPainterPath g;
            g.moveTo(x - w * 0.5, 27);
            g.cubicTo(x - w * 0.5, 27 - h * 0.3, x, 27 - h * 0.4, x, 27 - h * 0.6);
            g.cubicTo(x, 27 - h * 0.4, x + w * 0.5, 27 - h * 0.3, x + w * 0.5, 27);
            g.closeSubpath();
            p.setBrush(inner);
            p.drawPath(g);
        };
        flame(12, 3.5, 11, QColor(240, 90, 20), QColor(255, 220, 60));
        flame(20, 3.5, 12, QColor(240, 90, 20), QColor(255, 220, 60));
        flame(16, 3.5, 14, QColor(250, 120, 20), QColor(255, 240, 120));
    }
    // logs
    p.setPen(outline(0.8));
    p.setBrush(kWood);
    p.drawRoundedRect(QRectF(8.5, 26, 15, 3), 1.5, 1.5);
    p.setBrush(kWoodDark);
    p.drawRoundedRect(QRectF(10, 24.5, 12, 2.5), 1.2, 1.2);
}

void drawFountain(QPainter& p, bool on)
{
    if (on) {
        p.setBrush(Qt::NoBrush);
        for (int side : {-1, 1}) {
            QPainterPath jet;
            jet.moveTo(16, 13);
            jet.quadTo(16 + side * 6, -1, 16 + side * 11, 19);
            p.setPen(QPen(kWater, 1.6, Qt::SolidLine, Qt::RoundCap));
            p.drawPath(jet);
            QPainterPath jet2;
            jet2.moveTo(16, 13);
            jet2.quadTo(16 + side * 3, 2, 16 + side * 6, 18);
            p.setPen(QPen(kWaterPale, 1.3, Qt::SolidLine, Qt::RoundCap));
            p.drawPath(jet2);
        }
        p.setPen(QPen(kWater, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(16, 13), QPointF(16, 2));
        p.setPen(Qt::NoPen);
        p.setBrush(kWaterPale);
        p.drawEllipse(QPointF(16, 2), 1.5, 1.5);
    }
    // basin and column
    p.setPen(outline());
    p.setBrush(QColor(200, 200, 205));
    p.drawRect(QRectF(14, 12, 4, 8));
    p.drawEllipse(QRectF(10, 11, 12, 3));
    p.setBrush(QColor(185, 185, 190));
    QPainterPath basin;
    basin.moveTo(2, 20);
    basin.lineTo(30, 20);
    basin.lineTo(27, 28);
    basin.lineTo(5, 28);
    basin.closeSubpath();
    p.drawPath(basin);
    p.setBrush(on ? QColor(70, 160, 240) : QColor(110, 140, 165));
    p.drawEllipse(QRectF(3, 18.5, 26, 4));
    if (on) {
        p.setPen(QPen(Qt::white, 0.8));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(8, 19.5, 6, 1.8));
        p.drawEllipse(QRectF(18, 19.5, 6, 1.8));
    }
    p.setPen(outline());
    p.setBrush(QColor(160, 160, 165));
    p.drawRect(QRectF(8, 28, 16, 2.5));
}

void drawMisc(QPainter& p, bool on)
{
    // A gear: something that runs.
    const QPointF c(16, 16);
    if (on)
        glow(p, c, 15, QColor(255, 200, 60));
    QPainterPath gear;
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i) {
        const qreal a0 = (i * 180.0 / teeth - 9) * M_PI / 180.0;
        const qreal a1 = (i * 180.0 / teeth + 9) * M_PI / 180.0;
        const qreal r = (i % 2 == 0) ? 12.5 : 9.5;
        const QPointF p0 = c + QPointF(std::cos(a0), std::sin(a0)) * r;
        const QPointF p1 = c + QPointF(std::cos(a1), std::sin(a1)) * r;
        if (i == 0)
            gear.moveTo(p0);
        else
            gear.lineTo(p0);
        gear.lineTo(p1);
    }
    gear.closeSubpath();
    gear.addEllipse(c, 4, 4);
    gear.setFillRule(Qt::OddEvenFill);
    p.setPen(outline(1.1));
    QRadialGradient g(c - QPointF(4, 4), 16);
    g.setColorAt(0, on ? QColor(140, 220, 255) : QColor(215, 215, 220));
    g.setColorAt(1, on ? QColor(30, 110, 210) : QColor(130, 130, 138));
    p.setBrush(g);
    p.drawPath(gear);
    if (on) {
        p.setPen(QPen(QColor(255, 255, 255, 200), 1.2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(c.x() - 15, c.y() - 15, 30, 30), 100 * 16, 50 * 16);
        p.drawArc(QRectF(c.x() - 15, c.y() - 15, 30, 30), 280 * 16, 50 * 16);
    }
}

using DrawFn = void (*)(QPainter&, bool);
constexpr DrawFn kDrawers[kBuiltinIconTypeCount] = {
    drawUnknown,   drawLamp,      drawFloorLamp,    drawLampost, drawDeskLamp,  drawTrackLight, drawModule,
    drawAppliance, drawOutlet,    drawStereo,       drawRadio,   drawTV,        drawCoffee,     drawToaster,
    drawFan,       drawSprinkler, drawGarageOpener, drawHotTub,  drawFireplace, drawFountain,   drawMisc,
};

}  // namespace

QImage builtinIconImage(int resourceId)
{
    const int k = (resourceId - 150) / 2;
    if (resourceId < 150 || k >= kBuiltinIconTypeCount)
        return {};
    const bool on = (resourceId % 2) == 0;
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    kDrawers[k](p, on);
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QImage pictureToImage(const IconPicture& picture)
{
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.argb.size() < static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
        return {};
    QImage image(picture.width, picture.height, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(image.scanLine(y), picture.argb.data() + static_cast<std::size_t>(y) * picture.width,
                    static_cast<std::size_t>(picture.width) * 4);
    return image;
}

IconRef imageToPicture(const QImage& source)
{
    if (source.isNull())
        return nullptr;
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    auto picture = std::make_shared<IconPicture>();
    picture->width = image.width();
    picture->height = image.height();
    picture->argb.resize(static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(picture->argb.data() + static_cast<std::size_t>(y) * image.width(), image.constScanLine(y),
                    static_cast<std::size_t>(image.width()) * 4);
    return picture;
}

QImage moduleCursorImage()
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawRoundedRect(QRectF(10.5, 12.5, 18, 16), 2, 2);
    p.setBrush(QColor(255, 226, 70));
    p.drawEllipse(QPointF(19.5, 20.5), 4, 4);
    QPolygonF arrow({QPointF(0.5, 0.5), QPointF(0.5, 15), QPointF(4.5, 11), QPointF(7.5, 17.5), QPointF(10, 16.5),
                     QPointF(7, 10), QPointF(12, 10)});
    p.setBrush(Qt::white);
    p.drawPolygon(arrow);
    p.end();
    return image;
}

}  // namespace lumora
