#include "events/Conditions.h"

#include "core/ConfigKeys.h"
#include "core/ConfigStore.h"
#include "core/IniFile.h"
#include "core/Utf8.h"

#include <cctype>

namespace lumora {
namespace {

constexpr const char* kPlaceHolder = "PlaceHolder";

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// "1PlaceHolder" .. "8PlaceHolder", in any case.
bool isPlaceHolderName(const std::string& name)
{
    return name.size() == 1 + std::char_traits<char>::length(kPlaceHolder) && name[0] >= '1' && name[0] <= '8' &&
           equalsIgnoreCase(std::string_view(name).substr(1), kPlaceHolder);
}

}  // namespace

std::string cutConditionName(std::string name)
{
    utf8Truncate(name, ConditionState::kNameLength);
    return name;
}

std::string placeHolderKey(int position)
{
    return std::to_string(position) + kPlaceHolder;
}

void loadConditions(ConditionState& conditions, const ConfigStore& config, const CalendarClock& clock)
{
    conditions.setVacation(config.readInt(SEC_CONDITIONS, KEY_Vacation, 0) != 0);
    for (int position = 1; position <= ConditionState::kUserConditions; ++position) {
        conditions.names[static_cast<std::size_t>(position - 1)].clear();
        conditions.setTrue(position, false);
    }
    int position = 0;
    for (const std::string& key : config.sectionKeys(SEC_CONDITIONS)) {
        if (position >= ConditionState::kUserConditions)
            break;
        if (equalsIgnoreCase(key, KEY_Vacation))
            continue;
        ++position;
        const std::string value = config.readString(SEC_CONDITIONS, key, "");
        if (value.empty())
            continue;  // a free position
        conditions.names[static_cast<std::size_t>(position - 1)] = cutConditionName(key);
        conditions.setTrue(position, parseProfileInt(value) != 0);
    }
    conditions.setCurrentMonth(clock.today().month);
}

bool saveConditions(ConfigStore& config, const ConditionState& conditions)
{
    std::vector<std::pair<std::string, std::string>> entries;
    entries.emplace_back(KEY_Vacation, conditions.vacation() ? "1" : "0");
    for (int position = 1; position <= ConditionState::kUserConditions; ++position) {
        const std::string& name = conditions.names[static_cast<std::size_t>(position - 1)];
        if (name.empty())
            entries.emplace_back(placeHolderKey(position), "");
        else
            entries.emplace_back(name, conditions.isTrue(position) ? "1" : "0");
    }
    return config.replaceSection(SEC_CONDITIONS, entries);
}

std::string conditionNameProblem(const std::array<std::string, ConditionState::kUserConditions>& names, int position)
{
    const std::string& name = names[static_cast<std::size_t>(position - 1)];
    if (name.empty())
        return {};
    const std::string label = "Condition " + std::to_string(position) + ": ";
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return label + "a name cannot hold a line break or another control character.";
        if (c == '=' || c == '[' || c == ']')
            return label + "a name cannot hold \"=\", \"[\" or \"]\".";
    }
    if (isBlank(name.front()) || isBlank(name.back()))
        return label + "a name cannot begin or end with a blank.";
    if (name.front() == ';')
        return label + "a name cannot begin with \";\".";
    if (!isStorableIniKey(name))
        return label + "\"" + name + "\" cannot be kept as a name in " + szAppNameIni + ".";
    if (equalsIgnoreCase(name, KEY_Vacation))
        return label + "\"" + name + "\" is the name of the vacation switch; choose another name.";
    if (isPlaceHolderName(name))
        return label + "\"" + name + "\" is how a free position is kept; choose another name.";
    // A twin is reported at the later of the two positions.
    for (int other = 1; other < position; ++other) {
        if (equalsIgnoreCase(names[static_cast<std::size_t>(other - 1)], name))
            return label + "\"" + name + "\" is already the name of condition " + std::to_string(other) +
                   " (names must differ in more than the case of their letters).";
    }
    return {};
}

int configuredOffsetScale(const ConfigStore& config)
{
    const int scale = config.readInt(szSec_options, KEY_OffsetVal, kMinOffsetScale);
    return scale >= kMinOffsetScale && scale <= kMaxOffsetScale ? scale : kMinOffsetScale;
}

}  // namespace lumora
