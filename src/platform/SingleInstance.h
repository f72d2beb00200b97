// One LUMORA per configuration: the first start listens on a local socket
// named after the main window's class name in the user's runtime
// directory; a later start connects, asks the first to come to the front,
// and ends without using its own command line.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QLocalServer;

namespace lumora::platform {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // className: "X10". The socket name also carries the Windows directory,
    // so that separate configurations (and parallel tests) never meet.
    explicit SingleInstance(const QString& className, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when another instance answered and was asked to come forward.
    // A command-line file goes along, as its raw bytes (bit 7 of the first
    // byte included); the first instance opens it.
    bool bringRunningInstanceForward(const QByteArray& commandLineFile = {});
    // Starts listening; false when the socket cannot be set up.
    bool listen();
    QString serverName() const { return name_; }

signals:
    void activationRequested();
    // A later start's command-line file, its bytes as they were given.
    void fileForwarded(const QByteArray& rawFile);

private:
    QString name_;
    QLocalServer* server_ = nullptr;
};

}  // namespace lumora::platform
