// The request text of a screen texture ("make:<renderer>?<request>"), with the "$timetable" directive looking its
// vehicle up in the (empty) vehicle table. Every part is a value or a directive: the text values, with the
// directives' parts left out, are never more than the parts.
#include "application/dictionary_source.h"
#include "fuzz/support/fuzz_support.h"

#include <algorithm>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    fuzz::quiet_log();
    std::string const request(fuzz::text(Data, Size));
    dictionary_source const values(request);
    auto const parts = static_cast<std::size_t>(std::count(request.begin(), request.end(), '&')) + 1;
    KQ29_FUZZ_CHECK(values.strings.size() <= parts);
    for (auto const& [name, value] : values.strings)
    {
        KQ29_FUZZ_CHECK(value.size() <= request.size());
        KQ29_FUZZ_CHECK(name.empty() || name.front() != '$');
    }
    return 0;
}
