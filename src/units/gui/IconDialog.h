// ICON (ICONPROC): a new icon type from two .ICO files, or a new name,
// class or icons for an existing one.
#pragma once

#include "units/IconDialogModel.h"
#include "units/gui/UnitsGui.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QRadioButton;

namespace lumora {

class IconDialog : public QDialog {
    Q_OBJECT
public:
    // type: the type to change, or nullptr for a new one.
    IconDialog(IconTypeList& types, ConfigStore& config, IconType* type, IconFileLoader loader, IconFileChooser chooser,
               QWidget* parent = nullptr);

    IconDialogModel& model() { return model_; }
    // 1 when something was stored, 2 otherwise (also the exec() result).
    int storedResult() const { return model_.result(); }

    void chooseOn();
    void chooseOff();
    void pressOk();
    void pressCancel();

private:
    void showIcons();
    void reject() override { pressCancel(); }

    IconDialogModel model_;
    IconFileChooser chooser_;
    QLabel* onIcon_;
    QLabel* offIcon_;
    QLabel* onFile_;
    QLabel* offFile_;
    QRadioButton* lampType_;
    QRadioButton* applianceType_;
    QLineEdit* name_;
};

}  // namespace lumora
