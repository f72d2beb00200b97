#include "platform/InputLock.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>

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
    case QEvent::ContextMenu:
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}

}  // namespace lumora::platform
