// "Select CP-290 COM Port" (COMM): which of COM1..COM4 the CP290 is on, or
// demo mode, and which of the system's serial devices stands behind each
// COM name ([Devices] COM1..COM4). Every choice is written at once.
#pragma once

#include "core/ConfigStore.h"

#include <QDialog>

#include <string>
#include <vector>

class QComboBox;
class QRadioButton;

namespace lumora {

namespace commid {
inline constexpr int Com1 = 210;  // ..213 for COM4
inline constexpr int Demo = 214;
inline constexpr int Help = 170;
}  // namespace commid

// A serial device the system has, as the dialog offers it.
struct SerialPortChoice {
    std::string device;  // "/dev/ttyUSB0"
    std::string label;   // device, description and USB vendor:product
};
std::vector<SerialPortChoice> systemSerialPorts();

// The radio button "Port" selects: 0..3 for exactly "COM1:".."COM4:",
// otherwise (absent, "COM2", "com1:") 4, demo.
int commPreselection(const ConfigStore& config);

class CommDialog : public QDialog {
    Q_OBJECT
public:
    CommDialog(ConfigStore& config, const std::vector<SerialPortChoice>& ports, QWidget* parent = nullptr);

    QRadioButton* radio(int id) const;
    QComboBox* device(int comIndex) const { return devices_[comIndex]; }

    // There is no cancel: the escape key does nothing, closing is OK.
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void choosePort(int id);
    void chooseDevice(int comIndex);

    ConfigStore& config_;
    QRadioButton* radios_[5] = {};
    QComboBox* devices_[4] = {};
};

}  // namespace lumora
