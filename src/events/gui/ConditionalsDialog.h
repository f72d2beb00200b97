// "Set Conditionals" (CONDITIONAL, CONDITIONALPROC) and "Change Offset
// Scale" (OFFSETVAL, OFFSETVALPROC): the widgets over ConditionalsModel.
#pragma once

#include "core/ConfigStore.h"
#include "events/ConditionalsModel.h"

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QLineEdit;

namespace lumora {

namespace conditionalid {
inline constexpr int AllOn = 227;
inline constexpr int AllOff = 228;
inline constexpr int Vacation = 361;
// Position p has the number Box1 + p - 1, so position 8 is 369. Name1 counts in the same way.
inline constexpr int Box1 = 362;   // 362..369
inline constexpr int Name1 = 371;  // 371..378
}  // namespace conditionalid

// Holds references to the caller's config and conditions, so both must outlive the dialog. The
// widget pointers are not owned here: Qt deletes the widgets with their parent.
class ConditionalsDialog : public QDialog {
    Q_OBJECT
public:
    ConditionalsDialog(ConfigStore& config, ConditionState& conditions, QWidget* parent = nullptr);

    ConditionalsModel& model() { return model_; }
    // The position must be 1 to kUserConditions. There is no range check, and 0 would wrap to a
    // huge index.
    QCheckBox* box(int position) const { return boxes_[static_cast<std::size_t>(position - 1)]; }
    QLineEdit* nameField(int position) const { return names_[static_cast<std::size_t>(position - 1)]; }
    QCheckBox* vacationBox() const { return vacation_; }
    QWidget* control(int id) const;

    void accept() override;
    // Escape and the window's close button also end here, with the code for no change.
    void reject() override { done(0); }

private:
    void showBoxes();

    ConfigStore& config_;
    ConditionState& conditions_;
    ConditionalsModel model_;
    QCheckBox* vacation_ = nullptr;
    std::array<QCheckBox*, ConditionState::kUserConditions> boxes_{};
    std::array<QLineEdit*, ConditionState::kUserConditions> names_{};
};

namespace offsetscaleid {
inline constexpr int Field = 331;
}  // namespace offsetscaleid

class OffsetScaleDialog : public QDialog {
    Q_OBJECT
public:
    OffsetScaleDialog(ConfigStore& config, int& offsetScale, std::function<void(int context)> showHelp,
                      QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    bool changedMark() const { return changed_; }

    void accept() override;
    void reject() override { done(0); }

private:
    ConfigStore& config_;
    // The caller's own variable, so an accepted scale is in place when exec returns.
    int& offsetScale_;
    std::function<void(int)> showHelp_;
    QLineEdit* field_ = nullptr;
    // Set through a reference by acceptOffsetScale; it decides between the result codes 1 and 0.
    bool changed_ = false;
};

}  // namespace lumora
