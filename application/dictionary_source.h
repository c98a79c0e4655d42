#pragma once

// The named values handed to a screen script: five lists of entries in the order they were appended. Names are not
// unique; a later entry of a name is another entry, never a replacement.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

class dictionary_source
{
public:
    template <typename Value>
    using entries = std::vector<std::pair<std::string, Value>>;

    void insert_number(std::string const& Name, double Value) { floats.emplace_back(Name, Value); }
    void insert_integer(std::string const& Name, std::int32_t Value) { integers.emplace_back(Name, Value); }
    void insert_boolean(std::string const& Name, bool Value) { bools.emplace_back(Name, Value); }
    void insert_text(std::string const& Name, std::string const& Value) { strings.emplace_back(Name, Value); }

    entries<double> floats;
    entries<std::int32_t> integers;
    entries<bool> bools;
    entries<std::string> strings;
    entries<std::vector<glm::vec2>> vec2_lists;
};
