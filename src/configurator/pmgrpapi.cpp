#include "configurator/pmgrpapi.h"

#include "platform/ProgramManager.h"

namespace lumora::pmgrpapi {

std::optional<std::string> quotedField(std::string_view text)
{
    if (text.find_first_of("\"\r\n") != std::string_view::npos)
        return std::nullopt;
    return "\"" + std::string(text) + "\"";
}

std::optional<std::string> createGroupCommand(std::string_view group)
{
    const auto g = quotedField(group);
    if (!g || group.empty())
        return std::nullopt;
    return "[CreateGroup(" + *g + ")]";
}

std::optional<std::string> replaceItemCommand(std::string_view item)
{
    const auto i = quotedField(item);
    if (!i || item.empty())
        return std::nullopt;
    return "[ReplaceItem(" + *i + ")]";
}

std::optional<std::string> addItemCommand(const std::vector<std::string>& commandLine, std::string_view caption)
{
    if (commandLine.empty())
        return std::nullopt;
    std::string line;
    for (const auto& arg : commandLine) {
        const auto q = quotedField(arg);
        if (!q)
            return std::nullopt;
        if (!line.empty())
            line += ' ';
        line += *q;
    }
    const auto c = quotedField(caption);
    if (!c)
        return std::nullopt;
    return "[AddItem(" + line + "," + *c + ")]";
}

bool SENDEXECCMD(platform::ProgramManager& shell, std::string_view command)
{
    if (!shell.connect())
        return false;
    return shell.execute(command);
}

namespace {
bool send(platform::ProgramManager& shell, const std::optional<std::string>& command)
{
    return command && SENDEXECCMD(shell, *command);
}
}  // namespace

bool PMCREATEGROUP(platform::ProgramManager& shell, std::string_view group)
{
    return send(shell, createGroupCommand(group));
}
bool PMREPLACEITEM(platform::ProgramManager& shell, std::string_view item)
{
    return send(shell, replaceItemCommand(item));
}
bool PMADDITEM(platform::ProgramManager& shell, const std::vector<std::string>& commandLine, std::string_view caption)
{
    return send(shell, addItemCommand(commandLine, caption));
}

}  // namespace lumora::pmgrpapi
