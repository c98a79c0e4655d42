// libFuzzer harness of the ".mat" material files as the advanced renderer reads them: the input is the file's
// text, read entry by entry in the season and weather of the settings until the reading ends. Numbers that do not
// convert raise std::invalid_argument or std::out_of_range; whatever it reads names one of the legacy templates.
#include <cstddef>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>

#include "core/globals.h"
#include "core/parser.h"
#include "fuzz/support/fuzz_support.h"
#include "renderer/d3d12/material_adapter.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    fuzz::quiet_log();
    Global.season = "winter:";
    Global.weather = "rain:";
    static std::set<std::string> const templates{"legacy",           "legacy_water",      "legacy_specgloss",
                                                 "legacy_normalmap", "legacy_reflection", "legacy_normalmap_specgloss"};
    MaterialAdapterLegacyMatFile adapter;
    cParser input(std::string(fuzz::text(Data, Size)), cParser::buffer_TEXT);
    try
    {
        while (adapter.Parse(input, 0))
        {
        }
    }
    catch (std::invalid_argument const&)
    {
    }
    catch (std::out_of_range const&)
    {
    }
    KQ29_FUZZ_CHECK(templates.count(std::string(adapter.GetTemplateName())) == 1);
    for (char const* key : {"diffuse", "normal", "specgloss", ""})
    {
        (void)adapter.GetTexture(key);
    }
    return 0;
}
