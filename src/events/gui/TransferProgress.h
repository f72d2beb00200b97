// The progress dialogs of the transfers: "DOWNLOAD" ("Downloading Events",
// "Doing event: ", the number in control 300 and "Stop Download") and
// "UPLOAD" ("Uploading Events", "Doing event: ", control 300). Modeless and
// without a caption; the one button sets the stop request.
#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

namespace lumora {

class TransferProgress : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Download, Upload };
    // onStop: "Stop Download" was pressed.
    TransferProgress(Kind kind, QWidget* owner, std::function<void()> onStop = {});

    Kind kind() const { return kind_; }
    void setText(const QString& text);
    QString text() const;
    QLabel* counter() const { return counter_; }
    QPushButton* stopButton() const { return stop_; }

private:
    Kind kind_;
    QLabel* counter_ = nullptr;
    QPushButton* stop_ = nullptr;
};

}  // namespace lumora
