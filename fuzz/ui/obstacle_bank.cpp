// The obstacle bank's lines: every entry the reader offers has a label without a line end and a model text that is
// neither empty nor holds a ":" or a line end.
#include "fuzz/support/fuzz_support.h"
#include "ui/map_popups.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    fuzz::quiet_log();
    std::string_view const text(reinterpret_cast<char const*>(Data), Size);
    auto const bank = ui::parse_obstacle_bank(text, "obstaclebank.txt");
    KQ29_FUZZ_CHECK(bank.size() <= ui::max_obstacle_lines);
    for (auto const& entry : bank)
    {
        KQ29_FUZZ_CHECK(!entry.model.empty());
        KQ29_FUZZ_CHECK(entry.model.find_first_of(":\n") == std::string::npos);
        KQ29_FUZZ_CHECK(entry.label.find_first_of(":\n") == std::string::npos);
    }
    return 0;
}
