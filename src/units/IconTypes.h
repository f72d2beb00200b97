// Icon types: the picture pair of a unit and whether it dims. The list keeps
// a fixed order: the 21 built-in types, then [LampIcons], then [OtherIcons],
// then the types made during the run.
#pragma once

#include "core/ConfigStore.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumora {

// Only Lamp is ever tested for; Unmatched marks a unit whose TYPE found no
// icon type and behaves as an appliance everywhere.
enum class IconClass : std::uint8_t { Lamp, Appliance, Unmatched };

// A picture of width x height pixels, 0xAARRGGBB, rows top to bottom. The
// GUI turns it into an image; logic only compares and hands it on.
struct IconPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};
using IconRef = std::shared_ptr<const IconPicture>;

// One picture of a type. A built-in picture is drawn when it is first
// looked at: most houses use two or three of the 21 types, and drawing all
// 42 pictures at every start fills the painter's caches for nothing.
class IconSlot {
public:
    IconSlot() = default;
    IconSlot(std::nullptr_t) {}
    IconSlot(IconRef picture) : picture_(std::move(picture)) {}
    static IconSlot drawnWhenNeeded(std::function<IconRef()> draw)
    {
        IconSlot slot;
        slot.draw_ = std::move(draw);
        return slot;
    }

    const IconRef& get() const
    {
        if (draw_) {
            // Without the memory for it the unit is drawn without a picture,
            // as one whose icon file could not be read.
            try {
                picture_ = draw_();
            } catch (const std::bad_alloc&) {
                picture_ = nullptr;
            }
            draw_ = nullptr;
        }
        return picture_;
    }
    operator const IconRef&() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    const IconPicture& operator*() const { return *get(); }
    const IconPicture* operator->() const { return get().get(); }

private:
    mutable IconRef picture_;
    mutable std::function<IconRef()> draw_;
};

struct IconType {
    std::string name;
    IconClass iconClass = IconClass::Appliance;
    IconSlot onIcon;
    IconSlot offIcon;
    bool fromFiles = false;  // icons came from .ICO files (not built in)
};

// Built-in type k: name string 150 + 2k, Lamp when string 151 + 2k exists,
// on icon resource 150 + 2k and off icon 151 + 2k.
struct BuiltinIconType {
    int resourceId;  // 150 + 2k
    const char* name;
    IconClass iconClass;
};
inline constexpr int kBuiltinIconTypeCount = 21;
extern const BuiltinIconType kBuiltinIconTypes[kBuiltinIconTypeCount];

// Where the pictures come from: the program's own resources by icon
// resource id (on = 150 + 2k, off = 151 + 2k) and icon files by path.
struct IconSources {
    std::function<IconRef(int resourceId)> builtin;
    std::function<IconRef(const std::string& path)> fromFile;
};

class IconTypeList {
public:
    int size() const { return static_cast<int>(types_.size()); }
    bool empty() const { return types_.empty(); }
    IconType& at(int index) { return *types_.at(static_cast<std::size_t>(index)); }
    const IconType& at(int index) const { return *types_.at(static_cast<std::size_t>(index)); }
    // The first entry, "Unknown"; nullptr only before LoadIconTypes.
    const IconType* first() const { return types_.empty() ? nullptr : types_.front().get(); }
    // Position of a type in list order, or -1.
    int indexOf(const IconType* type) const;
    // Exact name, compared without regard to case.
    IconType* findByName(std::string_view name);
    const IconType* findByName(std::string_view name) const;
    // Records keep their address for the whole run: units point at them.
    IconType* append(IconType type);
    void clear() { types_.clear(); }

private:
    std::vector<std::unique_ptr<IconType>> types_;
};

// The first type whose name begins with the text, case-insensitive; an empty
// text finds the first type. nullptr when none matches.
const IconType* FindIconType(const IconTypeList& list, std::string_view typeText);

// Adds a type (from-files flag set) or, when one of that name exists,
// gives it the new name (if any), the icons and the class in place.
// Returns the type.
IconType* InsertIcon(IconTypeList& list, std::string_view name, IconRef onIcon, IconRef offIcon, IconClass iconClass,
                     std::optional<std::string_view> newName);

// Reads one icon section: "on path,off path" split at the last comma; a bad
// line or an icon that does not load is reported under "GetIcon" and
// skipped.
void GetIcon(IconTypeList& list, const ConfigStore& config, std::string_view section, IconClass iconClass,
             const IconSources& sources);

// The built-in types, then [LampIcons] and [OtherIcons]. Returns false when
// not even "Unknown" could be made (the program cannot start).
bool LoadIconTypes(IconTypeList& list, const ConfigStore& config, const IconSources& sources);

// The INI section that stores a type of this class.
const char* iconSectionFor(IconClass iconClass);

// Splits "on,off" at the last comma; nullopt when there is no comma or the
// value is empty.
std::optional<std::pair<std::string, std::string>> splitIconLine(std::string_view value);

}  // namespace lumora
