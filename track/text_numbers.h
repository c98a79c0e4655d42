#pragma once

// The number tokens of the track and wire records of the scenery text.

#include <cstdint>
#include <type_traits>

#include "core/parser.h"

namespace track_text
{

inline constexpr char const* delimiters = "\n\r\t ;";

// The next token as a number of the type; 0 when the input has ended.
template <typename Type>
Type read_number(cParser& Input, bool ToLower = true)
{
    Type value{};
    Input.fetchTokens(1, ToLower, delimiters);
    if constexpr (std::is_same_v<Type, int>)
    {
        Input.takeInt(value);
    }
    else if constexpr (std::is_same_v<Type, std::uint32_t>)
    {
        Input.takeUnsigned(value);
    }
    else if constexpr (std::is_same_v<Type, float>)
    {
        Input.takeFloat(value);
    }
    else
    {
        Input.takeDouble(value);
    }
    return value;
}

} // namespace track_text
