// String, path and text-encoding helpers shared by every part of the program.
//
// Strings are byte strings. Texts taken from data files may be in the
// windows-1250 code page (Polish letters); the user interface shows UTF-8.
// Nothing here keeps state.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

// --- case and characters ---------------------------------------------------

// Copies with the ASCII letters converted (classic locale); other bytes stay.
std::string to_lower_copy(std::string_view text);
std::string to_upper_copy(std::string_view text);
// Copy with every occurrence of `from` replaced by `to`.
std::string replace_char(std::string text, char from, char to);
// Every backslash becomes a forward slash, in place.
void replace_slashes(std::string& path);
// Bytes from 0x80 up become their closest ASCII look-alike (windows-1250),
// control bytes below 0x20 become blanks, and so do underscores when asked.
std::string ascii_transliterate(std::string_view text, bool blank_underscores = false);
// The 18 Polish letters (windows-1250) become their ASCII base letters, in place.
void strip_polish_diacritics(std::string& text);
// The 18 Polish letters (windows-1250) become UTF-8; every other byte is copied.
std::string win1250_to_utf8(std::string_view text);

// --- tests -----------------------------------------------------------------

bool contains_char(std::string_view text, char c);
// True for an empty part.
bool contains(std::string_view text, std::string_view part);
bool starts_with(std::string_view text, std::string_view part);
bool ends_with(std::string_view text, std::string_view part);
bool starts_with_string(const std::string& text, const std::string& part);
bool ends_with_string(const std::string& text, const std::string& part);
// Number of leading bytes the two texts share.
std::size_t common_prefix_length(std::string_view a, std::string_view b);

// --- splitting and parsing -------------------------------------------------

// The pieces between delimiters, as line-by-line reading with that delimiter
// gives them: empty pieces inside count, a delimiter at the very end adds no
// empty piece, an empty text gives no pieces.
std::vector<std::string> split_string(std::string_view text, char delimiter);
// "axis12" -> ("axis", 12); "abc" -> ("abc", 0); "x-5" -> ("x", -5).
// A number part that is not a valid int throws std::invalid_argument or
// std::out_of_range.
std::pair<std::string, int> split_name_number(std::string_view text);
// Formatted stream extraction into an int that starts as `fallback`: empty or
// blank text gives the fallback, text not starting with a number gives 0.
int string_to_int_or(const std::string& text, int fallback);

// --- paths and files -------------------------------------------------------

// Up to and including the last '/'; empty when there is none.
std::string directory_of(std::string_view path);
// Cuts the extension of the path's last component; returns whether something
// was cut. A parent reference ("../name") and dots in folder names are kept.
bool erase_extension(std::string& path);
// Removes every leading '/', in place.
void erase_leading_slashes(std::string& path);

// False for a path that leaves the data tree: an absolute one (with either slash or a drive letter) and one
// with a ".." component, whichever slashes it uses.
bool inside_data_tree(std::string_view path);
// Whether the existing file or folder at the path lies inside the folder once every symbolic link on the way, its
// own included, is followed: a name that passes inside_data_tree can still lead out of the tree through a link.
// The folder is the working folder (the data tree) when empty. False when either cannot be followed to its end (a
// missing file, a broken link, a loop of links).
bool resolves_inside(std::string_view path, std::string_view folder = {});
// Whether the path names an existing file or folder (found as file_exists finds it) that lies outside the folder
// once its links are followed: a name of the data tree that a link leads out of, which every reader refuses with
// the line it writes for a name outside. False when the path names nothing or cannot be looked up: the reader's
// own open then fails and reports that.
bool leads_out_of_tree(std::string_view path, std::string_view folder = {});
// The tree that names below the prefix lie in, as the folder of leads_out_of_tree: the prefix itself when it is an
// absolute path (a tree of its own, which tests and tools give), else the working folder (empty).
std::string_view tree_of(std::string_view prefix);

// The file lookup every file open goes through. Data trees are made on
// Windows, so a path from data may use backslashes and a different letter
// case than the files on disk. Returns the path of the existing file or
// folder: the path itself when it exists as written (one stat), otherwise the
// path with backslashes read as separators and each component matched
// without regard to ASCII case. The result has the same length as the input,
// so a prefix of it (a name without its extension) stays a prefix. Returns
// nothing when no match exists. Errors other than "not found" (for example a
// permission denied on the exact path) throw std::filesystem::filesystem_error.
// Folder listings for the fallback are kept between calls and taken again when
// a folder changes. Safe to call from any thread.
std::optional<std::string> resolve_existing_path(std::string_view path);
// For opening: the existing path from resolve_existing_path, or, when there is
// none, the path with backslashes turned into slashes (a file to be created).
std::string resolve_path(std::string_view path);

// Whether the path names an existing file or folder (with the fallback of
// resolve_existing_path).
bool file_exists(std::string_view path);
// Tries each name in order and for each name each extension in order; returns
// the first pair whose concatenation exists (with the fallback of
// resolve_existing_path), as given; open it through resolve_path. Two empty
// strings when none exists.
std::pair<std::string, std::string> find_existing_file(const std::vector<std::string>& names,
                                                       const std::vector<std::string>& extensions);

// --- formatting (classic locale) -------------------------------------------

std::string to_string_int(int value);
std::string to_string_uint(unsigned int value);
// Default stream format: six significant digits.
std::string to_string_double(double value);
// The shortest text that reads back as the same number of its type (std::to_chars): "2593.005", "-0", "1e+300",
// "0.1" for the float 0.1f. What files keep to be read again is written so.
std::string to_string_shortest(double value);
std::string to_string_shortest(float value);
// Right-aligned in `width`, padded with blanks.
std::string to_string_padded(int value, int width);
// Fixed notation with `decimals` decimals.
std::string to_string_fixed(double value, int decimals);
std::string to_string_fixed_padded(double value, int decimals, int width);
// "0x" and the value's 32-bit pattern in upper-case hex, zero-padded to `width`.
std::string to_hex_string(int value, int width);
// The value of a hexadecimal digit (either case); -1 for any other character.
int hex_digit_value(char c);
// "x, y, z" with two decimals each.
std::string location_to_string(const glm::dvec3& position);
// Whole minutes right-aligned in width - 1 (two digits with a leading zero
// when asked) followed by the tenths of a minute as a superscript digit (a
// blank for none). Width must be at least 2.
std::string format_minutes_fraction(float minutes, bool two_digits, int width);
// printf-style formatting; results longer than 4095 bytes are cut.
std::string format_string(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Current local date and time written with "%c" of the classic locale.
std::string local_time_text();
