// The training report's template filling: the first byte splits the rest into the template and one form text put
// into every field. Nothing of a form text reaches the report unescaped: the report holds no "<" that is not the
// template's own or the content block's.
#include "fuzz/support/fuzz_support.h"
#include "ui/trainingcard_panel.h"

#include <algorithm>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    fuzz::quiet_log();
    if (Size < 1)
    {
        return 0;
    }
    std::string_view const bytes(reinterpret_cast<char const*>(Data + 1), Size - 1);
    std::size_t const split = std::min<std::size_t>(Data[0] * 4u, bytes.size());
    std::string_view const pattern = bytes.substr(0, split);
    std::string const text(bytes.substr(split));
    training_form const form{text, text, text, text, text, text, text};
    auto const report = fill_report_template(pattern, form, "2025-3-3", "9:5", "9:20", 1.f);
    // the same filling with harmless texts: the escaped texts add no "<" of their own
    training_form const plain{"", "", "", "", "", "", ""};
    auto const bare = fill_report_template(pattern, plain, "2025-3-3", "9:5", "9:20", 1.f);
    KQ29_FUZZ_CHECK(std::count(report.begin(), report.end(), '<') == std::count(bare.begin(), bare.end(), '<'));
    KQ29_FUZZ_CHECK(std::count(report.begin(), report.end(), '>') == std::count(bare.begin(), bare.end(), '>'));
    return 0;
}
