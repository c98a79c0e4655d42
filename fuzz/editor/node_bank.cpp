// The lines of a "nodebank.txt" through the node bank, and the labels of their records. Every entry's record starts
// with the word "node", no label or record holds a line break, and a line that the bank writes for a record reads
// back as that record.
#include "editor/nodebank_panel.h"
#include "fuzz/support/fuzz_support.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    fuzz::quiet_log();
    editor::nodebank_panel bank("");
    std::istringstream input{std::string(fuzz::text(Data, Size))};
    bank.read(input);
    for (auto const& entry : bank.entries())
    {
        KQ29_FUZZ_CHECK(entry.label.find('\n') == std::string::npos);
        if (!entry.node_text)
        {
            continue;
        }
        auto const& text = *entry.node_text;
        KQ29_FUZZ_CHECK(text.rfind("node", 0) == 0);
        KQ29_FUZZ_CHECK(text.find('\n') == std::string::npos);
        auto const label = editor::nodebank_panel::make_label(text);
        KQ29_FUZZ_CHECK(label.find('\n') == std::string::npos);
        // the line the bank would write for it reads back as the same record, unless the label holds a record start
        std::istringstream written{label + " " + text + "\n"};
        editor::nodebank_panel again("");
        again.read(written);
        if (label.find(" node ") == std::string::npos && label.rfind("node ", 0) != 0 &&
            (label.size() < 5 || label.compare(label.size() - 5, 5, " node") != 0) && label != "node")
        {
            KQ29_FUZZ_CHECK(again.entries().size() == 1);
            KQ29_FUZZ_CHECK(again.entries().front().node_text && *again.entries().front().node_text == text);
        }
    }
    return 0;
}
