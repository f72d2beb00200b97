// The three INI templates as LUMORA reads them: example units that load
// without a complaint, and a main window that fits its screen class.
#include "core/ConfigKeys.h"
#include "core/Settings.h"
#include "support/ScriptedMessages.h"
#include "units/IconTypes.h"
#include "units/UnitTable.h"

#include <gtest/gtest.h>

#include <memory>

namespace lumora {
namespace {

TEST(Templates, ExampleUnitsLoadAndTheWindowFitsTheScreen)
{
    const struct {
        const char* file;
        int width, height;
    } templates[] = {{"X10.ega", 640, 350}, {"X10.vga", 640, 480}, {"X10.svg", 800, 600}};
    for (const auto& t : templates) {
        testing::ScriptedMessages messages;
        const ConfigStore config(std::string(LUMORA_SOURCE_DIR) + "/resources/templates/" + t.file);
        auto blank = std::make_shared<IconPicture>(IconPicture{1, 1, {0}});
        IconSources sources{[blank](int) -> IconRef { return blank; },
                            [blank](const std::string&) -> IconRef { return blank; }};
        IconTypeList types;
        ASSERT_TRUE(LoadIconTypes(types, config, sources)) << t.file;
        UnitTable units;
        ASSERT_TRUE(GetUnits(units, types, config, UnitFont{}, IconMetrics{})) << t.file;
        EXPECT_GE(units.count(), 4) << t.file;
        for (const auto& u : units)
            EXPECT_NE(u.type->name, "Unknown") << t.file << " unit " << u.unit;
        EXPECT_TRUE(messages.shown.empty()) << t.file;
        const Placement p = readPlacement(config.readString(szSec_options, KEY_MainWindow), t.width, t.height, true);
        EXPECT_TRUE(p.hasPosition && p.hasSize) << t.file;
        EXPECT_LE(p.left + p.width, t.width) << t.file;
        EXPECT_LE(p.top + p.height, t.height) << t.file;
        EXPECT_FALSE(config.readString(szSec_options, KEY_DIR)) << "the data directory default applies";
    }
}

}  // namespace
}  // namespace lumora
