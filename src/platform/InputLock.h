// The program-wide input lock while the CP290 link waits for an answer:
// the hourglass over every window and one application-wide event filter
// that swallows key, mouse and shortcut input. Messages keep flowing; only
// the user's input is refused.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace lumora::platform {

class InputLock : public QObject {
    Q_OBJECT
public:
    explicit InputLock(QObject* parent = nullptr);
    ~InputLock() override;

    void setLocked(bool locked);
    bool locked() const { return locked_; }
    // A window that keeps taking input while the lock holds (the progress
    // dialog of a transfer, whose button must stay pressable). Forgotten
    // when the window goes.
    void exempt(QWidget* window);
    bool isExempt(QObject* target) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool locked_ = false;
    QList<QPointer<QWidget>> exempt_;
};

}  // namespace lumora::platform
