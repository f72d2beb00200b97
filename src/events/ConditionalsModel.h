// The rules of the "Set Conditionals" dialog (CONDITIONAL) and of the
// "Change Offset Scale" dialog (OFFSETVAL), decided without a window.
#pragma once

#include "events/TimerEvent.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace lumora {

class ConfigStore;

inline constexpr const char* kConditionsCaption = "Conditions";
inline constexpr const char* kNamesChangedMessage =
    "You have changed one or more condition names.   You may want to strip these condition(s) from your "
    "event file(s).";

class ConditionalsModel {
public:
    explicit ConditionalsModel(const ConditionState& current);

    // Positions 1..8.
    const std::string& name(int position) const { return names_[index(position)]; }
    // Keeps at most 24 characters.
    void setName(int position, std::string text);
    // A box can be ticked only while its name field is not empty.
    bool boxEnabled(int position) const { return !name(position).empty(); }
    bool ticked(int position) const { return ticked_[index(position)]; }
    void setTicked(int position, bool on) { ticked_[index(position)] = on; }
    bool vacation() const { return vacation_; }
    void setVacation(bool on) { vacation_ = on; }
    // The vacation box and all eight boxes, disabled ones too.
    void allOn() { setAll(true); }
    void allOff() { setAll(false); }

    enum class Outcome { Stored, Refused, WriteFailed };
    // OK: a name that cannot be kept is refused with its message (the
    // position is in refusedPosition()); otherwise the section is written in
    // one save (a failure is shown and nothing changes), conditions takes
    // the new names and truths, and a changed or cleared name is warned of.
    Outcome accept(ConfigStore& config, ConditionState& conditions);
    int refusedPosition() const { return refused_; }

private:
    static std::size_t index(int position) { return static_cast<std::size_t>(position - 1); }
    void setAll(bool on);

    std::array<std::string, ConditionState::kUserConditions> original_{};
    std::array<std::string, ConditionState::kUserConditions> names_{};
    std::array<bool, ConditionState::kUserConditions> ticked_{};
    bool vacation_ = false;
    int refused_ = 0;
};

inline constexpr const char* kBadOffsetScale = "Scale must be between 1 and 10";

// The offset-scale field: its leading integer when it lies in 1..10.
std::optional<int> parseOffsetScale(std::string_view text);

// OK of the offset-scale dialog. A refused field shows its message and
// gives false (the dialog stays open). A valid scale other than scale is
// written as "OffsetScale" and taken, and changedMark is set; a failed
// write is shown and gives false.
bool acceptOffsetScale(std::string_view text, ConfigStore& config, int& scale, bool& changedMark);

}  // namespace lumora
