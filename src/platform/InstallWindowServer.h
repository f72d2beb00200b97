// How the installer's main window (class "Install", title "LumSetup") can be
// found by other programs: it keeps a local server, named after class and
// title, in the user's runtime directory for as long as it exists.
#pragma once

#include <QString>

class QLocalServer;
class QObject;

namespace lumora::platform {

// The full path of the local server.
QString installWindowServerPath();

// True while an installer window exists.
bool installWindowExists();

// Starts the server for the window; nothing when another installer window
// holds it.
QLocalServer* listenAsInstallWindow(QObject* parent);

}  // namespace lumora::platform
