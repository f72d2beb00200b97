/*
 * Builds two small modal dialogs and leaves their rules to ConditionalsModel and
 * acceptOffsetScale. In the conditionals dialog an edit goes straight into the model, and
 * showBoxes copies the model's state back to the check boxes. OK asks the model or
 * acceptOffsetScale to take the values, and the dialog closes only when that succeeds. The result
 * code is 1 for a stored change and 0 otherwise, which is what the callers of exec test.
 */
#include "events/gui/ConditionalsDialog.h"

#include "platform/DialogLook.h"
#include "platform/HelpViewer.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumora {
namespace {

// The dynamic property in which a widget carries its control number; control() searches for it.
constexpr const char* kControlId = "controlId";
constexpr int kOffsetHelpContext = 5;

// Returns the pointer with its own widget type, so a widget can be created, numbered and assigned
// in one expression without a cast.
template <typename W>
W* tagged(W* widget, int id)
{
    widget->setProperty(kControlId, id);
    return widget;
}

}  // namespace

// Ticks and names are read from model_, which the initializer list fills first. Each signal is
// connected after its widget has its starting value, so building the dialog writes nothing back to
// the model.
ConditionalsDialog::ConditionalsDialog(ConfigStore& config, ConditionState& conditions, QWidget* parent)
    : QDialog(parent), config_(config), conditions_(conditions), model_(conditions)
{
    setObjectName(QStringLiteral("CONDITIONAL"));
    setWindowTitle(tr("Set Conditionals"));

    vacation_ = tagged(new QCheckBox(tr("Vacation"), this), conditionalid::Vacation);
    vacation_->setChecked(model_.vacation());
    connect(vacation_, &QCheckBox::toggled, this, [this](bool on) { model_.setVacation(on); });

    auto* grid = new QGridLayout;
    grid->addWidget(vacation_, 0, 1, 1, 2);
    for (int p = 1; p <= ConditionState::kUserConditions; ++p) {
        // Positions count from 1 and the arrays from 0: position 3 is slot 2, with control numbers
        // 364 for the box and 373 for the name.
        const auto i = static_cast<std::size_t>(p - 1);
        auto* label = new QLabel(QString::number(p), this);
        boxes_[i] = tagged(new QCheckBox(this), conditionalid::Box1 + p - 1);
        boxes_[i]->setChecked(model_.ticked(p));
        names_[i] = tagged(new QLineEdit(QString::fromStdString(model_.name(p)), this), conditionalid::Name1 + p - 1);
        names_[i]->setMaxLength(static_cast<int>(ConditionState::kNameLength));
        names_[i]->setMinimumWidth(names_[i]->fontMetrics().averageCharWidth() * 26);
        label->setBuddy(names_[i]);
        grid->addWidget(label, p, 0);
        grid->addWidget(boxes_[i], p, 1);
        grid->addWidget(names_[i], p, 2);
        connect(boxes_[i], &QCheckBox::toggled, this, [this, p](bool on) { model_.setTicked(p, on); });
        // Each change of the text goes to the model at once. The boxes are then shown again,
        // because a new name may change which of them are ticked or enabled.
        connect(names_[i], &QLineEdit::textChanged, this, [this, p](const QString& text) {
            model_.setName(p, text.toStdString());
            showBoxes();
        });
    }

    auto* allOn = tagged(new QPushButton(tr("All On"), this), conditionalid::AllOn);
    auto* allOff = tagged(new QPushButton(tr("All Off"), this), conditionalid::AllOff);
    auto* ok = new QPushButton(tr("OK"), this);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    ok->setDefault(true);
    // Qt makes the buttons of a dialog auto-default, so a focused one would take Enter. With that
    // off, Enter stays with OK.
    for (QPushButton* b : {allOn, allOff, cancel})
        b->setAutoDefault(false);
    connect(allOn, &QPushButton::clicked, this, [this] {
        model_.allOn();
        showBoxes();
    });
    connect(allOff, &QPushButton::clicked, this, [this] {
        model_.allOff();
        showBoxes();
    });
    connect(ok, &QPushButton::clicked, this, &ConditionalsDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &ConditionalsDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(allOn);
    buttons->addWidget(allOff);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // The loop above set no enabled states; this call does, and it needs every box to exist.
    showBoxes();
    platform::settleDialog(*this, platform::DialogSizing::Fixed);
}

// Gives the first match, or null. A widget without the property reads as 0, so 0 is no usable
// number.
QWidget* ConditionalsDialog::control(int id) const
{
    for (QWidget* w : findChildren<QWidget*>())
        if (w->property(kControlId).toInt() == id)
            return w;
    return nullptr;
}

// The blockers keep setChecked from raising toggled, which would write the shown values back into
// the model halfway through the refresh.
void ConditionalsDialog::showBoxes()
{
    const QSignalBlocker blockVacation(vacation_);
    vacation_->setChecked(model_.vacation());
    for (int p = 1; p <= ConditionState::kUserConditions; ++p) {
        QCheckBox* b = box(p);
        const QSignalBlocker block(b);
        b->setChecked(model_.ticked(p));
        b->setEnabled(model_.boxEnabled(p));
    }
}

// Stored is the one outcome that closes the dialog. After Refused the cursor goes to the name the
// model objects to, with its text selected for retyping; after WriteFailed the dialog just stays
// open with the edits in place.
void ConditionalsDialog::accept()
{
    switch (model_.accept(config_, conditions_)) {
    case ConditionalsModel::Outcome::Stored: done(1); return;
    case ConditionalsModel::Outcome::Refused: {
        QLineEdit* field = nameField(model_.refusedPosition());
        field->setFocus();
        field->selectAll();
        return;
    }
    case ConditionalsModel::Outcome::WriteFailed: return;
    }
}

OffsetScaleDialog::OffsetScaleDialog(ConfigStore& config, int& offsetScale, std::function<void(int context)> showHelp,
                                     QWidget* parent)
    : QDialog(parent), config_(config), offsetScale_(offsetScale), showHelp_(std::move(showHelp))
{
    setObjectName(QStringLiteral("OFFSETVAL"));
    setWindowTitle(tr("Change Offset Scale"));
    auto* text = new QLabel(tr("Specify a multiplier to extend the\noffset range:"), this);
    field_ = tagged(new QLineEdit(QString::number(offsetScale_), this), offsetscaleid::Field);
    field_->setMaximumWidth(field_->fontMetrics().averageCharWidth() * 8);
    text->setBuddy(field_);
    auto* ok = new QPushButton(tr("OK"), this);
    auto* help = new QPushButton(tr("Help"), this);
    ok->setDefault(true);
    help->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &OffsetScaleDialog::accept);
    connect(help, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a caller without help may pass none.
        if (showHelp_)
            showHelp_(kOffsetHelpContext);
    });
    platform::helpOnF1(help);
    auto* row = new QHBoxLayout;
    row->addWidget(text);
    row->addWidget(field_, 0, Qt::AlignBottom);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    field_->selectAll();
    platform::settleDialog(*this, platform::DialogSizing::Fixed);
}

// A refused text keeps the dialog open. OK on an accepted but unchanged scale ends with 0, the
// same as closing without OK, so the caller does no refresh for it.
void OffsetScaleDialog::accept()
{
    if (!acceptOffsetScale(field_->text().toStdString(), config_, offsetScale_, changed_)) {
        field_->setFocus();
        field_->selectAll();
        return;
    }
    done(changed_ ? 1 : 0);
}

}  // namespace lumora
