// The tokenizer over a text. The first byte chooses how the text is read: bits 0-2 the delimiter set, bit 3
// lower-casing, bit 4 load traction, bit 5 random includes, bit 6 three parameters, bit 7 comments as plain text.
// The rest is the text. Tokens are taken the ways the readers take them, chosen by the first letter of the token
// before; includes look below an empty working folder.
#include "core/parser.h"
#include "fuzz/support/fuzz_support.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    fuzz::quiet_log();
    fuzz::scratch_folder();
    if (Size == 0)
    {
        return 0;
    }
    static char const* const delimiters[] = {"\n\r\t ;", "\n\r\t ,;", "\n\r\t  ,;[]", "\n\r",
                                             "\n",       "|,",        "{}",           "\n\r\t ;,{}"};
    unsigned const options = Data[0];
    char const* const breaks = delimiters[options & 7];
    bool const lower = (options & 8) != 0;
    std::vector<std::string> parameters;
    if (options & 64)
    {
        parameters = {"Alpha", "(p2)", "x(p1)"};
    }
    Global.simulation_random.seed(5489u);
    Global.region_cache_loaded = (options & 1) != 0;

    cParser parser(std::string(fuzz::text(Data + 1, Size - 1)), cParser::buffer_TEXT, "", (options & 16) != 0,
                   std::move(parameters), (options & 32) != 0);
    parser.setSkipComments((options & 128) == 0);
    for (std::string token = parser.readString(lower, breaks); !token.empty(); token = parser.readString(lower, breaks))
    {
        KQ29_FUZZ_CHECK(parser.currentLine() >= 1);
        auto const progress = parser.totalProgress();
        KQ29_FUZZ_CHECK(progress >= 0 && progress <= 100);
        switch (static_cast<unsigned char>(token.front()) % 8)
        {
        case 0:
            read_token_or_random_choice(parser, breaks);
            break;
        case 1:
        {
            float number = 0.f;
            int whole = 0;
            std::uint32_t count = 0;
            parser.fetchTokens(3, lower, breaks);
            parser.takeFloat(number).takeInt(whole).takeUnsigned(count);
            break;
        }
        case 2:
            parser.readVec3();
            break;
        case 3:
            parser_read_dvec3(parser);
            break;
        case 4:
            parser.setDiscardQueued(!parser.discardQueued());
            break;
        case 5:
            parser.insertText(token.substr(1)); // shorter every time: the reading ends
            break;
        default:
            break;
        }
    }
    return 0;
}
