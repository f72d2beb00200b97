#include "UnitsFixture.h"

#include "core/ConfigKeys.h"
#include "support/DiskFull.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

using testing::UnitsFixture;

// The values stay empty because a unit's data sits in a section named after its key. The text ends
// in a newline, so a caller can append such sections directly.
std::string unitsIni(std::initializer_list<const char*> keys)
{
    std::string text = "[Units]\n";
    for (const char* k : keys)
        text += std::string(k) + "=\n";
    return text;
}

TEST(UnitTable, BuiltinIconTypesInResourceOrder)
{
    UnitsFixture f;
    f.load();
    ASSERT_EQ(f.types.size(), 21);
    EXPECT_EQ(f.types.at(0).name, "Unknown");
    EXPECT_EQ(f.types.at(5).name, "TrackLight");
    EXPECT_EQ(f.types.at(20).name, "Misc");
    for (int k = 0; k < 21; ++k) {
        EXPECT_EQ(f.types.at(k).iconClass, k >= 1 && k <= 5 ? IconClass::Lamp : IconClass::Appliance) << k;
        // The fixture fills a built-in picture with its resource id, so this checks the id pairs:
        // type 5 uses 160 for on and 161 for off.
        EXPECT_EQ(f.types.at(k).onIcon->argb[0], static_cast<std::uint32_t>(150 + 2 * k));
        EXPECT_EQ(f.types.at(k).offIcon->argb[0], static_cast<std::uint32_t>(151 + 2 * k));
        EXPECT_FALSE(f.types.at(k).fromFiles);
    }
}

// A built-in picture is drawn the first time it is looked at, once.
TEST(UnitTable, BuiltinPicturesAreDrawnWhenFirstLookedAt)
{
    UnitsFixture f;
    std::vector<int> drawn;
    IconSources sources = f.sources();
    sources.builtin = [&drawn, inner = sources.builtin](int id) {
        drawn.push_back(id);
        return inner(id);
    };
    ASSERT_TRUE(LoadIconTypes(f.types, f.config, sources));
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(f.types.at(7).offIcon->argb[0], 165u);
    EXPECT_EQ(f.types.at(7).offIcon->argb[0], 165u);
    const IconRef held = f.types.at(1).onIcon;
    ASSERT_TRUE(held);
    EXPECT_EQ(held.get(), f.types.at(1).onIcon.get().get()) << "the same picture every time";
    EXPECT_EQ(drawn, (std::vector<int>{165, 152}));
}

TEST(UnitTable, BadKeyStopsLoadingAtThatKey)
{
    // A key needs an upper-case house from A to P and a unit from 1 to 16. These break it by case,
    // by house, by unit (0, 17, 100) or by having no unit.
    for (const char* bad : {"a1", "Q1", "A0", "A17", "A100", "A"}) {
        UnitsFixture f;
        f.writeIni("[Units]\nB2=\nC3=\n" + std::string(bad) + "=\nD4=\n");
        f.load();
        // B2 and C3 come before the bad key and stay in the table; D4 comes after it and is not
        // read.
        EXPECT_EQ(f.table.count(), 2) << bad;
        ASSERT_EQ(f.messages.shown.size(), 1u) << bad;
        EXPECT_EQ(f.messages.shown[0].text, "Bad unit in x10.ini");
        EXPECT_EQ(f.messages.shown[0].caption, "GetUnits");
        EXPECT_EQ(f.messages.shown[0].icon, MsgIcon::Stop);
    }
}

TEST(UnitTable, LeadingZeroKeyUsesThePlainSection)
{
    UnitsFixture f;
    // A01 is parsed to house 0, unit 1, and its details come from the section with the normal
    // name, [A1]. P16 has no section, yet it still counts as a unit.
    f.writeIni("[Units]\nA01=\nP16=\n[A1]\nDESCR=Porch\nLocation=Front\nTYPE=Lamp\n");
    f.load();
    ASSERT_EQ(f.table.count(), 2);
    EXPECT_EQ(f.table[0].house, 0);
    EXPECT_EQ(f.table[0].unit, 1);
    EXPECT_EQ(f.table[0].description, "Porch");
    EXPECT_EQ(f.table[0].location, "Front");
    EXPECT_EQ(f.table[1].house, 15);
    EXPECT_EQ(f.table[1].unit, 16);
    EXPECT_TRUE(f.messages.shown.empty());
}

TEST(UnitTable, SixtyFifthKeyIsIgnoredSilently)
{
    UnitsFixture f;
    std::string text = "[Units]\n";
    // Four full houses give 64 keys, and the limit of 65 adds E1 (4 * 16 + 1). The table holds 64,
    // so D16 at index 63 is the last one kept.
    for (int h = 0; h < 5; ++h)
        for (int u = 1; u <= 16; ++u)
            if (h * 16 + u <= 65)
                text += unitKeyName(h, u) + "=\n";
    f.writeIni(text);
    f.load();
    EXPECT_EQ(f.table.count(), 64);
    EXPECT_EQ(unitKeyName(f.table[63].house, f.table[63].unit), "D16");
    EXPECT_TRUE(f.messages.shown.empty());
}

TEST(UnitTable, TypeResolution)
{
    UnitsFixture f;
    f.writeIni(unitsIni({"A1", "A2", "A3", "A4", "A5"}) +
               "[A2]\nTYPE=Lam\n[A3]\nTYPE=Lamp2\n[A4]\nTYPE=desk\n[A5]\nTYPE=fan\nShowDescr=0\n");
    f.load();
    struct Expect {
        const char* type;
        IconClass cls;
        int band;
        bool show;
    };
    // A1 has no section and becomes an Unknown appliance. "Lam" and "desk" are prefixes of Lamp
    // and DeskLamp, with case ignored. "Lamp2" fits no name, so A3 also points at Unknown but gets
    // the class Unmatched, which keeps the two cases apart.
    const Expect expected[] = {
        {"Unknown", IconClass::Appliance, 32, true}, {"Lamp", IconClass::Lamp, 34, true},
        {"Unknown", IconClass::Unmatched, 32, true}, {"DeskLamp", IconClass::Lamp, 34, true},
        {"Fan", IconClass::Appliance, 32, false},
    };
    ASSERT_EQ(f.table.count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(f.table[i].type->name, expected[i].type) << i;
        EXPECT_EQ(f.table[i].iconClass, expected[i].cls) << i;
        EXPECT_EQ(f.table[i].dimBandHeight, expected[i].band) << i;
        EXPECT_EQ(f.table[i].showDescr(), expected[i].show) << i;
        EXPECT_EQ(f.table[i].commandedLevel, kNoCommandedLevel);
        EXPECT_EQ(f.table[i].iconWidth, 32);
    }
}

TEST(UnitTable, TextsAreCutAt63AndMeasured)
{
    UnitsFixture f;
    // The text is cut before it is measured: the width is 63 * 6 = 378, not 420.
    f.writeIni(unitsIni({"B7"}) + "[B7]\nDESCR=" + std::string(70, 'x') + "\nLocation=Hall\n");
    f.load();
    EXPECT_EQ(f.table[0].description.size(), 63u);
    EXPECT_EQ(f.table[0].descriptionWidth, 63 * 6);
    EXPECT_EQ(f.table[0].locationWidth, 4 * 6);
}

TEST(UnitTable, ReloadKeepsCurrentIndexAndStates)
{
    UnitsFixture f;
    f.writeIni(unitsIni({"A1", "A2", "A3"}));
    f.load();
    f.table.setCurrentIndex(2);
    // The on state lives in a UnitStateTable, which GetUnits() does not receive, so a reload
    // cannot clear it. commandedLevel is part of the unit record and is reset.
    f.states.setOn(0, 2, true);
    f.table[1].commandedLevel = 5;
    GetUnits(f.table, f.types, f.config, f.font, f.metrics);
    EXPECT_EQ(f.table.currentIndex(), 2);
    EXPECT_TRUE(f.states.isOn(0, 2));
    EXPECT_EQ(f.table[1].commandedLevel, kNoCommandedLevel);
}

TEST(UnitTable, IconSections)
{
    UnitsFixture f;
    // A path not entered here makes the loader return null, as /nothere.ico does below. The comma
    // in the folder a,b must not be taken for the separator.
    f.iconFiles["/icons/a,b/on.ico"] = testing::picture(1);
    f.iconFiles["/icons/off.ico"] = testing::picture(2);
    f.iconFiles["/i/x.ico"] = testing::picture(3);
    f.writeIni(unitsIni({"A1"}) + "[A1]\nTYPE=Lamp\n"
                                  "[LampIcons]\n"
                                  "Spot=/icons/a,b/on.ico,/icons/off.ico\n"
                                  "NoComma=/icons/off.ico\n"
                                  "Empty=\n"
                                  "BadOn=/nothere.ico,/icons/off.ico\n"
                                  "BadOff=/icons/off.ico,/nothere.ico\n"
                                  "[OtherIcons]\n"
                                  "lamp=/i/x.ico,/i/x.ico\n");
    f.load();
    const IconType* spot = f.types.findByName("spot");
    ASSERT_NE(spot, nullptr) << "split at the last comma";
    EXPECT_EQ(f.types.indexOf(spot), 21);
    EXPECT_EQ(spot->iconClass, IconClass::Lamp);
    EXPECT_TRUE(spot->fromFiles);
    EXPECT_EQ(spot->onIcon->argb[0], 1u);
    EXPECT_EQ(f.types.size(), 22);
    // Messages come in file order, and a bad line does not stop the lines after it. BadOff has an
    // on icon that loads, so its message names the off icon.
    EXPECT_EQ(f.messages.texts(),
              (std::vector<std::string>{"Bad line for icon NoComma in x10.ini", "Bad line for icon Empty in x10.ini",
                                        "Could not load on icon BadOn from /nothere.ico",
                                        "Could not load off icon BadOff from /nothere.ico"}));
    for (const auto& m : f.messages.shown) {
        EXPECT_EQ(m.caption, "GetIcon");
        EXPECT_EQ(m.icon, MsgIcon::Exclamation);
    }
    // "lamp" in [OtherIcons] replaces the built-in Lamp in place.
    const IconType& lamp = f.types.at(1);
    EXPECT_EQ(lamp.name, "Lamp");
    EXPECT_EQ(lamp.iconClass, IconClass::Appliance);
    EXPECT_EQ(lamp.onIcon->argb[0], 3u);
    // The replaced entry keeps its place in the list, so A1 points at it and takes over its
    // appliance class, which also removes it from the lamp mask.
    EXPECT_EQ(f.table[0].type, &lamp);
    EXPECT_FALSE(f.table[0].isLamp());
    EXPECT_EQ(f.table[0].dimBandHeight, 32);
    EXPECT_EQ(LampMask(f.table, 0), 0);
}

TEST(UnitTable, FindIconTypeByPrefix)
{
    UnitsFixture f;
    f.iconFiles["/i/x.ico"] = testing::picture(3);
    f.writeIni(unitsIni({"A1"}) + "[A1]\nTYPE=JACUZZI\n[OtherIcons]\nJacuzzi=/i/x.ico,/i/x.ico\n");
    f.load();
    // Both ends of the letters fold: a..z and A..Z.
    EXPECT_EQ(f.table[0].type->name, "Jacuzzi");
    const IconType* typed = FindIconType(f.types, "jACUZZ");
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->name, "Jacuzzi");
    EXPECT_NE(f.types.findByName("JACUZZI"), nullptr);
    EXPECT_EQ(FindIconType(f.types, "")->name, "Unknown");
    EXPECT_EQ(FindIconType(f.types, "lamp")->name, "Lamp");
    EXPECT_EQ(FindIconType(f.types, "Desk")->name, "DeskLamp");
    EXPECT_EQ(FindIconType(f.types, "GARAGE")->name, "GarageOpener");
    // The typed text has to be a prefix of the name, not the other way round: "Lamp2" is longer
    // than "Lamp", so nothing matches.
    EXPECT_EQ(FindIconType(f.types, "Lamp2"), nullptr);
}

TEST(UnitTable, InsertIconRenamesInPlace)
{
    UnitsFixture f;
    f.load();
    IconType* fan = &f.types.at(14);
    // The lookup ignores case and finds the built-in Fan at index 14. Name, pictures and class
    // change in that same entry, so pointers to it stay good.
    IconType* got = InsertIcon(f.types, "FAN", testing::picture(7), testing::picture(8), IconClass::Lamp,
                               std::string_view("Ceiling"));
    EXPECT_EQ(got, fan);
    EXPECT_EQ(fan->name, "Ceiling");
    EXPECT_EQ(fan->iconClass, IconClass::Lamp);
    EXPECT_TRUE(fan->fromFiles);
    EXPECT_EQ(f.types.size(), 21);
    IconType* added =
        InsertIcon(f.types, "Pump", testing::picture(9), testing::picture(9), IconClass::Appliance, std::nullopt);
    EXPECT_EQ(f.types.indexOf(added), 21);
}

TEST(UnitTable, FindUnitAndLampMask)
{
    UnitsFixture f;
    f.writeIni(unitsIni({"A3", "B1", "A1", "A16"}) +
               "[A3]\nTYPE=Lamp\n[A1]\nTYPE=FloorLamp\n[A16]\nTYPE=Fan\n[B1]\nTYPE=Lamp\n");
    f.load();
    EXPECT_EQ(FindUnit(f.table, 0, 1), 2);
    EXPECT_EQ(FindUnit(f.table, 1, 1), 1);
    EXPECT_EQ(FindUnit(f.table, 1, 2), std::nullopt);
    // Unit 1 is the top bit and higher units lie further right: A3 gives 0x8000 >> 2 = 0x2000. A16
    // is a fan and adds no bit.
    EXPECT_EQ(LampMask(f.table, 0), 0x8000 | 0x2000);
    EXPECT_EQ(LampMask(f.table, 1), 0x8000);
    EXPECT_EQ(LampMask(f.table, 2), 0);
}

TEST(UnitTable, StoringUnitsKeepsKeyOrder)
{
    UnitsFixture f;
    f.writeIni(unitsIni({"A1", "A2"}) + "[A1]\nDESCR=Old\nLocation=Hall\nTYPE=Lamp\n");
    EXPECT_TRUE(WriteUnitEntry(f.config, 0, 1, "Fan", "New", "Den"));
    EXPECT_TRUE(WriteUnitEntry(f.config, 2, 5, "Lamp", "", "Kitchen"));
    EXPECT_EQ(f.config.sectionKeys(SEC_UNITS), (std::vector<std::string>{"A1", "A2", "C5"}));
    EXPECT_EQ(f.config.sectionKeys("C5"), (std::vector<std::string>{"DESCR", "Location", "TYPE"}));
    EXPECT_EQ(f.config.readString("A1", "TYPE", ""), "Fan");
    EXPECT_EQ(f.config.readString("A1", "DESCR", ""), "New");

    EXPECT_TRUE(DeleteUnitEntry(f.config, 0, 1));
    EXPECT_EQ(f.config.sectionKeys(SEC_UNITS), (std::vector<std::string>{"A2", "C5"}));
    EXPECT_FALSE(f.config.hasSection("A1"));

    // The table is still empty here, so it has to be loaded before its order can be written.
    // Rewriting moves the keys but keeps the unit sections.
    f.load();
    std::swap(f.table[0], f.table[1]);
    EXPECT_TRUE(RewriteUnitOrder(f.config, f.table));
    EXPECT_EQ(f.config.sectionKeys(SEC_UNITS), (std::vector<std::string>{"C5", "A2"}));
    EXPECT_TRUE(f.config.hasSection("C5"));
}

TEST(UnitTable, AUnitIsStoredWholeOrNotAtAll)
{
    {
        // The disk fills up after the first save: the unit goes in whole in
        // that save (a [Units] key alone would read back as "Unknown").
        UnitsFixture f;
        f.writeIni(unitsIni({"A1"}) + "[A1]\nTYPE=Lamp\n");
        bool stored = false, storedAgain = false;
        {
            // One save succeeds while this object lives, and the next fails. The results are kept
            // outside the block so that the checks run after it is gone.
            testing::DiskFullAfter full(1);
            stored = WriteUnitEntry(f.config, 2, 5, "Fan", "Ceiling", "Den");
            storedAgain = WriteUnitEntry(f.config, 2, 6, "Fan", "Ceiling", "Hall");
        }
        EXPECT_TRUE(stored);
        EXPECT_FALSE(storedAgain);
        EXPECT_EQ(f.config.sectionKeys(SEC_UNITS), (std::vector<std::string>{"A1", "C5"}));
        EXPECT_EQ(f.config.sectionKeys("C5"), (std::vector<std::string>{"DESCR", "Location", "TYPE"}));
        EXPECT_FALSE(f.config.hasSection("C6"));
    }
    {
        // A text that would break the file stores nothing at all.
        UnitsFixture f;
        f.writeIni(unitsIni({"A1"}));
        const std::string before = f.iniText();
        // The line break would end the DESCR value and let the rest be read as a new [Interface]
        // section.
        EXPECT_FALSE(WriteUnitEntry(f.config, 0, 2, "Lamp", "Desk\n[Interface]\nPort=COM4:", "Hall"));
        EXPECT_FALSE(WriteUnitEntry(f.config, 0, 3, "Lamp", "Desk", "Hall\r"));
        EXPECT_EQ(f.iniText(), before);
    }
}

TEST(UnitTable, TextLimitsCountCharacters)
{
    std::string u40;
    for (int i = 0; i < 40; ++i)
        u40 += "\xC3\xBC";  // ü
    // 40 characters are 80 bytes, so a limit counted in bytes would cut this text. A cut after 63
    // bytes would also split a character in half.
    EXPECT_EQ(limitUnitText(u40), u40);
    EXPECT_EQ(limitUnitText(u40 + u40).size(), 2u * 63);

    UnitsFixture f;
    f.writeIni(unitsIni({"A1"}) + "[A1]\nDESCR=" + u40 + u40 + "\nLocation=" + u40 + "\nTYPE=Lamp\n");
    f.load();
    EXPECT_EQ(f.table[0].description.size(), 2u * 63);
    EXPECT_EQ(f.table[0].location, u40);

    UnitRecord r;
    r.description = u40;
    // The 3 bytes of " - " do not count towards the 24 characters. "Hall" and a space use 5 of
    // those and leave 19 for the description.
    EXPECT_EQ(unitMonitorText(r).size(), 3u + 2 * 24) << "24 characters";
    r.location = "Hall";
    EXPECT_EQ(unitMonitorText(r).size(), 3u + 5 + 2 * 19);
}

TEST(UnitTable, MonitorText)
{
    UnitRecord r;
    r.location = "Living room";
    r.description = "Reading lamp by the window";
    EXPECT_EQ(unitMonitorText(r), " - Living room Reading lamp");
    r.location.clear();
    EXPECT_EQ(unitMonitorText(r), " - Reading lamp by the wind");
    r.description = "TV";
    EXPECT_EQ(unitMonitorText(r), " - TV");
}

TEST(UnitTable, LevelPercent)
{
    // The values fit (16 - level) * 100 / 16 with the fraction dropped: level 1 gives 1500 / 16 =
    // 93, level 15 gives 100 / 16 = 6.
    EXPECT_EQ(levelPercent(1), 93);
    EXPECT_EQ(levelPercent(8), 50);
    EXPECT_EQ(levelPercent(15), 6);
    EXPECT_EQ(levelPercent(16), 0);
}

}  // namespace
}  // namespace lumora
