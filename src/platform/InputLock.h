// The program-wide input lock while the CP290 link waits for an answer:
// the hourglass over every window and one application-wide event filter
// that swallows key, mouse and shortcut input. Messages keep flowing; only
// the user's input is refused.
#pragma once

#include <QObject>

namespace lumora::platform {

class InputLock : public QObject {
    Q_OBJECT
public:
    explicit InputLock(QObject* parent = nullptr);
    ~InputLock() override;

    void setLocked(bool locked);
    bool locked() const { return locked_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool locked_ = false;
};

}  // namespace lumora::platform
