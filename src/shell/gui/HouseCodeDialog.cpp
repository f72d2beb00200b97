/*
 * Offers the sixteen house codes as radio buttons whose group ids are the house indexes 0 to 15. A
 * click stores its id in choice_, which the caller reads after the dialog is accepted.
 */
#include "shell/gui/HouseCodeDialog.h"

#include "platform/DialogLook.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lumora {

HouseCodeDialog::HouseCodeDialog(HouseCodeForm form, HouseCode current, QWidget* parent)
    : QDialog(parent), choice_(current)
{
    const bool select = form == HouseCodeForm::Select;
    setWindowTitle(select ? QStringLiteral("Select X10 HouseCode") : QStringLiteral("Change X10 Base HouseCode"));

    auto* grid = new QGridLayout;
    houses_ = new QButtonGroup(this);
    for (int h = 0; h < 16; ++h) {
        auto* b = new QRadioButton(QStringLiteral("&") + QChar(houseLetter(h)));
        b->setObjectName(QStringLiteral("house%1").arg(100 + h));
        houses_->addButton(b, h);
        // Four to a row: index 6 lands in row 1, column 2.
        grid->addWidget(b, h / 4, h % 4);
    }
    // The mask keeps the id within 0..15, as button() returns null for an unknown one; 17 checks
    // button 1. setChecked() raises no idClicked, so choice_ keeps the constructor's value until a
    // click.
    houses_->button(current & 15)->setChecked(true);

    auto* buttons = new QDialogButtonBox;
    ok_ = buttons->addButton(select ? QStringLiteral("OK") : QStringLiteral("Change"), QDialogButtonBox::AcceptRole);
    ok_->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);

    connect(houses_, &QButtonGroup::idClicked, this, [this](int h) { choice_ = h; });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    platform::settleDialog(*this);
}

void HouseCodeDialog::chooseHouse(HouseCode house)
{
    // click() rather than setChecked(), because only a click raises idClicked and so updates
    // choice_.
    houses_->button(house & 15)->click();
}

int chooseHouseCode(QWidget* parent, HouseCodeForm form, HouseCode current)
{
    HouseCodeDialog dialog(form, current, parent);
    // Index 0 is a valid house, so cancelling needs a negative value; the frame tests for below 0.
    return dialog.exec() == QDialog::Accepted ? dialog.choice() : -2;
}

}  // namespace lumora
