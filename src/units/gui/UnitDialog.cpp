/*
 * Builds the dialog that edits a unit's house code, unit number, texts and icon type, and keeps
 * its widgets in step with a UnitDialogModel. Clicks and typing go straight into the model, while
 * showAddress, fillTypeList and showSelectedType copy the model's state back to the screen. The
 * Add and OK buttons go through press, where the model decides whether the dialog closes. Change
 * and New open an IconDialog on the shared type list, and a stored result makes the list be
 * rebuilt.
 */
#include "units/gui/UnitDialog.h"

#include "platform/DialogLook.h"
#include "units/gui/BuiltinIcons.h"
#include "units/gui/IconDialog.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lumora {

namespace {

// Auto-default is switched off because a QDialog otherwise lets Enter press whichever button has
// the focus. With it off, Enter goes to the one button marked default, which is OK.
QPushButton* button(const QString& text, int id)
{
    auto* b = new QPushButton(text);
    b->setObjectName(QStringLiteral("id%1").arg(id));
    b->setAutoDefault(false);
    return b;
}

}  // namespace

UnitDialog::UnitDialog(const UnitTable& table, IconTypeList& types, UnitStateTable& states, ConfigStore& config,
                       HouseCode baseHouse, UnitDialogMode mode, IconFileLoader loader, IconFileChooser chooser,
                       QWidget* parent)
    : QDialog(parent), model_(table, types, states, config, baseHouse, mode), iconTypes_(types), config_(config),
      loader_(std::move(loader)), chooser_(std::move(chooser))
{
    setWindowTitle(QString::fromStdString(model_.caption()));

    auto* houseBox = new QGroupBox(QStringLiteral("&HouseCode"));
    auto* houseGrid = new QGridLayout(houseBox);
    auto* houseGroup = new QButtonGroup(this);
    auto* unitBox = new QGroupBox(QStringLiteral("&Unit(s)"));
    auto* unitGrid = new QGridLayout(unitBox);
    auto* unitGroup = new QButtonGroup(this);
    // House ids run from 0 to 15, but unit ids from 1 to 16, since the click handlers pass the id
    // on to the model unchanged. For i = 6 this makes house G with id 6 and unit 7 with id 7, both
    // in row 1, column 2 of their grids and at index 6 of their arrays.
    for (int i = 0; i < 16; ++i) {
        auto* h = new QRadioButton(QString(QChar('A' + i)));
        h->setObjectName(QStringLiteral("id%1").arg(100 + i));
        houseGroup->addButton(h, i);
        houseGrid->addWidget(h, i / 4, i % 4);
        houses_[static_cast<std::size_t>(i)] = h;
        auto* u = new QRadioButton(QString::number(i + 1));
        u->setObjectName(QStringLiteral("id%1").arg(200 + i));
        unitGroup->addButton(u, i + 1);
        unitGrid->addWidget(u, i / 4, i % 4);
        units_[static_cast<std::size_t>(i)] = u;
    }
    connect(houseGroup, &QButtonGroup::idClicked, this, [this](int house) { model_.clickHouse(house); });
    connect(unitGroup, &QButtonGroup::idClicked, this, [this](int unit) { model_.clickUnit(unit); });

    location_ = new QLineEdit(QString::fromStdString(model_.location()));
    location_->setObjectName(QStringLiteral("id223"));
    // The limit also cuts a longer text that is already in the field, and press() later hands the
    // model what the field then holds.
    location_->setMaxLength(kUnitTextLimit);
    description_ = new QLineEdit(QString::fromStdString(model_.description()));
    description_->setObjectName(QStringLiteral("id222"));
    description_->setMaxLength(kUnitTextLimit);
    auto* texts = new QFormLayout;
    texts->addRow(QStringLiteral("&Location:"), location_);
    texts->addRow(QStringLiteral("&Description:"), description_);

    auto* typeBox = new QGroupBox(QStringLiteral("&Type"));
    auto* typeLayout = new QGridLayout(typeBox);
    onIcon_ = new QLabel;
    onIcon_->setObjectName(QStringLiteral("id240"));
    offIcon_ = new QLabel;
    offIcon_->setObjectName(QStringLiteral("id241"));
    for (QLabel* l : {onIcon_, offIcon_}) {
        l->setFixedSize(36, 36);
        l->setAlignment(Qt::AlignCenter);
        l->setFrameShape(QFrame::StyledPanel);
    }
    types_ = new QListWidget;
    types_->setObjectName(QStringLiteral("id226"));
    types_->setIconSize(QSize(24, 24));
    types_->setMinimumHeight(8 * 26);
    auto* change = button(QStringLiteral("Chan&ge"), 243);
    auto* create = button(QStringLiteral("&New"), 242);
    auto* icons = new QHBoxLayout;
    icons->addWidget(onIcon_);
    icons->addWidget(offIcon_);
    icons->addStretch();
    typeLayout->addLayout(icons, 0, 0);
    typeLayout->addWidget(types_, 0, 1, 3, 1);
    typeLayout->addWidget(new QLabel(QStringLiteral("Use external icon:")), 1, 0, Qt::AlignLeft | Qt::AlignBottom);
    auto* typeButtons = new QHBoxLayout;
    typeButtons->addWidget(change);
    typeButtons->addWidget(create);
    typeLayout->addLayout(typeButtons, 2, 0);

    auto* add = button(QString::fromStdString(model_.addButtonText()), 250);
    auto* ok = button(QStringLiteral("&OK"), 1);
    ok->setDefault(true);
    auto* cancel = button(QStringLiteral("&Cancel"), 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(add);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* top = new QHBoxLayout;
    top->addWidget(houseBox);
    top->addWidget(unitBox);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(texts);
    layout->addWidget(typeBox);
    layout->addLayout(buttons);

    connect(location_, &QLineEdit::textEdited, this, [this](const QString& t) { model_.setLocation(t.toStdString()); });
    connect(description_, &QLineEdit::textEdited, this,
            [this](const QString& t) { model_.setDescription(t.toStdString()); });
    // The row is -1 when the list has no current item; the model then keeps its selection.
    connect(types_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) {
            model_.selectListIndex(row);
            showSelectedType();
        }
    });
    connect(types_, &QListWidget::itemDoubleClicked, this, [this] { changeType(); });
    connect(change, &QPushButton::clicked, this, &UnitDialog::changeType);
    connect(create, &QPushButton::clicked, this, &UnitDialog::newType);
    connect(add, &QPushButton::clicked, this, [this] { press(UnitDialogModel::Button::Add); });
    connect(ok, &QPushButton::clicked, this, [this] { press(UnitDialogModel::Button::Ok); });
    // Cancel closes with 0 and does not call the model, the same result that Esc gives through
    // QDialog's own reject().
    connect(cancel, &QPushButton::clicked, this, [this] { done(0); });

    // The buttons start unchecked and the list empty, so both are filled from the model here.
    // Nothing echoes back through the connections above: setChecked does not emit idClicked, and
    // fillTypeList blocks the list's signals.
    showAddress();
    fillTypeList();
    platform::settleDialog(*this);
}

// Needs a house of 0..15 and a unit of 1..16, as both index the arrays directly: unit 5 checks
// units_[4], while unit 0 would fall outside. Checking one button unchecks the others in its
// group.
void UnitDialog::showAddress()
{
    houses_[static_cast<std::size_t>(model_.house())]->setChecked(true);
    units_[static_cast<std::size_t>(model_.unit() - 1)]->setChecked(true);
}

void UnitDialog::fillTypeList()
{
    // Without the block, clearing and reselecting would emit currentRowChanged and write passing
    // rows into the model as the user's choice. That is also why showSelectedType is called by
    // hand at the end.
    QSignalBlocker block(types_);
    types_->clear();
    // Row r lists type r + 1 (the list leaves out "Unknown"); each row
    // shows its type's "on" picture beside the name.
    const std::vector<std::string> names = model_.typeNames();
    for (std::size_t r = 0; r < names.size(); ++r) {
        auto* item = new QListWidgetItem(QString::fromStdString(names[r]), types_);
        const int index = static_cast<int>(r) + 1;
        // A name with no matching entry in the type list keeps its row, just without a picture.
        if (index < iconTypes_.size())
            if (const IconRef& picture = iconTypes_.at(index).onIcon) {
                // The same colours in the highlighted row, not a tinted copy.
                const QPixmap pixmap = QPixmap::fromImage(pictureToImage(*picture));
                QIcon icon(pixmap);
                icon.addPixmap(pixmap, QIcon::Selected);
                item->setIcon(icon);
            }
    }
    types_->setCurrentRow(model_.selectedListIndex());
    showSelectedType();
}

void UnitDialog::showSelectedType()
{
    const IconType* t = model_.selectedType();
    auto show = [](QLabel* label, const IconRef& icon) {
        // An empty pixmap clears the label, so the picture of the type shown before does not
        // linger.
        label->setPixmap(icon ? QPixmap::fromImage(pictureToImage(*icon)) : QPixmap());
    };
    show(onIcon_, t ? t->onIcon.get() : nullptr);
    show(offIcon_, t ? t->offIcon.get() : nullptr);
}

void UnitDialog::press(UnitDialogModel::Button which)
{
    // The texts are read from the fields once more, so the model acts on exactly what is on
    // screen.
    model_.setLocation(location_->text().toStdString());
    model_.setDescription(description_->text().toStdString());
    const auto next = model_.press(which);
    // The model may stay open after a press, so the buttons are set again to the house and unit it
    // now holds.
    showAddress();
    if (next == UnitDialogModel::Next::Close)
        done(model_.result());
}

void UnitDialog::runIconDialog(IconType* type)
{
    IconDialog dialog(iconTypes_, config_, type, loader_, chooser_, this);
    // Only 1 means that something was stored; on any other result the list and the selection stay
    // as they were.
    if (dialog.exec() != 1)
        return;
    // The selection must be set before the refill, because fillTypeList takes the current row from
    // the model. The refill is needed even for the same type, whose name or picture may have
    // changed.
    if (IconType* worked = dialog.model().workedOn())
        model_.selectType(worked);
    fillTypeList();
}

void UnitDialog::changeType()
{
    // The model hands out a const pointer, so the type is looked up by index to get one that can
    // be changed. If it is not in the list, the icon dialog opens for a new type instead.
    const int index = iconTypes_.indexOf(model_.selectedType());
    runIconDialog(index >= 0 ? &iconTypes_.at(index) : nullptr);
}

void UnitDialog::newType()
{
    runIconDialog(nullptr);
}

}  // namespace lumora
