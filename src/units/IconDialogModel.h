// The icon dialog's rules (ICON): a new type from two icon files, or a new
// name, class or icons for an existing type, stored in [LampIcons] or
// [OtherIcons].
#pragma once

#include "core/ConfigStore.h"
#include "units/IconTypes.h"

#include <functional>
#include <string>

namespace lumora {

// A path as the dialog shows it in 28 characters: whole when it fits, else
// the longest leading directory part that leaves room for "...", the
// separator and the file name, else the file name alone.
std::string shortenIconPath(std::string_view path, std::size_t limit = 28);

// Shown (no caption, warning icon) by OK when the name could not stand as a
// key of [LampIcons] or [OtherIcons], or a chosen path holds a line break;
// the dialog stays open.
inline constexpr const char* kIconNameSyntaxMessage =
    "An icon type name cannot contain line breaks, \"=\", \"[\" or \"]\", start with \";\" "
    "or start or end with a blank.";
inline constexpr const char* kIconPathLineBreakMessage = "Icon file names cannot contain line breaks.";

class IconDialogModel {
public:
    using Loader = std::function<IconRef(const std::string& path)>;

    // type: the type to change, or nullptr to make a new one.
    IconDialogModel(IconTypeList& types, ConfigStore& config, IconType* type, Loader loader);

    bool changeMode() const { return type_ != nullptr; }
    std::string caption() const { return changeMode() ? "Change an Icon" : "Add New Icon"; }

    IconClass iconClass() const { return class_; }
    void setClass(IconClass iconClass) { class_ = iconClass; }
    const std::string& name() const { return name_; }
    void setName(std::string name);

    // Loads the chosen file; on failure "Could not load icon from %s" and the
    // previous pending icon stays. Returns whether it loaded.
    bool chooseOnFile(const std::string& path) { return choose(path, pendingOn_, onPath_); }
    bool chooseOffFile(const std::string& path) { return choose(path, pendingOff_, offPath_); }

    // What the two frames show: the pending icon, else the type's current one.
    IconRef shownOnIcon() const;
    IconRef shownOffIcon() const;
    const std::string& onPath() const { return onPath_; }
    const std::string& offPath() const { return offPath_; }

    enum class Next { StayOpen, Close };
    Next ok();
    void cancel();
    // 1 when something was stored, 2 otherwise.
    int result() const { return result_; }
    // The type this dialog worked on (for the unit dialog to select).
    IconType* workedOn() const { return worked_; }

private:
    bool choose(const std::string& path, IconRef& pending, std::string& storedPath);
    Next finish(IconType* inserted, const std::string& key);

    IconTypeList& types_;
    ConfigStore& config_;
    IconType* type_;
    Loader loader_;
    IconClass class_ = IconClass::Lamp;
    std::string name_;
    IconRef pendingOn_;
    IconRef pendingOff_;
    std::string onPath_;
    std::string offPath_;
    int result_ = 2;
    IconType* worked_ = nullptr;
};

}  // namespace lumora
