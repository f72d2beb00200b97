// The installer's three dialogs: "INSTALLDIR" (the install directory),
// "G1".."G5" (the file groups) and "NEWDISK" (the disk prompt). The window
// asks through this interface, so that tests can answer in its place.
#pragma once

#include "installer/InstallInf.h"

#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace lumora::installer {

class InstallDialogs {
public:
    virtual ~InstallDialogs() = default;
    // The edited directory after OK; nothing when closed otherwise.
    virtual std::optional<std::string> installDirectory(const std::string& productName,
                                                        const std::string& directory) = 0;
    // One state per group position after OK; nothing after CANCEL.
    virtual std::optional<std::vector<bool>> fileGroups(int freeSpace, const NumberedList& groups) = 0;
    // The edited source directory after OK; nothing after CANCEL.
    virtual std::optional<std::string> newDisk(const std::string& label, const std::string& source) = 0;
};

// The real dialogs, modal to owner.
class QtInstallDialogs : public InstallDialogs {
public:
    explicit QtInstallDialogs(QWidget* owner) : owner_(owner) {}
    std::optional<std::string> installDirectory(const std::string& productName, const std::string& directory) override;
    std::optional<std::vector<bool>> fileGroups(int freeSpace, const NumberedList& groups) override;
    std::optional<std::string> newDisk(const std::string& label, const std::string& source) override;

private:
    QWidget* owner_;
};

}  // namespace lumora::installer
