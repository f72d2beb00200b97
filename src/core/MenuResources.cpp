#include "core/MenuResources.h"

#include "core/X10.h"

#include <cstdio>

namespace lumora {
namespace {

MenuEntry item(std::string text, int id, bool grayed = false)
{
    MenuEntry e;
    e.text = std::move(text);
    e.id = id;
    e.grayed = grayed;
    return e;
}

MenuEntry separator()
{
    MenuEntry e;
    e.kind = MenuEntry::Kind::Separator;
    return e;
}

MenuEntry popup(std::string text, std::vector<MenuEntry> items, bool grayed = false)
{
    MenuEntry e;
    e.kind = MenuEntry::Kind::Popup;
    e.text = std::move(text);
    e.items = std::move(items);
    e.grayed = grayed;
    return e;
}

std::vector<MenuEntry> dimLevels(int firstId)
{
    std::vector<MenuEntry> items;
    for (int level = 0; level < 16; ++level)
        items.push_back(item(dimLevelMenuText(level), firstId + level));
    return items;
}

std::vector<MenuEntry> steps(int firstId)
{
    std::vector<MenuEntry> items;
    for (int n = 1; n <= 16; ++n)
        items.push_back(item(brightStepsMenuText(n), firstId + n - 1));
    return items;
}

MenuEntry interfacePopup()
{
    return popup("&Interface", {
        item("COM&1:", 240), item("COM&2:", 241), item("COM&3:", 242), item("COM&4:", 243),
        item("&Demo", 244),
        separator(),
        popup("&PLIX", {item("LPT&1:", 248), item("LPT&2:", 249), item("LPT&3:", 250),
                        item("&No PLIX", 254)}),
        separator(),
        item("&Clock...", 245), item("Base &HouseCode...", 246),
        separator(),
        item("&Test CP290", 247),
        separator(),
        item("&AutoDownload...", 251),
    });
}

MenuEntry childWindowPopup()
{
    return popup("&Window", {
        item("&Cascade\tShift+F5", 350), item("&Tile\tShift+F4", 351), item("Arrange &Icons", 352),
        separator(),
        item("Use 3D controls", 357),
        separator(),
        item("Close &All", 353), item("Close All &Event Windows", 356),
    });
}

// The main window's own Window popup has its separators in other places.
MenuEntry frameWindowPopup()
{
    return popup("&Window", {
        item("&Cascade\tShift+F5", 350), item("&Tile\tShift+F4", 351), item("Arrange &Icons", 352),
        separator(), separator(),
        item("Use 3D controls", 357),
        item("Close &All", 353), item("Close All &Event Windows", 356),
    });
}

MenuEntry helpPopup()
{
    return popup("&Help", {
        item("&Contents", 170), item("&Search for Help On...", 171), item("&How to Use Help", 172),
        separator(),
        item("A&bout...", 200),
    });
}

MenuEntry exitItem() { return item("E&xit", 201); }
MenuEntry exitNoSaveItem() { return item("Exi&t - Don't Save Cfg", 173); }

std::vector<MenuEntry> userConditions(int firstId)
{
    std::vector<MenuEntry> items;
    for (int n = 1; n <= 8; ++n)
        items.push_back(item("User&" + std::to_string(n), firstId + n - 1));
    return items;
}

MenuEntry eventEditPopup()
{
    std::vector<MenuEntry> set = {item("&Frozen", 379)};
    for (auto& u : userConditions(371))
        set.push_back(u);
    std::vector<MenuEntry> strip = {item("&Frozen", 360), item("&Vacation", 361), item("&All User", 213)};
    for (auto& u : userConditions(362))
        strip.push_back(u);
    return popup("&Edit", {
        item("&Add\tIns", 210), item("&Del\tDel", 211), item("C&hange", 212),
        separator(),
        item("Cu&t\tCtl+X", 214), item("&Copy\tCtrl+C", 215), item("&Paste\tCtrl+V", 216),
        separator(),
        popup("Global Cond &Set", std::move(set)),
        popup("Global Cond St&rip", std::move(strip)),
    });
}

std::vector<MenuEntry> eventSortAndSettings()
{
    return {
        item("Sort by H&ousecode/Unit then Time", 323),
        item("Sort by &Housecode/Unit then Command", 322),
        item("Sort by &Time", 321),
        separator(),
        item("Set &Conditionals...", 327),
        item("Set &Lat/Long...", 328),
        item("Set O&ffset Scale...", 331),
    };
}

std::vector<MenuEntry> buildFrame()
{
    return {
        popup("&File", {item("&New Event Window", 204), item("Open &Event File", 205), item("&Close", 202),
                        separator(), exitItem(), exitNoSaveItem()}),
        interfacePopup(), frameWindowPopup(), helpPopup(),
    };
}

std::vector<MenuEntry> buildModule()
{
    return {
        popup("&File", {item("&New Event Window", 204), item("Open &Event File", 205), separator(),
                        item("&Print", 218), item("P&rint Setup...", 219), separator(), exitItem(),
                        exitNoSaveItem()}),
        popup("&Edit", {item("&Add\tIns", 210), item("&Del\tDel", 211), item("C&hange", 212)}),
        popup("&Direct", {
            item("O&n", 222), item("O&ff", 223),
            popup("&Dim", dimLevels(256)),
            popup("&Bright", steps(360), true),
            item("F&ade", 224), item("&Up", 226),
        }),
        popup("&AllUnits", {
            item("All Lamps O&n - Base Housecode", 233),
            item("All Lamps O&ff - Base Housecode", 234),
            popup("All Lamps &Dim - Base Housecode", dimLevels(272)),
            item("All Lamps F&ade - Base Housecode", 235),
            separator(),
            item("All &Units On - Base Housecode", 227),
            item("All Un&its Off - Base Housecode", 228),
            item("All Units Fad&e - Base Housecode", 229),
            separator(),
            item("All &Lamps On - Any Housecode", 236),
            item("All La&mps Off - Any Housecode", 237),
            popup("All Lam&ps Dim - Any Housecode", dimLevels(288)),
            item("All Lamps Fade - Any &Housecode", 238),
            separator(),
            item("All Uni&ts On - Any Housecode", 230),
            item("All Unit&s Off - Any Housecode", 231),
            item("All Units Fade - Any House&code", 232),
        }),
        interfacePopup(), childWindowPopup(), helpPopup(),
    };
}

std::vector<MenuEntry> buildMonitor()
{
    return {
        popup("&File", {item("&New Event Window", 204), item("Open &Event File", 205), separator(),
                        item("Open &Log", 304), separator(), exitItem(), exitNoSaveItem()}),
        popup("&Options", {item("&Date Stamp", 300), item("&Time Stamp", 301), separator(),
                           item("Show &CP290", 306), item("Show &PLIX", 305), item("PLIX &Beep", 307),
                           separator(), item("&ClearScreen", 302)}),
        interfacePopup(), childWindowPopup(), helpPopup(),
    };
}

std::vector<MenuEntry> buildEvent()
{
    auto options = eventSortAndSettings();
    options.push_back(separator());
    options.push_back(item("Show &actual event times", 332));
    options.push_back(item("Show calc&ulated event times", 333));
    options.push_back(separator());
    options.push_back(item("&Immediate Mode", 330));
    return {
        popup("&File", {item("&New Event Window", 204), item("Open &Event File", 205),
                        item("Save &As", 207), item("Appe&nd", 209), separator(),
                        item("&Upload to PC", 324), item("Up&load - no conditionals", 325),
                        item("&Download to CP-290", 326), item("Do&wnload - no sun recalc.", 329),
                        separator(), item("&Print", 218), item("P&rint Setup...", 219), separator(),
                        exitItem(), exitNoSaveItem()}),
        eventEditPopup(),
        popup("&Options", std::move(options)),
        interfacePopup(), childWindowPopup(), helpPopup(),
    };
}

std::vector<MenuEntry> buildEventFile()
{
    return {
        popup("&File", {item("&New Event Window", 204), item("Open &Event File", 205),
                        item("&OpenAnother Event File", 208), item("&Save", 206), item("Save &As", 207),
                        item("Appe&nd", 209), item("&Close", 202), separator(),
                        item("&Download to CP-290", 326), separator(), item("&Print", 218),
                        item("P&rint Setup...", 219), separator(), exitItem(), exitNoSaveItem()}),
        eventEditPopup(),
        popup("&Options", eventSortAndSettings()),
        interfacePopup(), childWindowPopup(), helpPopup(),
    };
}

void collect(const std::vector<MenuEntry>& entries, std::vector<int>& ids)
{
    for (const auto& e : entries) {
        if (e.isPopup())
            collect(e.items, ids);
        else if (!e.isSeparator())
            ids.push_back(e.id);
    }
}

}  // namespace

const char* menuResourceName(MenuKind kind)
{
    switch (kind) {
    case MenuKind::Frame: return "X10Menu";
    case MenuKind::Module: return "MODULE";
    case MenuKind::Monitor: return "MONITOR";
    case MenuKind::Event: return "EVENT";
    case MenuKind::EventFile: return "EVENTF";
    case MenuKind::PlixDim: return "PLIXDIM";
    }
    return "";
}

const std::vector<MenuEntry>& menuResource(MenuKind kind)
{
    static const std::vector<MenuEntry> frame = buildFrame();
    static const std::vector<MenuEntry> module = buildModule();
    static const std::vector<MenuEntry> monitor = buildMonitor();
    static const std::vector<MenuEntry> event = buildEvent();
    static const std::vector<MenuEntry> eventFile = buildEventFile();
    static const std::vector<MenuEntry> plixDim = steps(256);
    switch (kind) {
    case MenuKind::Frame: return frame;
    case MenuKind::Module: return module;
    case MenuKind::Monitor: return monitor;
    case MenuKind::Event: return event;
    case MenuKind::EventFile: return eventFile;
    case MenuKind::PlixDim: return plixDim;
    }
    return frame;
}

int windowPopupIndex(MenuKind kind)
{
    const auto& bar = menuResource(kind);
    for (std::size_t i = 0; i < bar.size(); ++i)
        if (bar[i].isPopup() && bar[i].text == "&Window")
            return static_cast<int>(i);
    return -1;
}

std::vector<int> commandIds(const std::vector<MenuEntry>& entries)
{
    std::vector<int> ids;
    collect(entries, ids);
    return ids;
}

const MenuEntry* findCommand(const std::vector<MenuEntry>& entries, int id)
{
    for (const auto& e : entries) {
        if (e.isPopup()) {
            if (const MenuEntry* found = findCommand(e.items, id))
                return found;
        } else if (!e.isSeparator() && e.id == id) {
            return &e;
        }
    }
    return nullptr;
}

}  // namespace lumora
