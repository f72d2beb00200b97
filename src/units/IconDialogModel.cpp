#include "units/IconDialogModel.h"

#include "core/ConfigKeys.h"
#include "core/Utf8.h"
#include "core/Messages.h"

namespace lumora {

namespace {

constexpr std::size_t kNameLimit = 79;
constexpr std::size_t kIconValueLimit = 199;

}  // namespace

std::string shortenIconPath(std::string_view path, std::size_t limit)
{
    if (path.size() <= limit)
        return std::string(path);
    const auto last = path.find_last_of("/\\");
    if (last == std::string_view::npos)
        return std::string(path);
    const std::string_view file = path.substr(last + 1);
    const char separator = path[last];
    // Keeps the unsigned subtraction below from wrapping; a file name as long as the limit or
    // longer is returned alone.
    if (file.size() < limit) {
        const std::size_t room = limit - file.size();
        // The longest leading part ending in a separator that fits the room.
        for (std::size_t end = std::min(room, path.size()); end > 0; --end) {
            const char c = path[end - 1];
            if (c == '/' || c == '\\')
                return std::string(path.substr(0, end)) + "..." + separator + std::string(file);
        }
    }
    return std::string(file);
}

IconDialogModel::IconDialogModel(IconTypeList& types, ConfigStore& config, IconType* type, Loader loader)
    : types_(types), config_(config), type_(type), loader_(std::move(loader))
{
    if (!type_)
        return;
    // Folds Unmatched into Appliance, as the class test in ok() does. Both must fold alike, or an
    // untouched type could look changed.
    class_ = type_->iconClass == IconClass::Lamp ? IconClass::Lamp : IconClass::Appliance;
    name_ = type_->name;
    // A built-in type's paths stay empty until files are chosen. For a type from files the stored
    // paths are needed even if only one icon is replaced, because finish() writes both again.
    if (type_->fromFiles) {
        std::string value = config_.readString(iconSectionFor(class_), type_->name, "");
        utf8Truncate(value, kIconValueLimit);
        if (const auto paths = splitIconLine(value)) {
            onPath_ = paths->first;
            offPath_ = paths->second;
        }
    }
}

void IconDialogModel::setName(std::string name)
{
    utf8Truncate(name, kNameLimit);
    name_ = std::move(name);
}

bool IconDialogModel::choose(const std::string& path, IconRef& pending, std::string& storedPath)
{
    // A missing loader counts as a failed load.
    IconRef loaded = loader_ ? loader_(path) : nullptr;
    if (!loaded) {
        showMessage("Could not load icon from " + path, "", MsgIcon::Exclamation);
        return false;
    }
    // Icon and path change together and only after a successful load, so the path to be stored
    // belongs to the pending icon.
    pending = std::move(loaded);
    storedPath = path;
    return true;
}

IconRef IconDialogModel::shownOnIcon() const
{
    return pendingOn_ ? pendingOn_ : (type_ ? type_->onIcon.get() : nullptr);
}

IconRef IconDialogModel::shownOffIcon() const
{
    return pendingOff_ ? pendingOff_ : (type_ ? type_->offIcon.get() : nullptr);
}

IconDialogModel::Next IconDialogModel::finish(IconType* inserted, const std::string& key)
{
    // When InsertIcon ran out of memory it has said so; nothing is written,
    // and the dialog still reports that it worked.
    if (inserted)
        config_.noteWrite(config_.writeString(iconSectionFor(class_), key, std::string_view(onPath_ + "," + offPath_)));
    worked_ = inserted;
    pendingOn_.reset();
    pendingOff_.reset();
    result_ = 1;
    return Next::Close;
}

IconDialogModel::Next IconDialogModel::ok()
{
    if (type_) {
        if (type_->fromFiles) {
            const bool classKept =
                class_ == (type_->iconClass == IconClass::Lamp ? IconClass::Lamp : IconClass::Appliance);
            if (!pendingOn_ && !pendingOff_ && classKept && name_ == type_->name) {
                showMessage("Nothing changed", "", MsgIcon::Exclamation);
                result_ = 2;
                return Next::Close;
            }
        } else if (!pendingOn_ || !pendingOff_) {
            showMessage("Cannot modify internal icon without new on and off icons", "", MsgIcon::Exclamation);
            return Next::StayOpen;
        }
        // The key that will be written: the new name, or the kept one (a
        // name read from a hand-edited file may not be storable either;
        // it is checked before its old key is removed).
        const std::string& keptOrNew = !name_.empty() && name_ != type_->name ? name_ : type_->name;
        if (!isStorableIniKey(keptOrNew)) {
            showMessage(kIconNameSyntaxMessage, "", MsgIcon::Exclamation);
            return Next::StayOpen;
        }
        if (!isStorableIniValue(onPath_ + "," + offPath_)) {
            showMessage(kIconPathLineBreakMessage, "", MsgIcon::Exclamation);
            return Next::StayOpen;
        }
        IconRef on = pendingOn_ ? pendingOn_ : type_->onIcon.get();
        IconRef off = pendingOff_ ? pendingOff_ : type_->offIcon.get();
        const std::string oldName = type_->name;
        const bool rename = !name_.empty() && name_ != oldName;
        config_.noteWrite(config_.deleteKey(SEC_LAMP_ICONS, oldName));
        config_.noteWrite(config_.deleteKey(SEC_OTHER_ICONS, oldName));
        IconType* inserted = InsertIcon(types_, oldName, std::move(on), std::move(off), class_,
                                        rename ? std::optional<std::string_view>(name_) : std::nullopt);
        return finish(inserted, rename ? name_ : oldName);
    }

    if (name_.empty()) {
        showMessage("Invalid description", "", MsgIcon::Exclamation);
        return Next::StayOpen;
    }
    if (!isStorableIniKey(name_)) {
        showMessage(kIconNameSyntaxMessage, "", MsgIcon::Exclamation);
        return Next::StayOpen;
    }
    if (!pendingOn_ || !pendingOff_) {
        showMessage("Invalid icon(s)", "", MsgIcon::Exclamation);
        return Next::StayOpen;
    }
    if (!isStorableIniValue(onPath_ + "," + offPath_)) {
        showMessage(kIconPathLineBreakMessage, "", MsgIcon::Exclamation);
        return Next::StayOpen;
    }
    config_.noteWrite(config_.deleteKey(SEC_LAMP_ICONS, name_));
    config_.noteWrite(config_.deleteKey(SEC_OTHER_ICONS, name_));
    IconType* inserted = InsertIcon(types_, name_, pendingOn_, pendingOff_, class_, std::nullopt);
    return finish(inserted, name_);
}

void IconDialogModel::cancel()
{
    pendingOn_.reset();
    pendingOff_.reset();
    result_ = 2;
}

}  // namespace lumora
