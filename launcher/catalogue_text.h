#pragma once

// Small readers the two catalogues share: numbers at the start of a text, read without exceptions, and the order of
// data-tree paths.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ui
{

// The decimal integer at the start of the text, after blanks, with an optional sign (as a formatted stream read
// takes it); none when there is no number or it does not fit.
std::optional<std::int32_t> leading_int(std::string_view text);
// The same for a count without sign.
std::optional<std::uint32_t> leading_unsigned(std::string_view text);

// Orders paths element by element ('/' between elements; empty elements do not count), comparing each element
// without regard to ASCII case: the data trees are made on systems whose file names ignore case.
struct path_less
{
    bool operator()(std::string const& left, std::string const& right) const;
};

} // namespace ui
