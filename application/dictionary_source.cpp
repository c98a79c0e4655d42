/*
 * Turns a request text into dictionary entries: the constructor cuts it into parts and appends
 * each as text, or passes a `$timetable` value to the installed hook, which writes into the same
 * object. The hook is looked up when the directive is met, so it must be installed before the
 * request is parsed.
 */
#include "application/dictionary_source.h"

#include "core/installs.h"
#include "core/utilities.h"

namespace
{

// "%XX" as the byte it stands for; a "%" without two hexadecimal digits after it stays as it is.
std::string percent_decoded(std::string_view Text)
{
    std::string decoded;
    decoded.reserve(Text.size());
    for (std::size_t i = 0; i < Text.size(); ++i)
    {
        // Needs two characters after the sign: "%41" gives 4 * 16 + 1 = 65, while a final "%4" is
        // copied unchanged.
        if (Text[i] == '%' && i + 2 < Text.size())
        {
            int const high = hex_digit_value(Text[i + 1]);
            int const low = hex_digit_value(Text[i + 2]);
            if (high >= 0 && low >= 0)
            {
                decoded += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        decoded += Text[i];
    }
    return decoded;
}

} // namespace

dictionary_hooks& dictionary_hooks::installed()
{
    static dictionary_hooks hooks;
    static installs::fillers const filled_by{"python"};
    filled_by.check();
    return hooks;
}

dictionary_source::dictionary_source(std::string_view Request)
{
    std::size_t start = 0;
    while (true)
    {
        std::size_t const end = Request.find('&', start);
        std::string_view const part = Request.substr(start, end == std::string_view::npos ? end : end - start);
        std::size_t const equals = part.find('=');
        std::string const key = to_lower_copy(std::string(part.substr(0, equals)));
        // Decoding after the split lets "%26" put an "&" inside a value. A part without "=" serves
        // as both key and value, so an empty request still adds one entry with both empty.
        std::string const value =
            percent_decoded(equals == std::string_view::npos ? part : part.substr(equals + 1));
        if (!key.empty() && key.front() == '$')
        {
            if (key == "$timetable")
            {
                if (auto const hook = dictionary_hooks::installed().export_timetable)
                {
                    hook(value, *this);
                }
            }
        }
        else
        {
            insert_text(key, value);
        }
        if (end == std::string_view::npos)
        {
            break;
        }
        start = end + 1;
    }
}
