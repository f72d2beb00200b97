/*
 * Offers the COM names and the demo mode as radio buttons, with a device box beside each COM name.
 * Clicking a radio button goes to choosePort, and picking or typing a device goes to chooseDevice;
 * both write to the configuration immediately, so accepting the dialog has nothing left to save.
 * The configuration is held by reference and must outlive the dialog.
 */
#include "configurator/gui/CommDialog.h"

#include "core/ConfigKeys.h"
#include "platform/DialogLook.h"
#include "shared/gui/OkHelpButtons.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPortInfo>
#include <QVBoxLayout>

namespace lumora {

std::vector<SerialPortChoice> systemSerialPorts()
{
    std::vector<SerialPortChoice> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SerialPortChoice c;
        c.device = info.systemLocation().toStdString();
        QString label = info.systemLocation();
        if (!info.description().isEmpty())
            label += QStringLiteral(" - ") + info.description();
        // The ids are padded to four hexadecimal digits, so 0x403 appears as "0403".
        if (info.hasVendorIdentifier() && info.hasProductIdentifier())
            label += QStringLiteral(" (USB %1:%2)")
                         .arg(info.vendorIdentifier(), 4, 16, QLatin1Char('0'))
                         .arg(info.productIdentifier(), 4, 16, QLatin1Char('0'));
        c.label = label.toStdString();
        ports.push_back(std::move(c));
    }
    return ports;
}

int commPreselection(const ConfigStore& config)
{
    const auto port = config.readString(SEC_INTERFACE, KEY_PORT);
    // An absent key ends the loop before its first comparison and gives 4, the demo button.
    for (int i = 0; port && i < 4; ++i)
        if (*port == kComPortNames[i])
            return i;
    return 4;
}

CommDialog::CommDialog(ConfigStore& config, const std::vector<SerialPortChoice>& ports, QWidget* parent)
    : QDialog(parent), config_(config)
{
    setObjectName(QStringLiteral("COMM"));
    setWindowTitle(QStringLiteral("Select CP-290 COM Port"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    auto* group = new QButtonGroup(this);
    static constexpr const char* kRadioTexts[5] = {"COM&1", "COM&2", "COM&3", "COM&4", "&Demo (no CP-290)"};
    for (int i = 0; i < 5; ++i) {
        radios_[i] = new QRadioButton(QString::fromLatin1(kRadioTexts[i]), this);
        // Button ids run on from Com1, 210 to 214, so the last one equals commid::Demo, and
        // subtracting Com1 gives the index again.
        radios_[i]->setProperty("controlId", commid::Com1 + i);
        group->addButton(radios_[i], commid::Com1 + i);
        grid->addWidget(radios_[i], i, 0);
    }
    for (int i = 0; i < 4; ++i) {
        auto* box = new QComboBox(this);
        box->setEditable(true);
        box->setMinimumContentsLength(28);
        box->setToolTip(QStringLiteral("The serial device behind COM%1").arg(i + 1));
        // The configured device comes first, even when it is not plugged in, and is skipped in the
        // system's list below so that it does not appear twice.
        const QString current = QString::fromStdString(comDevicePath(config, i));
        box->addItem(current, current);
        for (const auto& p : ports) {
            const QString device = QString::fromStdString(p.device);
            if (device != current)
                box->addItem(QString::fromStdString(p.label), device);
        }
        box->setCurrentIndex(0);
        devices_[i] = box;
        grid->addWidget(box, i, 1);
        // Picking from the list and finishing typed text raise different signals, so both are
        // connected. An unchanged path is not written again.
        connect(box, &QComboBox::activated, this, [this, i] { chooseDevice(i); });
        connect(box->lineEdit(), &QLineEdit::editingFinished, this, [this, i] { chooseDevice(i); });
    }
    layout->addLayout(grid);
    layout->addWidget(new QLabel(QStringLiteral("Use the Interface menu to change"), this));
    layout->addWidget(new QLabel(QStringLiteral("later."), this));

    layout->addWidget(okHelpButtons(this, commid::Help, 2));

    // Checking a button from code does not raise idClicked, so opening the dialog writes nothing.
    radios_[commPreselection(config)]->setChecked(true);
    connect(group, &QButtonGroup::idClicked, this, &CommDialog::choosePort);
    platform::settleDialog(*this);
}

QRadioButton* CommDialog::radio(int id) const
{
    const int i = id - commid::Com1;
    return i >= 0 && i < 5 ? radios_[i] : nullptr;
}

void CommDialog::closeEvent(QCloseEvent* event)
{
    // QDialog's own handler would call reject, which is empty here, and the dialog would stay
    // open; the event is therefore ignored and accept ends the dialog.
    event->ignore();
    accept();
}

void CommDialog::choosePort(int id)
{
    const int i = id - commid::Com1;
    // Id 212 gives index 2 and stores the third COM name. Demo gives 4 and deletes the key, which
    // commPreselection reads back as demo.
    if (i >= 0 && i < 4)
        config_.noteWrite(config_.writeString(SEC_INTERFACE, KEY_PORT, kComPortNames[i]));
    else
        config_.noteWrite(config_.deleteKey(SEC_INTERFACE, KEY_PORT));
}

void CommDialog::chooseDevice(int comIndex)
{
    QComboBox* box = devices_[comIndex];
    // A listed device carries its path; a typed one is the text itself.
    QString device = box->currentText();
    const int listed = box->findText(device);
    // An editable box can add typed text as an item of its own, without data; then the text itself
    // is the path.
    if (listed >= 0 && box->itemData(listed).isValid())
        device = box->itemData(listed).toString();
    device = device.trimmed();
    // An emptied box keeps the stored device.
    if (device.isEmpty() || device.toStdString() == comDevicePath(config_, comIndex))
        return;
    const std::string key = "COM" + std::to_string(comIndex + 1);
    config_.noteWrite(config_.writeString(SEC_DEVICES, key, device.toStdString()));
}

}  // namespace lumora
