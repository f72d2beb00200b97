#include "core/ConfigKeys.h"
#include "core/ConfigStore.h"
#include "events/Conditions.h"
#include "events/ConditionalsModel.h"
#include "events/EventDialogModel.h"
#include "support/DiskFull.h"
#include "support/Files.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace lumora {
namespace {

class ConditionsTest : public ::testing::Test {
protected:
    void writeIni(const std::string& text) { testfiles::writeAll(config.path(), text); }
    std::string iniText() { return testfiles::readAll(config.path()); }
    ConditionState loaded()
    {
        ConditionState c;
        loadConditions(c, config, clock);
        return c;
    }
    void makeReadOnly() { std::filesystem::permissions(config.path(), std::filesystem::perms::owner_read); }

    testing::TempDir dir;
    ConfigStore config = ConfigStore::x10Ini();
    FixedCalendarClock clock{CalendarDay{2027, 5, 3, 0, false}};
    testing::ScriptedMessages messages;
};

TEST_F(ConditionsTest, AFreshIniHasVacationOffAndEightFreePositions)
{
    const ConditionState c = loaded();
    EXPECT_FALSE(c.vacation());
    for (const auto& name : c.names)
        EXPECT_EQ(name, "");
    EXPECT_EQ(c.bits.userConds(), 0);
    EXPECT_EQ(c.currentMonthBit(), 1u << 4) << "May";
}

TEST_F(ConditionsTest, PositionsFollowTheOrderOfTheKeys)
{
    writeIni("[Conditions]\nVacation=1\nGuests=1\n2PlaceHolder=\nHeating=0\n");
    const ConditionState c = loaded();
    EXPECT_TRUE(c.vacation());
    EXPECT_EQ(c.names[0], "Guests");
    EXPECT_TRUE(c.isTrue(1));
    EXPECT_EQ(c.names[1], "");
    EXPECT_FALSE(c.isTrue(2));
    EXPECT_EQ(c.names[2], "Heating");
    EXPECT_FALSE(c.isTrue(3));

    // "vacation" in another case takes no position; a ninth key and later
    // ones are ignored.
    writeIni("[Conditions]\nA=1\nvacation=0\nB=1\nC=0\nD=0\nE=0\nF=0\nG=0\nH=1\nI=1\nJ=1\n");
    const ConditionState more = loaded();
    EXPECT_FALSE(more.vacation());
    EXPECT_EQ(more.names[1], "B");
    EXPECT_EQ(more.names[7], "H");
    EXPECT_TRUE(more.isTrue(8));

    // Twins written by hand (or by an older release) share one key: the
    // first one wins and the positions after it move up.
    writeIni("[Conditions]\nVacation=0\nGuests=1\nguests=0\nHeat=1\n");
    const ConditionState twins = loaded();
    EXPECT_EQ(twins.names[0], "Guests");
    EXPECT_EQ(twins.names[1], "Heat");
    EXPECT_TRUE(twins.isTrue(2));
}

TEST_F(ConditionsTest, LongNamesAreReadWholeWhateverTheirBytes)
{
    // Eight keys of a digit and 24 two-byte letters: 392 bytes, far past
    // what a fixed 210-byte key buffer holds. Each is cut to 24 characters,
    // never inside a character.
    std::string ini = "[Conditions]\nVacation=0\n";
    std::string name;
    for (int i = 0; i < 24; ++i)
        name += "\xC3\xA9";  // é
    for (int p = 1; p <= 8; ++p)
        ini += std::to_string(p) + name + "=1\n";
    writeIni(ini);
    const ConditionState c = loaded();
    for (int p = 1; p <= 8; ++p) {
        EXPECT_EQ(c.names[static_cast<std::size_t>(p - 1)], std::to_string(p) + name.substr(0, 46)) << p;
        EXPECT_TRUE(c.isTrue(p)) << p;
    }
    EXPECT_EQ(cutConditionName("abc"), "abc");
}

TEST_F(ConditionsTest, SavingWritesTheWholeSectionInPositionOrderAndReadsBack)
{
    writeIni("[Options]\nOffsetScale=3\n[Conditions]\nVacation=0\nOld=1\n[Units]\nA1=1\n");
    ConditionState c;
    c.setVacation(true);
    c.names[0] = "Guests";
    c.setTrue(1, true);
    c.names[2] = "Heating";
    ASSERT_TRUE(saveConditions(config, c));
    EXPECT_EQ(config.sectionKeys(SEC_CONDITIONS),
              (std::vector<std::string>{"Vacation", "Guests", "2PlaceHolder", "Heating", "4PlaceHolder", "5PlaceHolder",
                                        "6PlaceHolder", "7PlaceHolder", "8PlaceHolder"}));
    EXPECT_EQ(config.readString(SEC_CONDITIONS, "Vacation"), "1");
    EXPECT_EQ(config.readString(SEC_CONDITIONS, "Guests"), "1");
    EXPECT_EQ(config.readString(SEC_CONDITIONS, "2PlaceHolder"), "");
    EXPECT_EQ(config.readString(SEC_CONDITIONS, "Heating"), "0");
    EXPECT_FALSE(config.readString(SEC_CONDITIONS, "Old"));
    EXPECT_EQ(config.readString(SEC_UNITS, "A1"), "1") << "other sections stay";
    const ConditionState back = loaded();
    EXPECT_EQ(back.names, c.names);
    EXPECT_EQ(back.bits.userConds(), c.bits.userConds());
    EXPECT_TRUE(back.vacation());
}

TEST_F(ConditionsTest, AFailedSaveLeavesTheSectionAsItWas)
{
    writeIni("[Conditions]\nVacation=0\nGuests=1\n");
    const std::string before = iniText();
    makeReadOnly();
    ConditionState c = loaded();
    c.names[0] = "Visitors";
    EXPECT_FALSE(saveConditions(config, c));
    EXPECT_EQ(iniText(), before);
}

TEST_F(ConditionsTest, ADiskThatFillsDuringTheSaveNeverLeavesHalfASection)
{
    // The first write to the disk goes through, every later one finds it
    // full: X10.INI holds either the old section or the new one, whole.
    writeIni("[Conditions]\nVacation=0\nGuests=1\nHeating=0\n");
    const std::string before = iniText();
    ConditionState c = loaded();
    c.names[0] = "Visitors";
    c.names[2] = "Winter";
    c.setTrue(3, true);
    bool saved = false;
    {
        testing::DiskFullAfter full(1);
        saved = saveConditions(config, c);
    }
    if (saved) {
        const ConditionState back = loaded();
        EXPECT_EQ(back.names, c.names);
        EXPECT_EQ(back.bits.userConds(), c.bits.userConds());
    } else {
        EXPECT_EQ(iniText(), before);
    }
}

TEST_F(ConditionsTest, NamesThatWouldNotReadBackAsThemselvesAreRefused)
{
    struct Case {
        const char* name;
        int position;
        const char* other;
        bool refused;
    };
    const Case cases[] = {
        {"Guests", 1, nullptr, false},      {"Heizung \xC3\x9C", 1, nullptr, false},
        {"a;b", 1, nullptr, false},         {"9PlaceHolder", 1, nullptr, false},
        {"a=b", 1, nullptr, true},          {"=", 1, nullptr, true},
        {";Guests", 1, nullptr, true},      {"[Guests", 1, nullptr, true},
        {"Guests]", 1, nullptr, true},      {"Two\nLines", 1, nullptr, true},
        {"Two\rLines", 1, nullptr, true},   {"Tab\tInside", 1, nullptr, true},
        {" Guests", 1, nullptr, true},      {"Guests ", 1, nullptr, true},
        {"Vacation", 1, nullptr, true},     {"vACATION", 1, nullptr, true},
        {"5PlaceHolder", 1, nullptr, true}, {"3placeholder", 1, nullptr, true},
        {"guests", 4, "Guests", true},  // the twin at a later position
        {"Guests", 2, "Heating", false},
    };
    for (const auto& c : cases) {
        std::array<std::string, 8> names{};
        names[static_cast<std::size_t>(c.position - 1)] = c.name;
        if (c.other)
            names[0] = c.other;
        const std::string problem = conditionNameProblem(names, c.position);
        EXPECT_EQ(!problem.empty(), c.refused) << "\"" << c.name << "\": " << problem;
        if (c.refused)
            EXPECT_EQ(problem.rfind("Condition " + std::to_string(c.position) + ": ", 0), 0u) << problem;
    }
}

TEST_F(ConditionsTest, RefusedNamesLeaveTheIniAndTheStateAlone)
{
    writeIni("[Conditions]\nVacation=0\nGuests=1\n");
    const std::string before = iniText();
    ConditionState state = loaded();
    const struct {
        int position;
        const char* name;
    } refused[] = {
        {2, "Night=Day"}, {2, ";Away"},    {2, "[Party"},       {2, " Padded"},
        {2, "GUESTS"},    {2, "Vacation"}, {2, "2PlaceHolder"}, {5, "7PlaceHolder"},
    };
    for (const auto& r : refused) {
        ConditionalsModel m(state);
        m.setName(r.position, r.name);
        m.setTicked(r.position, true);
        EXPECT_EQ(m.accept(config, state), ConditionalsModel::Outcome::Refused) << r.name;
        EXPECT_EQ(m.refusedPosition(), r.position) << r.name;
        EXPECT_EQ(iniText(), before) << r.name;
        EXPECT_EQ(state.names[1], "") << r.name;
    }
    EXPECT_EQ(messages.shown.size(), std::size(refused));
    for (const auto& shown : messages.shown) {
        EXPECT_EQ(shown.caption, "Conditions");
        EXPECT_EQ(shown.icon, MsgIcon::Exclamation);
    }
}

TEST_F(ConditionsTest, OkStoresNamesAndTruthsAndWarnsOfChangedNamesOnly)
{
    writeIni("[Conditions]\nVacation=0\nGuests=1\n2PlaceHolder=\nHeating=0\n");
    ConditionState state = loaded();

    ConditionalsModel named(state);
    EXPECT_TRUE(named.ticked(1));
    EXPECT_FALSE(named.boxEnabled(2));
    named.setName(2, "Party");
    EXPECT_TRUE(named.boxEnabled(2));
    named.setTicked(2, true);
    ASSERT_EQ(named.accept(config, state), ConditionalsModel::Outcome::Stored);
    EXPECT_TRUE(messages.shown.empty()) << "naming a free position is no change of a name";
    EXPECT_EQ(state.names[1], "Party");
    EXPECT_TRUE(state.isTrue(2));
    EXPECT_EQ(config.readString(SEC_CONDITIONS, "Party"), "1");

    ConditionalsModel renamed(state);
    renamed.setName(1, "Visitors");
    ASSERT_EQ(renamed.accept(config, state), ConditionalsModel::Outcome::Stored);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "You have changed one or more condition names.   You may want to strip these condition(s) from your "
              "event file(s).");
    EXPECT_EQ(messages.shown[0].caption, "Conditions");
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Exclamation);
    EXPECT_TRUE(state.isTrue(1)) << "the truth stays with the position";

    messages.shown.clear();
    ConditionalsModel cleared(state);
    cleared.setName(3, "");
    cleared.setTicked(3, true);
    ASSERT_EQ(cleared.accept(config, state), ConditionalsModel::Outcome::Stored);
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(config.readString(SEC_CONDITIONS, "3PlaceHolder"), "");
    EXPECT_EQ(state.names[2], "");
    EXPECT_FALSE(state.isTrue(3)) << "a free position is false";
    EXPECT_FALSE(config.readString(SEC_CONDITIONS, "Heating"));

    messages.shown.clear();
    ConditionalsModel all(state);
    all.allOn();
    EXPECT_TRUE(all.vacation());
    EXPECT_TRUE(all.ticked(5)) << "disabled boxes are ticked too";
    ASSERT_EQ(all.accept(config, state), ConditionalsModel::Outcome::Stored);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(state.vacation());
    EXPECT_EQ(state.bits.userConds(), 0b11) << "only named positions become true";
    all.allOff();
    EXPECT_FALSE(all.vacation());
    EXPECT_FALSE(all.ticked(1));
}

TEST_F(ConditionsTest, AFailedWriteIsShownAndChangesNothing)
{
    writeIni("[Conditions]\nVacation=0\nGuests=1\n");
    ConditionState state = loaded();
    makeReadOnly();
    ConditionalsModel m(state);
    m.setName(1, "Visitors");
    EXPECT_EQ(m.accept(config, state), ConditionalsModel::Outcome::WriteFailed);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "Conditions");
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Stop);
    EXPECT_NE(messages.shown[0].text.find("X10.INI"), std::string::npos);
    EXPECT_EQ(state.names[0], "Guests");
}

TEST_F(ConditionsTest, NamesAreCutToTwentyFourCharacters)
{
    ConditionState state;
    ConditionalsModel m(state);
    m.setName(1, "abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(m.name(1), "abcdefghijklmnopqrstuvwx");
    std::string umlauts;
    for (int i = 0; i < 30; ++i)
        umlauts += "\xC3\xBC";
    m.setName(2, umlauts);
    EXPECT_EQ(m.name(2), umlauts.substr(0, 48));
}

TEST_F(ConditionsTest, OffsetScaleOutsideOneToTenReadsAsOne)
{
    const struct {
        const char* stored;
        int scale;
    } cases[] = {
        {nullptr, 1}, {"", 1}, {"0", 1}, {"-3", 1}, {"11", 1}, {"1", 1}, {"7", 7}, {"10", 10}, {"4 minutes", 4},
    };
    for (const auto& c : cases) {
        if (c.stored) {
            EXPECT_TRUE(config.writeString(szSec_options, KEY_OffsetVal, std::string_view(c.stored)));
        } else {
            EXPECT_TRUE(config.deleteKey(szSec_options, KEY_OffsetVal));
        }
        EXPECT_EQ(configuredOffsetScale(config), c.scale) << (c.stored ? c.stored : "(absent)");
    }
}

TEST_F(ConditionsTest, TheOffsetScaleFieldTakesOneToTen)
{
    const struct {
        const char* text;
        std::optional<int> scale;
    } cases[] = {
        {"", std::nullopt},   {"0", std::nullopt}, {"11", std::nullopt},
        {"-1", std::nullopt}, {"x", std::nullopt}, {"1", 1},
        {"10", 10},           {"5x", 5},           {" 3", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseOffsetScale(c.text), c.scale) << "\"" << c.text << "\"";

    int scale = 1;
    bool changed = false;
    for (const char* bad : {"0", "11", ""}) {
        EXPECT_FALSE(acceptOffsetScale(bad, config, scale, changed)) << bad;
        EXPECT_EQ(messages.shown.back().text, "Scale must be between 1 and 10");
        EXPECT_EQ(messages.shown.back().caption, "");
    }
    EXPECT_EQ(messages.shown.size(), 3u);
    EXPECT_FALSE(changed);
    EXPECT_TRUE(acceptOffsetScale("1", config, scale, changed));
    EXPECT_FALSE(changed) << "the same scale is no change";
    EXPECT_FALSE(config.readString(szSec_options, KEY_OffsetVal));
    EXPECT_TRUE(acceptOffsetScale("10", config, scale, changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(scale, 10);
    EXPECT_EQ(config.readString(szSec_options, KEY_OffsetVal), "10");
    EXPECT_EQ(offsetMinutesText(59 * scale), "09:50");
}

}  // namespace
}  // namespace lumora
