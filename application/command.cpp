/*
 * Builds two separate maps from a command's name to its position in the table. The script map is
 * filled once during static initialisation and passes each table name through an exclusion list
 * and an alias list. The binding map belongs to the lookup function and takes the table's names
 * unchanged.
 */
#include "application/command.h"

#include <algorithm>

namespace
{

// Commands that screen scripts cannot name.
constexpr std::array<std::string_view, 3> script_unnamed{"aidriverenable", "modernlightdimmerdecrease",
                                                         "modernlightdimmerincrease"};

// Commands that screen scripts know under a name of their own.
struct script_alias
{
    std::string_view table_name;
    std::string_view script_name;
};
constexpr std::array<script_alias, 1> script_aliases{{{"trainsetmove", "dynamicmove"}}};

std::unordered_map<std::string, command_id> build_name_map()
{
    std::unordered_map<std::string, command_id> map;
    map.reserve(command_table.size());
    for (std::size_t i = 0; i < command_table.size(); ++i)
    {
        std::string_view name = command_table[i].name;
        if (std::ranges::find(script_unnamed, name) != script_unnamed.end())
        {
            continue;
        }
        auto alias = std::ranges::find(script_aliases, name, &script_alias::table_name);
        if (alias != script_aliases.end())
        {
            name = alias->script_name;
        }
        // The first entry for a key stays and a later one is ignored, so an alias must not equal
        // another command's table name.
        map.emplace(name, static_cast<command_id>(i));
    }
    map.emplace("none", -1);
    return map;
}

} // namespace

const std::unordered_map<std::string, command_id> command_name_map = build_name_map();

command_id binding_command(std::string const& name)
{
    // Filled on the first call, so the lookup also works from another source file's static
    // initialiser.
    static const std::unordered_map<std::string, command_id> ids = []
    {
        std::unordered_map<std::string, command_id> result;
        result.reserve(command_table.size());
        for (std::size_t i = 0; i < command_table.size(); ++i)
        {
            result.emplace(std::string(command_table[i].name), static_cast<command_id>(i));
        }
        return result;
    }();
    auto const found = ids.find(name);
    return found != ids.end() ? found->second : -1;
}
