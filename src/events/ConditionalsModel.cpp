#include "events/ConditionalsModel.h"

#include "core/ConfigKeys.h"
#include "core/ConfigStore.h"
#include "core/Messages.h"
#include "events/Conditions.h"

namespace lumora {
ConditionalsModel::ConditionalsModel(const ConditionState& current)
{
    original_ = current.names;
    names_ = current.names;
    for (int position = 1; position <= ConditionState::kUserConditions; ++position)
        ticked_[index(position)] = !names_[index(position)].empty() && current.isTrue(position);
    vacation_ = current.vacation();
}

void ConditionalsModel::setName(int position, std::string text)
{
    names_[index(position)] = cutConditionName(std::move(text));
}

void ConditionalsModel::setAll(bool on)
{
    vacation_ = on;
    ticked_.fill(on);
}

ConditionalsModel::Outcome ConditionalsModel::accept(ConfigStore& config, ConditionState& conditions)
{
    refused_ = 0;
    for (int position = 1; position <= ConditionState::kUserConditions; ++position) {
        const std::string problem = conditionNameProblem(names_, position);
        if (!problem.empty()) {
            refused_ = position;
            showMessage(problem, kConditionsCaption, MsgIcon::Exclamation);
            return Outcome::Refused;
        }
    }

    ConditionState next = conditions;
    next.setVacation(vacation_);
    bool renamed = false;
    for (int position = 1; position <= ConditionState::kUserConditions; ++position) {
        const std::string& name = names_[index(position)];
        next.names[index(position)] = name;
        next.setTrue(position, !name.empty() && ticked_[index(position)]);
        const std::string& before = original_[index(position)];
        if (!before.empty() && before != name)
            renamed = true;
    }

    if (!saveConditions(config, next)) {
        showMessage("The conditions could not be saved in " + std::string(szAppNameIni) + ": " + config.lastError(),
                    kConditionsCaption, MsgIcon::Stop);
        return Outcome::WriteFailed;
    }
    conditions = next;
    if (renamed)
        showMessage(kNamesChangedMessage, kConditionsCaption, MsgIcon::Exclamation);
    return Outcome::Stored;
}

std::optional<int> parseOffsetScale(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    const int value = parseProfileInt(text);
    if (value < kMinOffsetScale || value > kMaxOffsetScale)
        return std::nullopt;
    return value;
}

bool acceptOffsetScale(std::string_view text, ConfigStore& config, int& scale, bool& changedMark)
{
    const auto value = parseOffsetScale(text);
    if (!value) {
        showMessage(kBadOffsetScale, "", MsgIcon::Exclamation);
        return false;
    }
    if (*value == scale)
        return true;
    if (!config.writeInt(szSec_options, KEY_OffsetVal, *value)) {
        showMessage("The offset scale could not be saved in " + std::string(szAppNameIni) + ": " + config.lastError(),
                    "Change Offset Scale", MsgIcon::Stop);
        return false;
    }
    scale = *value;
    changedMark = true;
    return true;
}

}  // namespace lumora
