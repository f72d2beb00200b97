#include "units/IconTypes.h"

#include "core/ConfigKeys.h"
#include "core/Utf8.h"
#include "core/IniFile.h"
#include "core/Messages.h"

#include <cctype>
#include <new>

namespace lumora {

// Ids go up in steps of two because LoadIconTypes takes resourceId for the on icon and resourceId
// + 1 for the off icon. The order matters as well: first() relies on Unknown leading, and
// FindIconType returns the earliest match.
const BuiltinIconType kBuiltinIconTypes[kBuiltinIconTypeCount] = {
    {150, "Unknown", IconClass::Appliance},      {152, "Lamp", IconClass::Lamp},
    {154, "FloorLamp", IconClass::Lamp},         {156, "Lampost", IconClass::Lamp},
    {158, "DeskLamp", IconClass::Lamp},          {160, "TrackLight", IconClass::Lamp},
    {162, "Module", IconClass::Appliance},       {164, "Appliance", IconClass::Appliance},
    {166, "Outlet", IconClass::Appliance},       {168, "Stereo", IconClass::Appliance},
    {170, "Radio", IconClass::Appliance},        {172, "TV", IconClass::Appliance},
    {174, "Coffee", IconClass::Appliance},       {176, "Toaster", IconClass::Appliance},
    {178, "Fan", IconClass::Appliance},          {180, "Sprinkler", IconClass::Appliance},
    {182, "GarageOpener", IconClass::Appliance}, {184, "HotTub", IconClass::Appliance},
    {186, "Fireplace", IconClass::Appliance},    {188, "Fountain", IconClass::Appliance},
    {190, "Misc", IconClass::Appliance},
};

namespace {

// An icon section value is read into a 144-byte buffer.
constexpr std::size_t kIconLineLimit = 143;

bool startsWithIgnoreCase(std::string_view text, std::string_view prefix)
{
    if (prefix.size() > text.size())
        return false;
    return equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

// A built-in picture, drawn the first time it is looked at.
IconSlot builtinSlot(const IconSources& sources, int resourceId)
{
    return IconSlot::drawnWhenNeeded([draw = sources.builtin, resourceId] { return draw(resourceId); });
}

}  // namespace

// Compares addresses, not names, so a copy of a record is not found.
int IconTypeList::indexOf(const IconType* type) const
{
    for (std::size_t i = 0; i < types_.size(); ++i)
        if (types_[i].get() == type)
            return static_cast<int>(i);
    return -1;
}

IconType* IconTypeList::findByName(std::string_view name)
{
    for (auto& t : types_)
        if (equalsIgnoreCase(t->name, name))
            return t.get();
    return nullptr;
}

const IconType* IconTypeList::findByName(std::string_view name) const
{
    // The cast only reuses the other overload's search loop, which changes nothing in the list.
    return const_cast<IconTypeList*>(this)->findByName(name);
}

// Growing the vector moves the owning pointers, not the records, which keeps earlier returned
// addresses valid. Allocation may throw bad_alloc; InsertIcon and LoadIconTypes catch it.
IconType* IconTypeList::append(IconType type)
{
    types_.push_back(std::make_unique<IconType>(std::move(type)));
    return types_.back().get();
}

// List order settles ambiguous text: t finds TrackLight, which stands before TV and Toaster, while
// to finds Toaster.
const IconType* FindIconType(const IconTypeList& list, std::string_view typeText)
{
    for (int i = 0; i < list.size(); ++i)
        if (startsWithIgnoreCase(list.at(i).name, typeText))
            return &list.at(i);
    return nullptr;
}

// Takes over both icon references. newName is used only when a type called name exists; a newly
// added type gets name itself. Returns nullptr after reporting that memory ran out.
IconType* InsertIcon(IconTypeList& list, std::string_view name, IconRef onIcon, IconRef offIcon, IconClass iconClass,
                     std::optional<std::string_view> newName)
{
    IconType* type = list.findByName(name);
    try {
        if (!type)
            return list.append(IconType{std::string(name), iconClass, std::move(onIcon), std::move(offIcon), true});
        // The rename is the only step here that can run out of memory for an existing type, so it
        // comes before the icons and class are replaced. If it throws, the type is still as it
        // was.
        if (newName)
            type->name = std::string(*newName);
    } catch (const std::bad_alloc&) {
        showMessage("Insufficient memory to load icons", "InsertIcon", MsgIcon::Exclamation);
        return nullptr;
    }
    // Shared pictures free themselves once no type holds them; a built-in
    // picture is never owned by the type, so replacing it frees nothing.
    type->onIcon = std::move(onIcon);
    type->offIcon = std::move(offIcon);
    type->iconClass = iconClass;
    type->fromFiles = true;
    return type;
}

std::optional<std::pair<std::string, std::string>> splitIconLine(std::string_view value)
{
    // Searching from the end lets the on path contain commas: a,b.ico,c.ico gives a,b.ico and
    // c.ico. Nothing is trimmed, and either half may come back empty.
    const auto comma = value.rfind(',');
    if (value.empty() || comma == std::string_view::npos)
        return std::nullopt;
    return std::pair{std::string(value.substr(0, comma)), std::string(value.substr(comma + 1))};
}

// Both pictures must load before InsertIcon is called, so a bad line never leaves a type half
// changed. A key equal to a built-in name replaces that type's pictures and class instead of
// adding an entry.
void GetIcon(IconTypeList& list, const ConfigStore& config, std::string_view section, IconClass iconClass,
             const IconSources& sources)
{
    for (const std::string& key : config.sectionKeys(section)) {
        std::string value = config.readString(section, key, "");
        utf8Truncate(value, kIconLineLimit);
        const auto paths = splitIconLine(value);
        if (!paths) {
            showMessage("Bad line for icon " + key + " in x10.ini", "GetIcon", MsgIcon::Exclamation);
            continue;
        }
        IconRef on = sources.fromFile ? sources.fromFile(paths->first) : nullptr;
        if (!on) {
            showMessage("Could not load on icon " + key + " from " + paths->first, "GetIcon", MsgIcon::Exclamation);
            continue;
        }
        IconRef off = sources.fromFile ? sources.fromFile(paths->second) : nullptr;
        if (!off) {
            showMessage("Could not load off icon " + key + " from " + paths->second, "GetIcon", MsgIcon::Exclamation);
            continue;
        }
        InsertIcon(list, key, std::move(on), std::move(off), iconClass, std::nullopt);
    }
}

bool LoadIconTypes(IconTypeList& list, const ConfigStore& config, const IconSources& sources)
{
    list.clear();
    for (int k = 0; k < kBuiltinIconTypeCount; ++k) {
        const BuiltinIconType& b = kBuiltinIconTypes[k];
        try {
            IconType type{b.name, b.iconClass, nullptr, nullptr, false};
            if (sources.builtin) {
                type.onIcon = builtinSlot(sources, b.resourceId);
                type.offIcon = builtinSlot(sources, b.resourceId + 1);
            }
            list.append(std::move(type));
        } catch (const std::bad_alloc&) {
            if (k == 0) {
                showMessage("Insufficient memory to load icons", "Initialization", MsgIcon::Stop);
                return false;
            }
            showMessage("Insufficient memory to load icons", "Initialization", MsgIcon::Exclamation);
            break;
        }
    }
    if (!config.sectionKeys(SEC_LAMP_ICONS).empty())
        GetIcon(list, config, SEC_LAMP_ICONS, IconClass::Lamp, sources);
    if (!config.sectionKeys(SEC_OTHER_ICONS).empty())
        GetIcon(list, config, SEC_OTHER_ICONS, IconClass::Appliance, sources);
    return true;
}

const char* iconSectionFor(IconClass iconClass)
{
    // Unmatched shares the section of Appliance.
    return iconClass == IconClass::Lamp ? SEC_LAMP_ICONS : SEC_OTHER_ICONS;
}

}  // namespace lumora
