/*
 * Holds the menu tables against literal lists of texts, command ids and positions, so that a moved
 * separator, a changed id or a renamed item fails a test. popupNamed finds a popup by its exact
 * title, layout turns one level of it into strings for comparison, and commandIds gives bare ids
 * where order and text do not matter. Checks common to the window menus loop over
 * kWindowMenuKinds; the PlixDim list has no bar of popups and gets its own test. The last tests
 * cover the accelerators and the keys marked by "&".
 */
#include "core/MenuResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace lumora {
namespace {

// Keeps the table's order, which the bar tests compare along with the texts.
std::vector<std::string> popupTitles(MenuKind kind)
{
    std::vector<std::string> titles;
    for (const auto& e : menuResource(kind))
        titles.push_back(e.text);
    return titles;
}

// The title must match with its "&" in place. The result refers into the menu table, so it is good
// only while that table lives. An unknown title throws, which makes the calling test fail with the
// title in its message instead of going on with a wrong popup.
const MenuEntry& popupNamed(MenuKind kind, const std::string& title)
{
    for (const auto& e : menuResource(kind))
        if (e.text == title)
            return e;
    throw std::runtime_error("no popup " + title);
}

// Texts and ids of a popup, "-" for a separator, ">" before a sub-popup.
std::vector<std::string> layout(const MenuEntry& popup)
{
    // Goes one level deep: a sub-popup shows only its title, and its items are checked by calling
    // this on the sub-popup itself. The id follows the text after a blank, so text "COM&1:" with
    // id 240 becomes "COM&1: 240".
    std::vector<std::string> out;
    for (const auto& e : popup.items) {
        if (e.isSeparator())
            out.push_back("-");
        else if (e.isPopup())
            out.push_back(">" + e.text);
        else
            out.push_back(e.text + " " + std::to_string(e.id));
    }
    return out;
}

TEST(MenuResources, EachBarHasItsPopupsInOrder)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(popupTitles(MenuKind::Frame), (V{"&File", "&Interface", "&Window", "&Help"}));
    EXPECT_EQ(popupTitles(MenuKind::Module),
              (V{"&File", "&Edit", "&Direct", "&AllUnits", "&Interface", "&Window", "&Help"}));
    EXPECT_EQ(popupTitles(MenuKind::Monitor), (V{"&File", "&Options", "&Interface", "&Window", "&Help"}));
    EXPECT_EQ(popupTitles(MenuKind::Event), (V{"&File", "&Edit", "&Options", "&Interface", "&Window", "&Help"}));
    EXPECT_EQ(popupTitles(MenuKind::EventFile), (V{"&File", "&Edit", "&Options", "&Interface", "&Window", "&Help"}));
    // The child list goes to the third popup of the main menu, the fourth
    // of the Monitor's.
    EXPECT_EQ(windowPopupIndex(MenuKind::Frame), 2);
    // Indexes count from zero. Monitor has "&Options" ahead of "&Interface", which moves "&Window"
    // from 2 to 3.
    EXPECT_EQ(windowPopupIndex(MenuKind::Monitor), 3);
}

TEST(MenuResources, SharedPopupsHaveTheirItemsIdsAndSeparators)
{
    const std::vector<std::string> iface = {
        "COM&1: 240", "COM&2: 241",      "COM&3: 242", "COM&4: 243",          "&Demo 244",
        "-",          ">&PLIX",          "-",          "&Clock... 245",       "Base &HouseCode... 246",
        "-",          "&Test CP290 247", "-",          "&AutoDownload... 251"};
    const std::vector<std::string> help = {"&Contents 170", "&Search for Help On... 171", "&How to Use Help 172", "-",
                                           "A&bout... 200"};
    const std::vector<std::string> childWindow = {
        "&Cascade\tShift+F5 350", "&Tile\tShift+F4 351",         "Arrange &Icons 352", "-", "Use 3D controls 357", "-",
        "Close &All 353",         "Close All &Event Windows 356"};
    for (MenuKind kind : kWindowMenuKinds) {
        SCOPED_TRACE(menuResourceName(kind));
        EXPECT_EQ(layout(popupNamed(kind, "&Interface")), iface);
        EXPECT_EQ(layout(popupNamed(kind, "&Help")), help);
        // The frame's own Window popup has two separators in a row before "Use 3D controls" and
        // none after it, so it is compared with a separate list below.
        if (kind != MenuKind::Frame) {
            EXPECT_EQ(layout(popupNamed(kind, "&Window")), childWindow);
        }
    }
    EXPECT_EQ(layout(popupNamed(MenuKind::Frame, "&Window")),
              (std::vector<std::string>{"&Cascade\tShift+F5 350", "&Tile\tShift+F4 351", "Arrange &Icons 352", "-", "-",
                                        "Use 3D controls 357", "Close &All 353", "Close All &Event Windows 356"}));
    // Separators take up positions too: five port and Demo items are 0 to 4, a separator is 5, and
    // the PLIX popup is 6.
    const MenuEntry& plix = popupNamed(MenuKind::Frame, "&Interface").items[6];
    EXPECT_EQ(layout(plix), (std::vector<std::string>{"LPT&1: 248", "LPT&2: 249", "LPT&3: 250", "&No PLIX 254"}));
}

TEST(MenuResources, FilePopupsOfEachWindowKind)
{
    EXPECT_EQ(layout(popupNamed(MenuKind::Frame, "&File")),
              (std::vector<std::string>{"&New Event Window 204", "Open &Event File 205", "&Close 202", "-", "E&xit 201",
                                        "Exi&t - Don't Save Cfg 173"}));
    EXPECT_EQ(layout(popupNamed(MenuKind::Module, "&File")),
              (std::vector<std::string>{"&New Event Window 204", "Open &Event File 205", "-", "&Print 218",
                                        "P&rint Setup... 219", "-", "E&xit 201", "Exi&t - Don't Save Cfg 173"}));
    EXPECT_EQ(layout(popupNamed(MenuKind::Monitor, "&File")),
              (std::vector<std::string>{"&New Event Window 204", "Open &Event File 205", "-", "Open &Log 304", "-",
                                        "E&xit 201", "Exi&t - Don't Save Cfg 173"}));
    // The two event File popups are compared as sets of ids: three found only in the first, three
    // only in the second, and nine in both. Order and texts are left open here.
    const auto eventIds = commandIds(popupNamed(MenuKind::Event, "&File").items);
    const auto fileIds = commandIds(popupNamed(MenuKind::EventFile, "&File").items);
    auto has = [](const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    for (int id : {324, 325, 329})
        EXPECT_TRUE(has(eventIds, id) && !has(fileIds, id)) << id;
    for (int id : {202, 206, 208})
        EXPECT_TRUE(has(fileIds, id) && !has(eventIds, id)) << id;
    for (int id : {204, 205, 207, 209, 326, 218, 219, 201, 173})
        EXPECT_TRUE(has(fileIds, id) && has(eventIds, id)) << id;
}

TEST(MenuResources, DirectAndAllUnitsByPosition)
{
    const MenuEntry& direct = popupNamed(MenuKind::Module, "&Direct");
    EXPECT_EQ(layout(direct),
              (std::vector<std::string>{"O&n 222", "O&ff 223", ">&Dim", ">&Bright", "F&ade 224", "&Up 226"}));
    // The position constants are used to index items, so they have to follow the order in the list
    // above; an item put in before them would make them point at a neighbour.
    EXPECT_TRUE(direct.items[kDirectBrightPosition].grayed);
    const MenuEntry& dim = direct.items[kDirectDimPosition];
    // Sixteen items with consecutive ids end at 256 + 15 = 271. The ends of the Bright list, 360
    // and 375, are the same distance apart.
    ASSERT_EQ(dim.items.size(), 16u);
    EXPECT_EQ(dim.items.front().text, "&0 (100%)");
    EXPECT_EQ(dim.items.front().id, 256);
    EXPECT_EQ(dim.items.back().text, "&f ( 6%)");
    EXPECT_EQ(dim.items.back().id, 271);
    const MenuEntry& bright = direct.items[kDirectBrightPosition];
    EXPECT_EQ(bright.items.front().text, "&1 step");
    EXPECT_EQ(bright.items.front().id, 360);
    EXPECT_EQ(bright.items.back().text, "&0 (16) steps");
    EXPECT_EQ(bright.items.back().id, 375);

    const MenuEntry& all = popupNamed(MenuKind::Module, "&AllUnits");
    ASSERT_EQ(all.items.size(), 17u);
    // Twelve items by position and three separators leave 2 and 11 out of the 17 positions. The
    // dim sub-popups are looked up through their own constants further down.
    const std::vector<std::pair<int, int>> byPosition = {{0, 233},  {1, 234},  {3, 235},  {5, 227},
                                                         {6, 228},  {7, 229},  {9, 236},  {10, 237},
                                                         {12, 238}, {14, 230}, {15, 231}, {16, 232}};
    for (auto [position, id] : byPosition)
        EXPECT_EQ(all.items[static_cast<std::size_t>(position)].id, id) << position;
    for (int position : {4, 8, 13})
        EXPECT_TRUE(all.items[static_cast<std::size_t>(position)].isSeparator());
    // From the first id of the one dim list to the last id of the other, 272 to 303, there is room
    // for 32 ids, two lists of 16.
    EXPECT_EQ(all.items[kAllUnitsBaseDimPosition].items.front().id, 272);
    EXPECT_EQ(all.items[kAllUnitsAnyDimPosition].items.back().id, 303);
    EXPECT_EQ(all.items[12].text, "All Lamps Fade - Any &Housecode");
}

TEST(MenuResources, PlixDimListsStepsUnderTheDimIds)
{
    // These ids are the ones the Module menu's Dim list uses, 256 to 271. That causes no clash
    // within a bar, because this list is not one of the window menus.
    const auto& steps = menuResource(MenuKind::PlixDim);
    ASSERT_EQ(steps.size(), 16u);
    EXPECT_EQ(steps[0].text, "&1 step");
    EXPECT_EQ(steps[1].text, "&2 steps");
    EXPECT_EQ(steps[9].text, "&a (10) steps");
    // The key is the step count's last hexadecimal digit: step 10 is "a", and step 16, which is 10
    // in hexadecimal, is "0".
    EXPECT_EQ(steps[15].text, "&0 (16) steps");
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(steps[static_cast<std::size_t>(i)].id, 256 + i);
}

TEST(MenuResources, NoIdTwiceInOneBar)
{
    for (MenuKind kind : kWindowMenuKinds) {
        SCOPED_TRACE(menuResourceName(kind));
        // A multiset keeps repeated ids, which a set would silently merge. An id used twice is
        // then reported once for each copy.
        std::multiset<int> ids;
        for (int id : commandIds(menuResource(kind)))
            ids.insert(id);
        for (int id : ids)
            EXPECT_EQ(ids.count(id), 1u) << id;
    }
}

TEST(MenuResources, AcceleratorTable)
{
    std::vector<std::pair<std::string, int>> table;
    for (const auto& a : kMyAccelerators)
        table.emplace_back(a.keys, a.id);
    // The order counts as well as the pairs. 350, 351 and 170 are also the ids of "&Cascade",
    // "&Tile" and "&Contents", so key and menu item give the same command; the first two show
    // their key in the menu text after the tab.
    EXPECT_EQ(table, (std::vector<std::pair<std::string, int>>{{"Del", 211},
                                                               {"Ins", 210},
                                                               {"Shift+F5", 350},
                                                               {"Shift+F4", 351},
                                                               {"Shift+F1", 170},
                                                               {"Ctrl+X", 214},
                                                               {"Ctrl+C", 215},
                                                               {"Ctrl+V", 216}}));
}

// The key after "&" picks an item while its popup is open: two items of one
// popup on one key would make the second unreachable by keyboard.
std::vector<std::string> mnemonicClashes(const MenuEntry& popup, const std::string& where)
{
    std::vector<std::string> clashes;
    // A fresh map for each call: keys have to differ only within one popup, so a sub-popup may
    // reuse its parent's. The first item on a key keeps it, and later ones are reported against
    // that first item.
    std::map<char, std::string> taken;
    for (const auto& e : popup.items) {
        if (e.isSeparator())
            continue;
        const auto amp = e.text.find('&');
        if (amp != std::string::npos && amp + 1 < e.text.size()) {
            // Upper and lower case count as one key. The cast to unsigned char is needed because
            // tolower is undefined for negative values, which a plain char can hold. For "Appe&nd"
            // the key is "n", already held by "&New Event Window".
            const char key = static_cast<char>(std::tolower(static_cast<unsigned char>(e.text[amp + 1])));
            if (const auto it = taken.find(key); it != taken.end())
                clashes.push_back(where + ": " + it->second + " / " + e.text);
            else
                taken[key] = e.text;
        }
        // The sub-popup's own title has been checked among its siblings by now; this adds the
        // clashes inside it, with the path to it in front.
        if (e.isPopup())
            for (auto& c : mnemonicClashes(e, where + " > " + e.text))
                clashes.push_back(c);
    }
    return clashes;
}

TEST(MenuResources, NoTwoItemsOfAPopupShareAMnemonic)
{
    std::vector<std::string> clashes;
    for (MenuKind kind : kWindowMenuKinds)
        for (const auto& popup : menuResource(kind))
            for (auto& c : mnemonicClashes(popup, std::string(menuResourceName(kind)) + " " + popup.text))
                clashes.push_back(c);
    // Both texts of the event windows' File popups are the system's own.
    const std::vector<std::string> given = {"EVENT &File: &New Event Window / Appe&nd",
                                            "EVENTF &File: &New Event Window / Appe&nd"};
    // Compared for equality, so a known clash that goes away fails here just as a new one does.
    // The order is that of kWindowMenuKinds.
    EXPECT_EQ(clashes, given);
    EXPECT_EQ(layout(popupNamed(MenuKind::Monitor, "&Options")).back(), "C&learScreen 302");
}

}  // namespace
}  // namespace lumora
