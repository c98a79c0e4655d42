/*
 * Converts, tests, splits and formats byte strings, and finds files whose names in data differ
 * from those on disk in slashes or letter case. file_exists, find_existing_file, resolve_path and
 * leads_out_of_tree all rest on resolve_existing_path, which tries the path as written and then
 * has match_components match it folder by folder. That walk reads folders through one listing
 * cache, shared by all threads behind a mutex and the one thing kept between calls. The to_string
 * functions use streams set to the classic locale or std::to_chars, so the program's locale does
 * not change their output.
 */
#include "core/utilities.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <locale>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <system_error>
#include <unordered_map>

namespace
{

// The ASCII look-alikes of the windows-1250 codes 0x80 to 0xFF. 0xB1, the
// plus-minus sign, has none and stays as it is.
constexpr unsigned char win1250_ascii[128] = {
    0x45, 0x3F, 0x2C, 0x3F, 0x22, 0x5F, 0x2B, 0x2B, 0x3F, 0x25, 0x53, 0x3C, 0x53, 0x54, 0x5A, 0x5A, // 80
    0x3F, 0x60, 0x27, 0x22, 0x22, 0x2E, 0x2D, 0x2D, 0x3F, 0x3F, 0x73, 0x3E, 0x73, 0x74, 0x7A, 0x7A, // 90
    0x20, 0x5E, 0x5E, 0x4C, 0x24, 0x41, 0x7C, 0x53, 0x5E, 0x43, 0x53, 0x3C, 0x2D, 0x2D, 0x52, 0x5A, // A0
    0x6F, 0xB1, 0x2C, 0x6C, 0x27, 0x75, 0x50, 0x2E, 0x2C, 0x61, 0x73, 0x3E, 0x4C, 0x22, 0x6C, 0x7A, // B0
    0x52, 0x41, 0x41, 0x41, 0x41, 0x4C, 0x43, 0x43, 0x43, 0x45, 0x45, 0x45, 0x45, 0x49, 0x49, 0x44, // C0
    0x44, 0x4E, 0x4E, 0x4F, 0x4F, 0x4F, 0x4F, 0x78, 0x52, 0x55, 0x55, 0x55, 0x55, 0x59, 0x54, 0x42, // D0
    0x72, 0x61, 0x61, 0x61, 0x61, 0x6C, 0x63, 0x63, 0x63, 0x65, 0x65, 0x65, 0x65, 0x69, 0x69, 0x64, // E0
    0x64, 0x6E, 0x6E, 0x6F, 0x6F, 0x6F, 0x6F, 0x2D, 0x72, 0x75, 0x75, 0x75, 0x75, 0x79, 0x74, 0x3F, // F0
};

// The 18 Polish letters outside ASCII: windows-1250 code, base letter, UTF-8.
struct polish_letter
{
    unsigned char code;
    char base;
    unsigned char utf8[2];
};

constexpr polish_letter polish_letters[18] = {
    {0xA5, 'A', {0xC4, 0x84}}, {0xC6, 'C', {0xC4, 0x86}}, {0xCA, 'E', {0xC4, 0x98}}, {0xA3, 'L', {0xC5, 0x81}},
    {0xD1, 'N', {0xC5, 0x83}}, {0xD3, 'O', {0xC3, 0x93}}, {0x8C, 'S', {0xC5, 0x9A}}, {0x8F, 'Z', {0xC5, 0xB9}},
    {0xAF, 'Z', {0xC5, 0xBB}}, {0xB9, 'a', {0xC4, 0x85}}, {0xE6, 'c', {0xC4, 0x87}}, {0xEA, 'e', {0xC4, 0x99}},
    {0xB3, 'l', {0xC5, 0x82}}, {0xF1, 'n', {0xC5, 0x84}}, {0xF3, 'o', {0xC3, 0xB3}}, {0x9C, 's', {0xC5, 0x9B}},
    {0x9F, 'z', {0xC5, 0xBA}}, {0xBF, 'z', {0xC5, 0xBC}},
};

const polish_letter* find_polish_letter(unsigned char code)
{
    // No code in the table lies below 0x80, so ASCII bytes skip the search.
    if (code < 0x80)
    {
        return nullptr;
    }
    for (const auto& letter : polish_letters)
    {
        if (letter.code == code)
        {
            return &letter;
        }
    }
    return nullptr;
}

// Superscript marks for the tenths of a minute: a blank, then ¹ to ⁹.
const char* const superscript_marks[10] = {
    " ",
    "\xC2\xB9",
    "\xC2\xB2",
    "\xC2\xB3",
    "\xE2\x81\xB4",
    "\xE2\x81\xB5",
    "\xE2\x81\xB6",
    "\xE2\x81\xB7",
    "\xE2\x81\xB8",
    "\xE2\x81\xB9",
};

char ascii_lower(char c)
{
    // Compares character codes alone, unlike std::tolower, so the locale has no say and bytes from
    // 0x80 up pass through unchanged.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

char ascii_upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::ostringstream classic_stream()
{
    std::ostringstream stream;
    // A global locale may group digits or use a decimal comma; with the classic one 1234567 is
    // written without separators and 0.5 keeps its point.
    stream.imbue(std::locale::classic());
    return stream;
}

// --- file lookup -----------------------------------------------------------

// Errors that mean "there is no such file" rather than a failure of the test.
bool is_not_found_error(const std::error_code& error)
{
    // The values below are errno codes, which have that meaning only in these two categories. An
    // error of another category with the same number must not pass as a missing file.
    if (error.category() != std::generic_category() && error.category() != std::system_category())
    {
        return false;
    }
    switch (error.value())
    {
    case ENOENT:
    // A path that goes through a plain file, such as "a.txt/b", names nothing, and a name the file
    // system cannot hold cannot exist there, so these count as missing too.
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
        return true;
    default:
        return false;
    }
}

// The existence test on the path exactly as written; not-found errors are a
// plain false, other errors are thrown.
bool exists_exact(const std::string& path)
{
    std::error_code error;
    const bool result = std::filesystem::exists(std::filesystem::path(path), error);
    if (error && !is_not_found_error(error))
    {
        throw std::filesystem::filesystem_error("file_exists", std::filesystem::path(path), error);
    }
    return result && !error;
}

bool exists_quiet(const std::string& path)
{
    // Used while components are matched, where a candidate that cannot be examined is just one
    // that does not match, so nothing is thrown.
    std::error_code error;
    return std::filesystem::exists(std::filesystem::path(path), error) && !error;
}

// Folder listings for the case-insensitive match, kept for the whole run:
// data folders hold thousands of files and one texture search may miss
// several extensions before it finds one. A listing is used again only while
// the folder's modification time is unchanged, and only when it was taken
// well after that time: file times are coarse, so a folder changed within the
// same tick as an earlier change would keep its time.
class folder_listings
{
public:
    // entry names by their lower-case form, each list in name order
    using names_by_folded = std::unordered_map<std::string, std::vector<std::string>>;

    // The listing of the folder ("" for the working directory); null when it
    // cannot be read.
    std::shared_ptr<const names_by_folded> get(const std::string& directory)
    {
        namespace fs = std::filesystem;
        std::error_code error;
        // The key is the absolute path, so a relative folder listed under one working directory is
        // not mistaken for its namesake under another.
        const fs::path folder = fs::absolute(directory.empty() ? fs::path(".") : fs::path(directory), error);
        if (error)
        {
            return nullptr;
        }
        // The time is read before the entries. If the folder changes while it is being listed, the
        // older time is kept with the listing, and a later call sees the difference and lists
        // again.
        const auto stamp = fs::last_write_time(folder, error);
        if (error)
        {
            return nullptr;
        }
        // A folder changed 40 ms ago is listed but not kept; one changed 5 seconds ago is. A time
        // in the future gives a negative difference and counts as not settled.
        const bool settled = fs::file_time_type::clock::now() - stamp > std::chrono::milliseconds(100);
        const std::string key = folder.string();
        if (settled)
        {
            std::lock_guard guard(lock);
            const auto found = folders.find(key);
            if (found != folders.end() && found->second.stamp == stamp)
            {
                return found->second.names;
            }
        }

        // The folder is read without holding the lock, so a slow disk does not stall lookups on
        // other threads. Two threads may list the same folder at once; the one that stores last
        // wins.
        auto names = std::make_shared<names_by_folded>();
        fs::directory_iterator entry(folder, error);
        for (; !error && entry != fs::directory_iterator(); entry.increment(error))
        {
            auto name = entry->path().filename().string();
            (*names)[to_lower_copy(name)].push_back(std::move(name));
        }
        // A folder read halfway is dropped whole, since a partial listing would hide files that
        // exist.
        if (error)
        {
            return nullptr;
        }
        for (auto& [folded, variants] : *names)
        {
            // Directory order is unspecified. Without the sort, the choice between "Wood.dds" and
            // "wood.dds" could differ from one machine to the next.
            std::sort(variants.begin(), variants.end());
        }
        std::lock_guard guard(lock);
        if (settled)
        {
            folders[key] = {stamp, names};
        }
        else
        {
            // changing now: whatever was kept is older than this
            folders.erase(key);
        }
        return names;
    }

private:
    struct listing
    {
        std::filesystem::file_time_type stamp;
        // Shared ownership lets a caller go on reading its listing after another thread has
        // replaced or erased the map entry.
        std::shared_ptr<const names_by_folded> names;
    };
    std::mutex lock;
    std::unordered_map<std::string, listing> folders;
};

folder_listings& listings()
{
    // never destroyed: lookups may still run on other threads at exit
    static auto* instance = new folder_listings;
    return *instance;
}

// Matches path[pos..] below `resolved` (the already matched prefix, ending in
// separators or empty) one component at a time. A component that exists as
// written is taken as is; otherwise the folder is searched for entries that
// differ from it only in ASCII case, in name order, backtracking when one of
// them does not lead to the rest of the path.
bool match_components(const std::string& path, std::size_t pos, std::string& resolved)
{
    // Reached when the path holds nothing but separators: "\" has become "/" and is already in
    // `resolved`.
    if (pos >= path.size())
    {
        return true;
    }
    std::size_t end = path.find('/', pos);
    if (end == std::string::npos)
    {
        end = path.size();
    }
    // A run of separators is carried over as it stands, not reduced to one, so the result keeps
    // the length of the input.
    std::size_t next = end;
    while (next < path.size() && path[next] == '/')
    {
        ++next;
    }
    const std::string_view name(path.data() + pos, end - pos);
    const std::string_view separators(path.data() + end, next - end);
    const std::size_t base = resolved.size();

    // Appends a candidate with its separators, then matches the rest or, at the last component,
    // tests the whole path. On failure `resolved` is cut back to its length at entry, which the
    // next candidate relies on.
    auto try_entry = [&](std::string_view entry)
    {
        resolved.append(entry);
        resolved.append(separators);
        const bool matched = (next < path.size()) ? match_components(path, next, resolved) : exists_quiet(resolved);
        if (!matched)
        {
            resolved.resize(base);
        }
        return matched;
    };

    resolved.append(name);
    const bool exact = exists_quiet(resolved);
    resolved.resize(base);
    // A component that exists as written settles the choice: if the rest of the path then fails,
    // siblings in another case are not tried.
    if (exact)
    {
        return try_entry(name);
    }
    // A directory iterator does not yield these two, so a search for them could not succeed.
    if (name == "." || name == "..")
    {
        return false;
    }
    // `resolved` holds just the matched prefix again, which is the folder to search, or empty for
    // the working directory.
    const auto entries = listings().get(resolved);
    if (!entries)
    {
        return false;
    }
    // For "Tex/WOOD.dds" with "tex/wood.DDS" on disk, the first listing gives "tex" under the key
    // "tex", and the listing of "tex/" then gives "wood.DDS" under the key "wood.dds".
    const auto variants = entries->find(to_lower_copy(name));
    if (variants == entries->end())
    {
        return false;
    }
    for (const auto& entry : variants->second)
    {
        if (entry != name && try_entry(entry))
        {
            return true;
        }
    }
    return false;
}

} // namespace

// --- case and characters ---------------------------------------------------

std::string to_lower_copy(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), ascii_lower);
    return result;
}

std::string to_upper_copy(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), ascii_upper);
    return result;
}

std::string replace_char(std::string text, char from, char to)
{
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

void replace_slashes(std::string& path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
}

std::string ascii_transliterate(std::string_view text, bool blank_underscores)
{
    std::string result(text);
    for (auto& c : result)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80)
        {
            // 0x80 selects the first entry. One byte replaces one byte, so the length and all
            // positions in the text stay the same.
            c = static_cast<char>(win1250_ascii[byte - 0x80]);
        }
        else if (byte < 0x20 || (blank_underscores && c == '_'))
        {
            c = ' ';
        }
    }
    return result;
}

// Bytes outside the letter table stay, accented letters of other languages among them;
// ascii_transliterate maps those too.
void strip_polish_diacritics(std::string& text)
{
    for (auto& c : text)
    {
        if (const auto* letter = find_polish_letter(static_cast<unsigned char>(c)))
        {
            c = letter->base;
        }
    }
}

std::string win1250_to_utf8(std::string_view text)
{
    std::string result;
    // A guess at the growth, since each Polish letter takes two bytes in UTF-8. A text with more
    // of them still works, at the cost of a reallocation.
    result.reserve(text.size() + text.size() / 4);
    for (const char c : text)
    {
        if (const auto* letter = find_polish_letter(static_cast<unsigned char>(c)))
        {
            result.push_back(static_cast<char>(letter->utf8[0]));
            result.push_back(static_cast<char>(letter->utf8[1]));
        }
        else
        {
            result.push_back(c);
        }
    }
    return result;
}

// --- tests -----------------------------------------------------------------

bool contains_char(std::string_view text, char c)
{
    return text.find(c) != std::string_view::npos;
}

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

bool starts_with(std::string_view text, std::string_view part)
{
    return text.starts_with(part);
}

bool ends_with(std::string_view text, std::string_view part)
{
    return text.ends_with(part);
}

bool starts_with_string(const std::string& text, const std::string& part)
{
    return text.starts_with(part);
}

bool ends_with_string(const std::string& text, const std::string& part)
{
    return text.ends_with(part);
}

std::size_t common_prefix_length(std::string_view a, std::string_view b)
{
    // Bounded by the shorter text, so "track" and "track01" give 5.
    const auto limit = std::min(a.size(), b.size());
    std::size_t length = 0;
    while (length < limit && a[length] == b[length])
    {
        ++length;
    }
    return length;
}

// --- splitting and parsing -------------------------------------------------

std::vector<std::string> split_string(std::string_view text, char delimiter)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // "a;;b;" gives "a", "" and "b": after the last delimiter `start` equals the size, and the
    // loop ends before another empty piece is added.
    while (start < text.size())
    {
        const auto end = text.find(delimiter, start);
        if (end == std::string_view::npos)
        {
            pieces.emplace_back(text.substr(start));
            break;
        }
        pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::pair<std::string, int> split_name_number(std::string_view text)
{
    // A minus counts wherever it stands, so the name ends at the first dash or digit. "my-axis3"
    // leaves "-" as the number text, which std::stoi rejects with std::invalid_argument.
    const auto is_number_char = [](char c) { return (c >= '0' && c <= '9') || c == '-'; };
    const auto first = std::find_if(text.begin(), text.end(), is_number_char);
    if (first == text.end())
    {
        return {std::string(text), 0};
    }
    // Text after the first run of number characters is ignored: "door2left" gives ("door", 2).
    const auto last = std::find_if_not(first, text.end(), is_number_char);
    const std::string number(first, last);
    return {std::string(text.begin(), first), std::stoi(number)};
}

int string_to_int_or(const std::string& text, int fallback)
{
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    // Blank text fails before the value is touched, so the fallback survives. A failed conversion
    // stores 0, and a number out of range stores the nearest int limit.
    int value = fallback;
    stream >> value;
    return value;
}

// --- paths and files -------------------------------------------------------

std::string directory_of(std::string_view path)
{
    // Only '/' counts here, so a path with backslashes needs replace_slashes first. "a/b/c.mat"
    // gives "a/b/".
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

bool erase_extension(std::string& path)
{
    const auto dot = path.rfind('.');
    if (dot == std::string::npos)
    {
        return false;
    }
    // Keeps the second dot of a parent reference from being taken for an extension. In "../name"
    // the last dot is at 1 and ".." starts at 0, so nothing is cut; "../name.t3d" has its last dot
    // at 7 and becomes "../name".
    const auto parent = path.find("..");
    if (parent != std::string::npos && dot == parent + 1)
    {
        return false;
    }
    // a dot in a folder name is not an extension
    const auto slash = path.find_last_of("/\\");
    if (slash != std::string::npos && dot < slash)
    {
        return false;
    }
    path.erase(dot);
    return true;
}

void erase_leading_slashes(std::string& path)
{
    // For a path of slashes alone the search gives npos, which erases everything.
    path.erase(0, path.find_first_not_of('/'));
}

bool inside_data_tree(std::string_view path)
{
    if (!path.empty() && (path.front() == '/' || path.front() == '\\'))
    {
        return false;
    }
    // No slash is asked for after the colon, so a drive-relative path such as "c:file" is refused
    // as well.
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])))
    {
        return false;
    }
    // Tests each component between slashes of either kind: "a\..\b" is refused, "a..b/c" passes.
    // The end is clamped to the size, so after the last component `start` is size + 1 and the loop
    // ends.
    for (std::size_t start = 0; start <= path.size();)
    {
        auto const stop = std::min(path.find_first_of("/\\", start), path.size());
        if (path.substr(start, stop - start) == "..")
        {
            return false;
        }
        start = stop + 1;
    }
    return true;
}

bool resolves_inside(std::string_view path, std::string_view folder)
{
    // System calls stop at a NUL byte and would look at another file than the string says, so such
    // input is refused first.
    if (path.empty() || path.find('\0') != std::string_view::npos || folder.find('\0') != std::string_view::npos)
    {
        return false;
    }
    std::error_code error;
    // Both sides go through canonical, so a folder that is itself reached through a link still
    // compares equal to the start of the target.
    auto const root =
        std::filesystem::canonical(folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder), error);
    if (error)
    {
        return false;
    }
    auto const target = std::filesystem::canonical(std::filesystem::path(path), error);
    if (error)
    {
        return false;
    }
    // compared by components: "/data/tree2" does not lie inside "/data/tree"
    auto const [in_root, in_target] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    // The target lies inside when it starts with every component of the root; the folder itself
    // therefore counts as inside.
    return in_root == root.end();
}

bool leads_out_of_tree(std::string_view path, std::string_view folder)
{
    // The path is resolved the way a file open resolves it, so the links are checked on the file
    // that would really be opened.
    std::optional<std::string> found;
    try
    {
        found = resolve_existing_path(path);
    }
    catch (std::filesystem::filesystem_error const&)
    {
        return false; // it cannot be opened either, which its reader reports
    }
    return found && !resolves_inside(*found, folder);
}

std::string_view tree_of(std::string_view prefix)
{
    return !prefix.empty() && prefix.front() == '/' ? prefix : std::string_view();
}

std::optional<std::string> resolve_existing_path(std::string_view path)
{
    if (path.empty() || path.find('\0') != std::string_view::npos)
    {
        return std::nullopt;
    }
    std::string exact(path);
    // The path as written goes first, before its slashes are changed: a name on disk may hold a
    // real backslash, and a hit here saves the folder search. An error other than a missing file
    // leaves as an exception.
    if (exists_exact(exact))
    {
        return exact;
    }
    replace_slashes(exact);
    std::size_t pos = 0;
    // Leading slashes go into the result unmatched, so an absolute path is searched from the root
    // and a relative one, with an empty prefix, from the working directory.
    while (pos < exact.size() && exact[pos] == '/')
    {
        ++pos;
    }
    std::string resolved = exact.substr(0, pos);
    if (match_components(exact, pos, resolved))
    {
        return resolved;
    }
    return std::nullopt;
}

std::string resolve_path(std::string_view path)
{
    // Exceptions of the lookup pass through; only a plain miss leads to the path for a new file.
    if (auto existing = resolve_existing_path(path))
    {
        return *existing;
    }
    std::string result(path);
    replace_slashes(result);
    return result;
}

bool file_exists(std::string_view path)
{
    return resolve_existing_path(path).has_value();
}

std::pair<std::string, std::string> find_existing_file(const std::vector<std::string>& names,
                                                       const std::vector<std::string>& extensions)
{
    // Names outrank extensions: names a, b with extensions .dds, .tga are tried as a.dds, a.tga,
    // b.dds, b.tga.
    for (const auto& name : names)
    {
        for (const auto& extension : extensions)
        {
            // the pair is handed back as given: callers key their stores by it, and
            // opening it goes through the lookup again
            if (file_exists(name + extension))
            {
                return {name, extension};
            }
        }
    }
    return {};
}

// --- formatting ------------------------------------------------------------

std::string to_string_int(int value)
{
    auto stream = classic_stream();
    stream << value;
    return stream.str();
}

std::string to_string_uint(unsigned int value)
{
    auto stream = classic_stream();
    stream << value;
    return stream.str();
}

std::string to_string_double(double value)
{
    auto stream = classic_stream();
    // 1234567.0 comes out as "1.23457e+06"; to_string_shortest is the one that keeps the whole
    // value.
    stream << value;
    return stream.str();
}

namespace
{

template <typename Number> std::string shortest_text(Number value)
{
    // the longest a double takes is 24 characters: "-2.2250738585072014e-308"
    std::array<char, 32> text{};
    // std::to_chars writes no NUL, so the string is built up to the returned end. The template
    // keeps the argument's own type: 0.1f widened to double would come out as
    // "0.10000000149011612".
    auto const [end, error] = std::to_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() ? std::string(text.data(), end) : std::string();
}

} // namespace

std::string to_string_shortest(double value)
{
    return shortest_text(value);
}

std::string to_string_shortest(float value)
{
    return shortest_text(value);
}

std::string to_string_padded(int value, int width)
{
    auto stream = classic_stream();
    stream << std::setw(width) << value;
    return stream.str();
}

std::string to_string_fixed(double value, int decimals)
{
    auto stream = classic_stream();
    stream << std::fixed << std::setprecision(decimals) << value;
    return stream.str();
}

std::string to_string_fixed_padded(double value, int decimals, int width)
{
    auto stream = classic_stream();
    // std::setw holds for the next output only, so it must come right before the value. A text
    // longer than the width is not cut.
    stream << std::fixed << std::setprecision(decimals) << std::setw(width) << value;
    return stream.str();
}

std::string to_hex_string(int value, int width)
{
    auto stream = classic_stream();
    // The width covers the digits without the "0x": 255 with width 4 gives "0x00FF". The cast
    // turns a negative value into its bit pattern, so -1 gives "0xFFFFFFFF".
    stream << "0x" << std::uppercase << std::hex << std::setfill('0') << std::setw(width)
           << static_cast<std::uint32_t>(value);
    return stream.str();
}

int hex_digit_value(char c)
{
    if (c >= '0' && c <= '9')
    {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f')
    {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F')
    {
        return c - 'A' + 10;
    }
    return -1;
}

std::string location_to_string(const glm::dvec3& position)
{
    return to_string_fixed(position.x, 2) + ", " + to_string_fixed(position.y, 2) + ", " +
           to_string_fixed(position.z, 2);
}

std::string format_minutes_fraction(float minutes, bool two_digits, int width)
{
    float whole = 0.f;
    const float fraction = std::modf(minutes, &whole);

    std::string text;
    if (two_digits)
    {
        auto stream = classic_stream();
        // Adding 100 and dropping the first digit keeps the leading zero: 5 becomes "105" and then
        // "05".
        stream << (whole + 100.f);
        text = stream.str().substr(1, 2);
    }
    else
    {
        auto stream = classic_stream();
        stream << std::fixed << std::setprecision(0) << whole;
        text = stream.str();
    }

    // Blanks are added first and the surplus is then cut from the left, down to width - 1
    // characters. With width 4, "5" becomes "  5" and stays, while "12" becomes "  12" and loses
    // one blank.
    text.insert(0, static_cast<std::size_t>(std::max(width - 2, 0)), ' ');
    const auto keep = static_cast<std::size_t>(std::max(width - 1, 0));
    if (text.size() > keep)
    {
        text.erase(0, text.size() - keep);
    }
    // fractions of .99 and up, and those of negative minutes, fall outside the
    // ten marks; they are shown with the nearest one
    const float mark = std::floor(fraction * 10.f + 0.1f);
    // The 0.1 added above makes up for binary rounding: a fraction of 0.3 held as 0.2999 gives
    // 3.099 and so mark 3, not 2.
    const int index = (mark >= 0.f) ? static_cast<int>(std::min(mark, 9.f)) : 0;
    return text + superscript_marks[index];
}

std::string format_string(const char* format, ...)
{
    char buffer[4096];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    if (length < 0)
    {
        return {};
    }
    // std::vsnprintf returns the length the whole text would have had, which may exceed the
    // buffer, so the copy is limited to the bytes really written before the NUL.
    return std::string(buffer, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof(buffer) - 1));
}

std::string local_time_text()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own struct, whereas std::localtime hands out a shared one
    // that another thread may overwrite.
    localtime_r(&now, &local);
    auto stream = classic_stream();
    stream << std::put_time(&local, "%c");
    return stream.str();
}
