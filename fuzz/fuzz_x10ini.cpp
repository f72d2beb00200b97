// X10.INI as every program reads it: the INI layer, the settings, the icon
// sections and the unit table; then one write of each kind through the INI
// layer, which must refuse what it cannot store and keep the file readable.
#include "FuzzSupport.h"

#include "core/ConfigKeys.h"
#include "core/ConfigStore.h"
#include "core/Settings.h"
#include "events/SunTimes.h"
#include "units/IconTypes.h"
#include "units/UnitTable.h"

#include <cstdlib>

using namespace lumora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto path = fuzz::writeScratch("X10.INI", data, size);
    ConfigStore config(path);

    (void)configuredComPort(config);
    (void)configuredBaseHouse(config);
    (void)configuredPlixPort(config);
    const GeoPosition position = configuredPosition(config);
    if (position.latitude < -kMaxDegrees || position.latitude > kMaxDegrees || position.longitude < -kMaxDegrees ||
        position.longitude > kMaxDegrees)
        std::abort();
    (void)sunTime(position.latitude, position.longitude, 'r', CalendarDay{2027, 6, 21, 0, false});
    for (const char* key : {KEY_MainWindow, KEY_UnitsWindow, KEY_MonitorWindow})
        (void)readPlacement(config.readString(szSec_options, key), 1024, 768, true);
    (void)normalizedDataDirectory(config.readString(szSec_options, KEY_DIR, ""));
    (void)comDevicePath(config, 0);
    (void)lptDevicePath(config, 2);

    IconTypeList types;
    const IconSources sources{[](int) { return std::make_shared<IconPicture>(); },
                              [](const std::string&) -> IconRef { return nullptr; }};
    if (LoadIconTypes(types, config, sources)) {
        UnitFont font;
        font.averageCharWidth = 6;
        font.textWidth = [](std::string_view t) { return static_cast<int>(t.size()) * 6; };
        UnitTable table;
        GetUnits(table, types, config, font, IconMetrics{});
        for (const UnitRecord& r : table)
            (void)unitMonitorText(r);
    }

    // Writes: the first key and value of the input's own text go back in.
    const auto sections = config.hasSection("Units") ? config.sectionKeys("Units") : std::vector<std::string>{};
    if (!sections.empty()) {
        const std::string& key = sections.front();
        if (WriteUnitEntry(config, 0, 1, key, key, key)) {
            ConfigStore again(path);
            if (again.readString("A1", KEY_DESCR) != key)
                std::abort();  // what was stored must read back as it was
        }
    }
    return 0;
}
