#pragma once

// The named values handed to a screen script: five lists of entries in the order they were appended. Names are not
// unique; a later entry of a name is another entry, never a replacement.
//
// A request text ("key=value" parts joined by "&") gives text entries: each key lower-cased, each value as it stands
// with its "%XX" escapes decoded. A part that begins with "$" is a directive: "$timetable=<vehicle>" appends the
// timetable of that vehicle's driver through `dictionary_hooks`; any other directive adds nothing.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

class dictionary_source
{
public:
    template <typename Value>
    using entries = std::vector<std::pair<std::string, Value>>;

    dictionary_source() = default;
    explicit dictionary_source(std::string_view Request);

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

// What the request texts need of the simulation above the application shell. The screen renderers install it:
//
//     dictionary_hooks::installed().export_timetable = [](std::string const& Vehicle, dictionary_source& Out) {...};
//
// Until then "$timetable" adds nothing.
struct dictionary_hooks
{
    // Appends the timetable of the named vehicle's driver; nothing for an unknown vehicle or one without a driver.
    void (*export_timetable)(std::string const& Vehicle, dictionary_source& Output) = nullptr;

    static dictionary_hooks& installed();
};
