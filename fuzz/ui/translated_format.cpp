// The check of a translated printf format: the first byte picks one of the driver panels' formats, the next sixteen
// are two values, the rest is its translation, read from a .po entry. The format the check lets through is used with
// the values the code passes for the original; it must be the original or have its conversions, and formatting into
// the panels' 256-character buffer never goes past it.
#include "core/translation.h"
#include "fuzz/support/fuzz_support.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

namespace
{

char buffer[256];

struct original
{
    char const* format;
    void (*use)(char const* Format, double A, double B);
};

template <typename... Values>
void print(char const* Format, Values... values)
{
    int const written = std::snprintf(buffer, sizeof(buffer), Format, values...);
    KQ29_FUZZ_CHECK(written < 0 || buffer[std::min<std::size_t>(static_cast<std::size_t>(written), 255)] == '\0');
}

int whole(double Value)
{
    return Value > -1e9 && Value < 1e9 ? static_cast<int>(Value) : 0;
}

std::array<original, 9> const originals{{
    {"Throttle: %3d+%d %c%s", [](char const* f, double a, double b) { print(f, whole(a), whole(b), 'D', " Speed"); }},
    {"Brakes: %5.1f+%-2.0f%c%s", [](char const* f, double a, double b) { print(f, a, b, '!', " Pressure"); }},
    {" Speed: %d km/h (limit %d km/h%s)%s",
     [](char const* f, double a, double b) { print(f, whole(a), whole(b), ", new limit", " Grade"); }},
    {", new limit: %d km/h in %.1f km", [](char const* f, double a, double b) { print(f, whole(a), b); }},
    {" Grade: %.1f%%%%", [](char const* f, double a, double) { print(f, a); }},
    {" Pressure: %.2f kPa (train pipe: %.2f kPa)", [](char const* f, double a, double b) { print(f, a, b); }},
    {" Loading/unloading in progress (%d s left)", [](char const* f, double a, double) { print(f, whole(a)); }},
    {" Another vehicle ahead (distance: %.1f m)", [](char const* f, double a, double) { print(f, a); }},
    {"desync: %0.2f", [](char const* f, double a, double) { print(f, a); }},
}};

// The text as a .po string: quotes, backslashes and line ends escaped.
std::string po_string(std::string_view Text)
{
    std::string quoted;
    for (char const c : Text)
    {
        if (c == '"' || c == '\\')
        {
            quoted += '\\';
            quoted += c;
        }
        else if (c == '\n')
        {
            quoted += "\\n";
        }
        else if (c != '\0')
        {
            quoted += c;
        }
    }
    return quoted;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    fuzz::quiet_log();
    if (Size < 17)
    {
        return 0;
    }
    auto const& chosen = originals[Data[0] % originals.size()];
    double values[2];
    std::memcpy(values, Data + 1, sizeof(values));
    std::string_view const translation = fuzz::text(Data + 17, Size - 17);

    translation_table table;
    std::istringstream po("msgid \"" + po_string(chosen.format) + "\"\nmsgstr \"" + po_string(translation) + "\"\n\n");
    while (table.parse_po(po))
    {
    }
    char const* const used = table.lookup_format(chosen.format, false);
    KQ29_FUZZ_CHECK(used == chosen.format || format_conversions(used) == format_conversions(chosen.format));
    chosen.use(used, values[0], values[1]);
    return 0;
}
