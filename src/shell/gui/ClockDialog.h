// "X10 Clock": shows the CP290's clock (or, in demo mode, the PC's) and
// sets it.
#pragma once

#include "cp290/Cp290Link.h"
#include "shell/ClockEntry.h"

#include <QDialog>

#include <array>
#include <optional>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace lumora {

class ClockDialog : public QDialog {
    Q_OBJECT
public:
    ClockDialog(const Cp290Clock& values, const PcTime& now, QWidget* parent = nullptr);

    // After exec(): the clock to send, or nothing after Cancel.
    const std::optional<Cp290Clock>& toSend() const { return toSend_; }
    const ClockModel& model() const { return model_; }

    QLineEdit* timeField() const { return time_; }
    QPushButton* syncButton() const { return sync_; }
    QRadioButton* amButton() const { return am_; }
    QRadioButton* pmButton() const { return pm_; }
    QRadioButton* dayButton(int day) const { return days_[static_cast<std::size_t>(day)]; }

    // The edit field's lose-focus rule (also what tests call).
    void leaveTimeField();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showValues();
    void onChange();
    void onSync();
    void sendAndClose();

    ClockModel model_;
    PcTime now_;
    std::optional<Cp290Clock> toSend_;
    QLineEdit* time_;
    QRadioButton* am_;
    QRadioButton* pm_;
    std::array<QRadioButton*, 7> days_{};
    QPushButton* sync_;
};

// `openClockDialog`: with a port open the status answer has just arrived
// and is read first (LinkState back to Idle); in demo mode the values come
// from the PC's clock. Change or sync sends setClock with a port open.
void openClockDialog(QWidget* parent, Cp290Link& link);

}  // namespace lumora
