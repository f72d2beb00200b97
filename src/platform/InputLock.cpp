#include "platform/InputLock.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace lumora::platform {

InputLock::InputLock(QObject* parent) : QObject(parent) {}

InputLock::~InputLock()
{
    setLocked(false);
}

void InputLock::setLocked(bool locked)
{
    if (locked == locked_)
        return;
    locked_ = locked;
    if (locked) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
        QGuiApplication::restoreOverrideCursor();
    }
}

void InputLock::exempt(QWidget* window)
{
    exempt_.removeAll(nullptr);
    if (window && !exempt_.contains(window))
        exempt_.append(window);
}

bool InputLock::isExempt(QObject* target) const
{
    for (const QPointer<QWidget>& w : exempt_) {
        if (!w)
            continue;
        if (auto* widget = qobject_cast<QWidget*>(target)) {
            if (widget == w || w->isAncestorOf(widget))
                return true;
        } else if (auto* window = qobject_cast<QWindow*>(target)) {
            if (window == w->windowHandle())
                return true;
        }
    }
    return false;
}

bool InputLock::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu: return !isExempt(watched);
    default: return QObject::eventFilter(watched, event);
    }
}

}  // namespace lumora::platform
