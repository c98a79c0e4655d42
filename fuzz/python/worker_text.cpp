// The text a screen worker hands over for the logs, split into what it writes to its standard error and lines of its
// answers, with renders between: the lines that reach the logs never hold more than a render's bytes, never more
// lines or bytes than a render's and a minute's bounds together allow, and what is left out is said.
#include "python/worker_text.h"
#include "fuzz/support/fuzz_support.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    worker_text_limits limits;
    limits.render_lines = 8;
    limits.render_bytes = 256;
    limits.minute_lines = 20;
    limits.minute_bytes = 1024;
    std::size_t lines = 0, bytes = 0, counts = 0;
    std::string const count = "Python Interpreter: the screen worker's text passed its bound of ";
    worker_text text(limits,
                     [&](std::string const& Line, bool)
                     {
                         if (Line.rfind(count, 0) == 0)
                         {
                             ++counts;
                             return;
                         }
                         KQ29_FUZZ_CHECK(Line.size() <= limits.render_bytes);
                         ++lines;
                         bytes += Line.size();
                     });
    // one minute: the first byte of each piece says what it is, the rest is its bytes
    auto const now = worker_text::clock::now();
    std::string_view input = fuzz::text(Data, Size);
    std::size_t renders = 1;
    while (!input.empty())
    {
        auto const kind = static_cast<unsigned char>(input.front()) % 4;
        input.remove_prefix(1);
        auto const end = input.find('\x01');
        auto const piece = input.substr(0, end);
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
        if (kind == 0)
        {
            text.next_render(now);
            ++renders;
        }
        else if (kind == 1)
        {
            text.standard_error(piece, now);
        }
        else
        {
            text.line(piece, kind == 3, now);
        }
    }
    text.standard_error({}, now);
    text.say_all();
    KQ29_FUZZ_CHECK(lines <= limits.minute_lines && lines <= renders * limits.render_lines);
    KQ29_FUZZ_CHECK(bytes <= limits.minute_bytes && bytes <= renders * limits.render_bytes);
    KQ29_FUZZ_CHECK(counts <= renders + 1);
    return 0;
}
