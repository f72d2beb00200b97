// "Change X10 Base HouseCode" and its select form "Select X10 HouseCode".
#pragma once

#include "core/X10.h"

#include <QDialog>

class QButtonGroup;
class QPushButton;

namespace lumora {

enum class HouseCodeForm { Change, Select };

class HouseCodeDialog : public QDialog {
    Q_OBJECT
public:
    HouseCodeDialog(HouseCodeForm form, HouseCode current, QWidget* parent = nullptr);
    HouseCode choice() const { return choice_; }
    QPushButton* okButton() const { return ok_; }
    void chooseHouse(HouseCode house);

private:
    HouseCode choice_;
    QButtonGroup* houses_;
    QPushButton* ok_;
};

// `chooseHouseCode`: the chosen house index 0..15, or -2 when cancelled.
int chooseHouseCode(QWidget* parent, HouseCodeForm form, HouseCode current);

}  // namespace lumora
