// The language-file reader over a .po text, then the look-ups the user interface makes: every text read is looked
// up, and so are the labels of the cab controls. Each look-up answers with a text.
#include "core/translation.h"
#include "fuzz/support/fuzz_support.h"

#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    fuzz::quiet_log();
    translation_table table;
    std::istringstream input{std::string(fuzz::text(Data, Size))};
    int entries = 0;
    while (table.parse_po(input))
    {
        ++entries;
    }
    KQ29_FUZZ_CHECK(static_cast<std::size_t>(entries) <= Size);
    // the msgids of the input, as the interface would ask for them
    std::istringstream lines{std::string(fuzz::text(Data, Size))};
    for (std::string line; std::getline(lines, line);)
    {
        auto const open = line.find('"');
        auto const close = line.rfind('"');
        if (open != std::string::npos && close > open)
        {
            std::string const text = line.substr(open + 1, close - open - 1);
            KQ29_FUZZ_CHECK(table.lookup(text, false).size() < Size + 1 || text.empty());
            table.cab_control_label(text);
        }
    }
    for (char const* control : {"mainctrl:", "brakectrl:", "dirkey:", "nosuchcontrol:"})
    {
        table.cab_control_label(control);
    }
    return 0;
}
