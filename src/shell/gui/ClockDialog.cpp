/*
 * Lets the user edit a clock value and sends the result to the CP290. ClockModel holds the hour,
 * minute and day being edited, and the widgets are filled from it. Change and the sync button both
 * end in sendAndClose(), which fills toSend_ and closes the dialog. openClockDialog() supplies the
 * starting values, reads toSend_ after exec(), stores it in the link and, with a port open, sends
 * it.
 */
#include "shell/gui/ClockDialog.h"

#include "core/Messages.h"
#include "platform/DialogLook.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lumora {
namespace {

// Indexed by day number, with Monday as 0. Thu and Sun use their second letter as shortcut because
// T and S are taken by Tue and Sat.
constexpr std::array<const char*, 7> kDayTexts = {"&Mon", "&Tue", "&Wed", "T&hu", "&Fri", "&Sat", "S&un"};

}  // namespace

ClockDialog::ClockDialog(const Cp290Clock& values, const PcTime& now, QWidget* parent)
    : QDialog(parent), model_(values.hour, values.minute, values.dayMask), now_(now)
{
    setWindowTitle(QStringLiteral("X10 Clock"));

    time_ = new QLineEdit;
    time_->setObjectName(QStringLiteral("time"));
    time_->setMaxLength(8);
    time_->installEventFilter(this);
    auto* timeLabel = new QLabel(QStringLiteral("Time:"));
    timeLabel->setBuddy(time_);
    am_ = new QRadioButton(QStringLiteral("&AM"));
    pm_ = new QRadioButton(QStringLiteral("&PM"));
    auto* ampm = new QButtonGroup(this);
    ampm->addButton(am_);
    ampm->addButton(pm_);
    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(timeLabel);
    timeRow->addWidget(time_);
    timeRow->addWidget(am_);
    timeRow->addWidget(pm_);
    timeRow->addStretch();

    auto* dayBox = new QGroupBox(QStringLiteral("Day"));
    auto* dayGrid = new QGridLayout(dayBox);
    auto* dayGroup = new QButtonGroup(this);
    for (int d = 0; d < 7; ++d) {
        days_[static_cast<std::size_t>(d)] =
            new QRadioButton(QString::fromLatin1(kDayTexts[static_cast<std::size_t>(d)]));
        // The day number is the button's id, so idClicked can pass it straight to chooseDay().
        // Rows hold four days: Fri (4) starts the second row.
        dayGroup->addButton(days_[static_cast<std::size_t>(d)], d);
        dayGrid->addWidget(days_[static_cast<std::size_t>(d)], d / 4, d % 4);
    }

    sync_ = new QPushButton(QString::fromStdString(syncButtonCaption(now_)));
    sync_->setObjectName(QStringLiteral("sync"));
    // Keeps the sync button from becoming the default when it has the focus, so Change stays the
    // button that Enter presses.
    sync_->setAutoDefault(false);

    auto* buttons = new QDialogButtonBox;
    auto* change = buttons->addButton(QStringLiteral("Change"), QDialogButtonBox::AcceptRole);
    change->setObjectName(QStringLiteral("change"));
    change->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(timeRow);
    layout->addWidget(dayBox);
    layout->addWidget(new QLabel(QStringLiteral("Sync with system clock:")));
    layout->addWidget(sync_);
    layout->addWidget(buttons);

    // clicked is emitted for user actions but not for setChecked(), so filling the widgets from
    // the model does not feed back into it.
    connect(am_, &QRadioButton::clicked, this, [this] { model_.chooseAm(); });
    connect(pm_, &QRadioButton::clicked, this, [this] { model_.choosePm(); });
    connect(dayGroup, &QButtonGroup::idClicked, this, [this](int day) { model_.chooseDay(day); });
    connect(sync_, &QPushButton::clicked, this, &ClockDialog::onSync);
    connect(change, &QPushButton::clicked, this, &ClockDialog::onChange);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    showValues();
    platform::settleDialog(*this);
}

void ClockDialog::showValues()
{
    time_->setText(QString::fromStdString(model_.fieldText()));
    (model_.pm() ? pm_ : am_)->setChecked(true);
    days_[static_cast<std::size_t>(model_.selectedDay())]->setChecked(true);
}

bool ClockDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == time_ && event->type() == QEvent::FocusOut)
        leaveTimeField();
    return QDialog::eventFilter(watched, event);
}

void ClockDialog::leaveTimeField()
{
    // The field is rewritten from the model whether or not the text was accepted; a refusal only
    // adds the beep.
    if (!model_.leaveField(time_->text().toStdString()))
        beep();
    time_->setText(QString::fromStdString(model_.fieldText()));
    (model_.pm() ? pm_ : am_)->setChecked(true);
}

void ClockDialog::onChange()
{
    // The text is passed in again because Enter can trigger Change while the field still has the
    // focus, before leaveTimeField() has run. On refusal the dialog stays open and toSend_ stays
    // empty.
    if (!model_.change(time_->text().toStdString())) {
        beep();
        return;
    }
    sendAndClose();
}

void ClockDialog::onSync()
{
    model_.sync(now_);
    sendAndClose();
}

void ClockDialog::sendAndClose()
{
    // The only place that sets toSend_, so Cancel leaves it empty.
    toSend_ = Cp290Clock{model_.hour(), model_.minute(), model_.dayMask()};
    accept();
}

void openClockDialog(QWidget* parent, Cp290Link& link)
{
    const PcTime now = pcTimeNow();
    if (link.portOpen()) {
        link.readStatusForClockDialog();
    } else {
        // The link's clock takes the PC's time here even if the dialog is then cancelled.
        link.clock() = Cp290Clock{now.hour, now.minute, dayMaskOfWeekday(now.weekday)};
    }
    ClockDialog dialog(link.clock(), now, parent);
    dialog.exec();
    if (!dialog.toSend())
        return;
    // Stored in the link in demo mode too; only the sending needs a port.
    link.clock() = *dialog.toSend();
    if (link.portOpen()) {
        link.setClock(link.clock().hour, link.clock().minute, link.clock().dayMask);
        link.startWait(LinkState::AwaitAck, cp290wait::Ack);
    }
}

}  // namespace lumora
