// A private X10.INI, a fixed-pitch label font and the built-in icon types,
// for the unit tests.
#pragma once

#include "core/ConfigStore.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"
#include "units/IconTypes.h"
#include "units/UnitState.h"
#include "units/UnitTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

namespace lumora::testing {

// Every character is 6 pixels wide; lines are 10 + 2 pixels high.
inline UnitFont fixedFont()
{
    UnitFont f;
    f.averageCharWidth = 6;
    f.maxCharWidth = 8;
    f.charHeight = 10;
    f.externalLeading = 2;
    f.textWidth = [](std::string_view t) { return static_cast<int>(t.size()) * 6; };
    return f;
}

// Pictures are told apart by their first pixel: resource id, or the
// path's length for files.
inline IconRef picture(std::uint32_t tag)
{
    auto p = std::make_shared<IconPicture>();
    p->width = p->height = 32;
    p->argb.assign(32 * 32, tag);
    return p;
}

struct UnitsFixture {
    TempDir dir;
    ScriptedMessages messages;
    ConfigStore config = ConfigStore::x10Ini();
    IconTypeList types;
    UnitTable table;
    UnitStateTable states;
    UnitFont font = fixedFont();
    IconMetrics metrics;
    std::map<std::string, IconRef> iconFiles;  // the icon files that load

    IconSources sources()
    {
        return IconSources{[](int id) { return picture(static_cast<std::uint32_t>(id)); },
                           [this](const std::string& path) -> IconRef {
                               auto it = iconFiles.find(path);
                               return it == iconFiles.end() ? nullptr : it->second;
                           }};
    }

    void writeIni(const std::string& text)
    {
        std::ofstream(config.path()) << text;
        config = ConfigStore(config.path());
    }
    std::string iniText() const
    {
        std::ifstream in(config.path());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void load()
    {
        ASSERT_TRUE(LoadIconTypes(types, config, sources()));
        GetUnits(table, types, config, font, metrics);
    }
};

}  // namespace lumora::testing
