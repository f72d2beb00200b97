// UNITS (UNITSPROC): add units one after another, or change one unit.
#pragma once

#include "units/UnitDialogModel.h"
#include "units/gui/UnitsGui.h"

#include <QDialog>

#include <array>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace lumora {

// The type list and configuration are held by reference and must outlive the dialog, while the
// loader and chooser are its own. The widgets are owned through Qt's parent chain, so the plain
// pointers here are never deleted by hand.
class UnitDialog : public QDialog {
    Q_OBJECT
public:
    UnitDialog(const UnitTable& table, IconTypeList& types, UnitStateTable& states, ConfigStore& config,
               HouseCode baseHouse, UnitDialogMode mode, IconFileLoader loader, IconFileChooser chooser,
               QWidget* parent = nullptr);

    UnitDialogModel& model() { return model_; }
    // 0 when nothing was stored, else house x 256 + unit of the shown address.
    int storedAddress() const { return model_.result(); }

    // house must be 0..15; it is the index itself and is not checked.
    QRadioButton* houseButton(HouseCode house) const { return houses_[static_cast<std::size_t>(house)]; }
    // unit must be 1..16, and unit 1 is at index 0.
    QRadioButton* unitButton(int unit) const { return units_[static_cast<std::size_t>(unit - 1)]; }
    QListWidget* typeList() const { return types_; }
    QLineEdit* locationEdit() const { return location_; }
    QLineEdit* descriptionEdit() const { return description_; }

    void press(UnitDialogModel::Button button);
    void changeType();  // "Chan&ge"
    void newType();     // "&New"

private:
    void fillTypeList();
    void showSelectedType();
    void showAddress();
    void runIconDialog(IconType* type);
    // Esc and the close box end the dialog just as the Cancel button does.
    void reject() override { done(0); }

    UnitDialogModel model_;
    // The nested icon dialog works on this same list, which is why the rows are rebuilt after it
    // stored something.
    IconTypeList& iconTypes_;
    ConfigStore& config_;
    IconFileLoader loader_;
    IconFileChooser chooser_;
    std::array<QRadioButton*, 16> houses_{};
    std::array<QRadioButton*, 16> units_{};
    QLineEdit* location_;
    QLineEdit* description_;
    QLabel* onIcon_;
    QLabel* offIcon_;
    QListWidget* types_;
};

}  // namespace lumora
