#include "platform/Style3D.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace lumora::platform {
namespace {

bool g_on = false;

// The raised look: Fusion with plain-text push buttons. The stock icons
// that some desktops put on OK and Cancel do not match the program's own
// pictures and push the captions off centre.
class RaisedStyle : public QProxyStyle {
public:
    RaisedStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Buttons and frames drawn as plain outlined panels: no bevel, no gradient.
class FlatStyle : public RaisedStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        switch (element) {
        case PE_PanelButtonCommand:
        case PE_PanelButtonBevel:
        case PE_PanelButtonTool: {
            const bool down = option->state & (State_Sunken | State_On);
            const bool hover = option->state & State_MouseOver;
            QColor fill = option->palette.button().color();
            if (down)
                fill = fill.darker(112);
            else if (hover)
                fill = fill.lighter(104);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->setPen(option->palette.mid().color());
            painter->setBrush(fill);
            painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
            painter->restore();
            return;
        }
        case PE_FrameButtonBevel:
        case PE_FrameButtonTool: return;
        default: RaisedStyle::drawPrimitive(element, option, painter, widget);
        }
    }
};

}  // namespace

bool buttonFacesWhite()
{
    const QColor c = QApplication::palette().color(QPalette::Button);
    return c.red() == 255 && c.green() == 255 && c.blue() == 255;
}

void applyControls3D(bool on)
{
    g_on = on;
    if (on)
        QApplication::setStyle(new RaisedStyle);
    else
        QApplication::setStyle(new FlatStyle);
}

bool controls3DOn()
{
    return g_on;
}

}  // namespace lumora::platform
