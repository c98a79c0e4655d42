/*
 * Reads numbers from the start of a text and orders slash-separated paths. Both public readers use
 * one template, which turns a failed conversion into an empty optional. The path order walks two
 * paths in step, taking elements as views into the caller's strings, without copying them.
 */
#include "launcher/catalogue_text.h"

#include <algorithm>
#include <charconv>
#include <cctype>

namespace ui
{

namespace
{

std::string_view skip_blanks(std::string_view text)
{
    std::size_t start = 0;
    // The cast is needed because isspace is undefined for negative char values other than EOF.
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])) != 0)
    {
        ++start;
    }
    return text.substr(start);
}

template <typename Number>
std::optional<Number> leading_number(std::string_view text)
{
    text = skip_blanks(text);
    // from_chars does not accept a leading plus, so it is dropped here.
    if (!text.empty() && text.front() == '+')
    {
        text.remove_prefix(1);
    }
    Number value{};
    // Reading stops at the first character that does not fit: "12abc" gives 12. "3000000000"
    // overflows the signed reader and gives none, but fits the unsigned one.
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{})
    {
        return std::nullopt;
    }
    return value;
}

// the next element of a path from the position, which moves past it; empty at the end
std::string_view next_element(std::string const& path, std::size_t& position)
{
    // Runs of slashes are skipped, so "/a//b" yields "a" and "b", and an empty result can only
    // mean the end.
    while (position < path.size() && path[position] == '/')
    {
        ++position;
    }
    std::size_t const start = position;
    while (position < path.size() && path[position] != '/')
    {
        ++position;
    }
    return std::string_view(path).substr(start, position - start);
}

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::optional<std::int32_t> leading_int(std::string_view text)
{
    return leading_number<std::int32_t>(text);
}

std::optional<std::uint32_t> leading_unsigned(std::string_view text)
{
    return leading_number<std::uint32_t>(text);
}

bool path_less::operator()(std::string const& left, std::string const& right) const
{
    std::size_t left_at = 0;
    std::size_t right_at = 0;
    while (true)
    {
        std::string_view const a = next_element(left, left_at);
        std::string_view const b = next_element(right, right_at);
        // The path that ends first sorts first, "a" before "a/b"; two that end together are equal
        // and give false.
        if (a.empty() || b.empty())
        {
            return a.empty() && !b.empty();
        }
        bool const before = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                                         [](char x, char y) { return lower(x) < lower(y); });
        if (before)
        {
            return true;
        }
        bool const after = std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(),
                                                        [](char x, char y) { return lower(x) < lower(y); });
        if (after)
        {
            return false;
        }
    }
}

} // namespace ui
