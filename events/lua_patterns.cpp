#include "events/lua_patterns.h"

// The matcher walks the pattern as the engine's does: a pattern item is a single character class with an optional
// quantifier ("?", "*", "+", "-"), or a capture "(...)", a position capture "()", a back reference "%1" to "%9", a
// balance "%bxy" or a frontier "%f[set]"; "^" at the start anchors the search and "$" at the end the end of the text.
// Captures are kept as a start and a length while the match is tried; a match that fails undoes its captures.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include <lua.hpp>

namespace
{

constexpr char escape = '%';
// A pattern without any of these is a plain text to find.
constexpr char const specials[] = "^$*+?.([%-";
constexpr int max_captures = LUA_MAXCAPTURES;
// The engine's bound of the matcher's recursion: deeper is "pattern too complex".
constexpr int max_depth = 200;
constexpr std::uint32_t steps_per_check = 1u << 12;
// The engine's longest string.
constexpr std::size_t max_length = 0x7fffff00;

constexpr std::ptrdiff_t capture_unfinished = -1;
constexpr std::ptrdiff_t capture_position = -2;

int byte(char C)
{
    return static_cast<unsigned char>(C);
}

// The character classes are the engine's: ASCII only, so bytes from 0x80 up belong to none.
bool is_digit(int C)
{
    return C >= '0' && C <= '9';
}
bool is_lower(int C)
{
    return C >= 'a' && C <= 'z';
}
bool is_upper(int C)
{
    return C >= 'A' && C <= 'Z';
}
bool is_alpha(int C)
{
    return is_lower(C) || is_upper(C);
}
bool is_alnum(int C)
{
    return is_alpha(C) || is_digit(C);
}
bool is_graph(int C)
{
    return C > 32 && C < 127;
}

bool match_class(int C, int Class)
{
    bool result = false;
    switch (is_upper(Class) ? Class + ('a' - 'A') : Class)
    {
    case 'a':
        result = is_alpha(C);
        break;
    case 'c':
        result = C < 32 || C == 127;
        break;
    case 'd':
        result = is_digit(C);
        break;
    case 'g':
        result = is_graph(C);
        break;
    case 'l':
        result = is_lower(C);
        break;
    case 'p':
        result = is_graph(C) && !is_alnum(C);
        break;
    case 's':
        result = C == ' ' || (C >= '\t' && C <= '\r');
        break;
    case 'u':
        result = is_upper(C);
        break;
    case 'w':
        result = is_alnum(C);
        break;
    case 'x':
        result = is_digit(C) || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F');
        break;
    case 'z':
        result = C == 0;
        break;
    default:
        return Class == C;
    }
    // an upper-case class is the complement
    return is_lower(Class) ? result : !result;
}

struct match_state
{
    char const* src_init;
    char const* src_end;
    lua_State* state;
    lua_CFunction checkpoint;
    int level;
    int depth;
    std::uint32_t steps;
    struct
    {
        char const* init;
        std::ptrdiff_t len;
    } capture[max_captures];
};

[[noreturn]] void fail(lua_State* State, char const* Message)
{
    luaL_error(State, "%s", Message);
    __builtin_unreachable();
}

// Counts work; every steps_per_check steps the checkpoint may stop it.
void charge(match_state& Match, std::uint32_t Steps = 1)
{
    Match.steps += Steps;
    if (Match.steps >= steps_per_check)
    {
        Match.steps = 0;
        Match.checkpoint(Match.state);
    }
}

char const* match(match_state& Match, char const* S, char const* P);

char const* class_end(match_state& Match, char const* P)
{
    switch (*P++)
    {
    case escape:
        if (*P == '\0')
        {
            fail(Match.state, "malformed pattern (ends with '%')");
        }
        return P + 1;
    case '[':
        if (*P == '^')
        {
            ++P;
        }
        // the first character of the set is taken as it is, "]" too
        do
        {
            if (*P == '\0')
            {
                fail(Match.state, "malformed pattern (missing ']')");
            }
            if (*(P++) == escape && *P != '\0')
            {
                ++P;
            }
        } while (*P != ']');
        return P + 1;
    default:
        return P;
    }
}

// The set from P ("[") to End (its "]").
bool match_bracket_class(int C, char const* P, char const* End)
{
    bool found = true;
    if (P[1] == '^')
    {
        found = false;
        ++P;
    }
    while (++P < End)
    {
        if (*P == escape)
        {
            ++P;
            if (match_class(C, byte(*P)))
            {
                return found;
            }
        }
        else if (P[1] == '-' && P + 2 < End)
        {
            P += 2;
            if (byte(P[-2]) <= C && C <= byte(*P))
            {
                return found;
            }
        }
        else if (byte(*P) == C)
        {
            return found;
        }
    }
    return !found;
}

bool single_match(int C, char const* P, char const* End)
{
    switch (*P)
    {
    case '.':
        return true;
    case escape:
        return match_class(C, byte(P[1]));
    case '[':
        return match_bracket_class(C, P, End - 1);
    default:
        return byte(*P) == C;
    }
}

char const* match_balance(match_state& Match, char const* S, char const* P)
{
    if (P[0] == '\0' || P[1] == '\0')
    {
        fail(Match.state, "unbalanced pattern");
    }
    // at the end of the text S is its terminating zero, which no opening character is
    if (*S != *P)
    {
        return nullptr;
    }
    int const open = P[0];
    int const close = P[1];
    int count = 1;
    while (++S < Match.src_end)
    {
        charge(Match);
        if (*S == close)
        {
            if (--count == 0)
            {
                return S + 1;
            }
        }
        else if (*S == open)
        {
            ++count;
        }
    }
    return nullptr;
}

char const* max_expand(match_state& Match, char const* S, char const* P, char const* End)
{
    std::ptrdiff_t count = 0;
    while (S + count < Match.src_end && single_match(byte(S[count]), P, End))
    {
        ++count;
        charge(Match);
    }
    // the longest run first, then one shorter after the other
    for (; count >= 0; --count)
    {
        if (char const* result = match(Match, S + count, End + 1))
        {
            return result;
        }
    }
    return nullptr;
}

char const* min_expand(match_state& Match, char const* S, char const* P, char const* End)
{
    for (;;)
    {
        if (char const* result = match(Match, S, End + 1))
        {
            return result;
        }
        if (S < Match.src_end && single_match(byte(*S), P, End))
        {
            ++S;
        }
        else
        {
            return nullptr;
        }
    }
}

char const* start_capture(match_state& Match, char const* S, char const* P, std::ptrdiff_t What)
{
    int const level = Match.level;
    if (level >= max_captures)
    {
        fail(Match.state, "too many captures");
    }
    Match.capture[level].init = S;
    Match.capture[level].len = What;
    Match.level = level + 1;
    char const* result = match(Match, S, P);
    if (result == nullptr)
    {
        --Match.level;
    }
    return result;
}

char const* end_capture(match_state& Match, char const* S, char const* P)
{
    int level = Match.level - 1;
    while (level >= 0 && Match.capture[level].len != capture_unfinished)
    {
        --level;
    }
    if (level < 0)
    {
        fail(Match.state, "invalid pattern capture");
    }
    Match.capture[level].len = S - Match.capture[level].init;
    char const* result = match(Match, S, P);
    if (result == nullptr)
    {
        Match.capture[level].len = capture_unfinished;
    }
    return result;
}

// "%1" to "%9" (and "%0", which is no capture) inside a pattern.
char const* match_capture(match_state& Match, char const* S, int Digit)
{
    int const index = Digit - '1';
    if (index < 0 || index >= Match.level || Match.capture[index].len == capture_unfinished)
    {
        fail(Match.state, "invalid capture index");
    }
    auto const length = Match.capture[index].len;
    // a position capture has no text: it matches nothing
    if (length < 0 || Match.src_end - S < length)
    {
        return nullptr;
    }
    charge(Match, static_cast<std::uint32_t>(length / 64));
    return std::memcmp(Match.capture[index].init, S, static_cast<std::size_t>(length)) == 0 ? S + length : nullptr;
}

char const* match_here(match_state& Match, char const* S, char const* P)
{
    for (;;)
    {
        switch (*P)
        {
        case '(':
            if (P[1] == ')')
            {
                return start_capture(Match, S, P + 2, capture_position);
            }
            return start_capture(Match, S, P + 1, capture_unfinished);
        case ')':
            return end_capture(Match, S, P + 1);
        case '\0':
            return S;
        case '$':
            if (P[1] == '\0')
            {
                return S == Match.src_end ? S : nullptr;
            }
            break;
        case escape:
            if (P[1] == 'b')
            {
                S = match_balance(Match, S, P + 2);
                if (S == nullptr)
                {
                    return nullptr;
                }
                P += 4;
                continue;
            }
            if (P[1] == 'f')
            {
                P += 2;
                if (*P != '[')
                {
                    fail(Match.state, "missing '[' after '%f' in pattern");
                }
                char const* const end = class_end(Match, P);
                int const previous = S == Match.src_init ? '\0' : byte(S[-1]);
                // at the end of the text the next character is its terminating zero
                if (match_bracket_class(previous, P, end - 1) || !match_bracket_class(byte(*S), P, end - 1))
                {
                    return nullptr;
                }
                P = end;
                continue;
            }
            if (is_digit(byte(P[1])))
            {
                S = match_capture(Match, S, byte(P[1]));
                if (S == nullptr)
                {
                    return nullptr;
                }
                P += 2;
                continue;
            }
            break;
        default:
            break;
        }
        // a single character class, and what follows it
        char const* const end = class_end(Match, P);
        bool const matches = S < Match.src_end && single_match(byte(*S), P, end);
        switch (*end)
        {
        case '?':
            if (matches)
            {
                if (char const* result = match(Match, S + 1, end + 1))
                {
                    return result;
                }
            }
            P = end + 1;
            continue;
        case '*':
            return max_expand(Match, S, P, end);
        case '+':
            return matches ? max_expand(Match, S + 1, P, end) : nullptr;
        case '-':
            return min_expand(Match, S, P, end);
        default:
            if (!matches)
            {
                return nullptr;
            }
            ++S;
            P = end;
            continue;
        }
    }
}

char const* match(match_state& Match, char const* S, char const* P)
{
    if (++Match.depth > max_depth)
    {
        fail(Match.state, "pattern too complex");
    }
    charge(Match);
    char const* const result = match_here(Match, S, P);
    --Match.depth;
    return result;
}

void push_capture(match_state& Match, int Index, char const* S, char const* E)
{
    if (Index >= Match.level)
    {
        if (Index != 0)
        {
            fail(Match.state, "invalid capture index");
        }
        // no captures: the whole match
        lua_pushlstring(Match.state, S, static_cast<std::size_t>(E - S));
        return;
    }
    auto const length = Match.capture[Index].len;
    if (length == capture_unfinished)
    {
        fail(Match.state, "unfinished capture");
    }
    if (length == capture_position)
    {
        lua_pushinteger(Match.state, Match.capture[Index].init - Match.src_init + 1);
    }
    else
    {
        lua_pushlstring(Match.state, Match.capture[Index].init, static_cast<std::size_t>(length));
    }
}

// The captures, or the whole match (S to E) when there are none and S is given.
int push_captures(match_state& Match, char const* S, char const* E)
{
    int const count = Match.level == 0 && S != nullptr ? 1 : Match.level;
    luaL_checkstack(Match.state, count, "too many captures");
    for (int i = 0; i < count; ++i)
    {
        push_capture(Match, i, S, E);
    }
    return count;
}

// The captures are written before they are read: they are left as they are, which saves clearing them at every call.
void start_matching(match_state& Match, lua_State* State, char const* Text, std::size_t Length)
{
    Match.src_init = Text;
    Match.src_end = Text + Length;
    Match.state = State;
    Match.checkpoint = lua_tocfunction(State, lua_upvalueindex(1));
    Match.level = 0;
    Match.depth = 0;
    Match.steps = 0;
}

// A position argument as the engine's library takes it: a number (or a text of one) truncated to 32 bits, any value
// outside them, and not-a-number, the lowest.
std::int32_t position_argument(lua_State* State, int Index, std::int32_t Fallback)
{
    if (lua_isnoneornil(State, Index))
    {
        return Fallback;
    }
    double const value = luaL_checknumber(State, Index);
    if (!(value > -2147483649.0 && value < 2147483648.0))
    {
        return INT32_MIN;
    }
    return static_cast<std::int32_t>(value);
}

// gsub's count argument as the engine takes it: through a 64-bit integer (any value outside, and not-a-number, the
// lowest) cut to its low 32 bits.
std::int32_t count_argument(lua_State* State, int Index, std::int32_t Fallback)
{
    if (lua_isnoneornil(State, Index))
    {
        return Fallback;
    }
    double const value = luaL_checknumber(State, Index);
    std::int64_t whole = INT64_MIN;
    if (value > -9223372036854775808.0 && value < 9223372036854775808.0)
    {
        whole = static_cast<std::int64_t>(value);
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole)));
}

char const* find_plain(match_state& Match, char const* S, std::size_t Length, char const* P, std::size_t Pattern)
{
    if (Pattern == 0)
    {
        return S;
    }
    if (Pattern > Length)
    {
        return nullptr;
    }
    char const* const last = S + (Length - Pattern);
    while (S <= last)
    {
        auto const* hit = static_cast<char const*>(std::memchr(S, P[0], static_cast<std::size_t>(last - S) + 1));
        if (hit == nullptr)
        {
            return nullptr;
        }
        charge(Match, 1 + static_cast<std::uint32_t>(Pattern / 64));
        if (std::memcmp(hit + 1, P + 1, Pattern - 1) == 0)
        {
            return hit;
        }
        S = hit + 1;
    }
    return nullptr;
}

int find_or_match(lua_State* State, bool Find)
{
    std::size_t length = 0;
    std::size_t pattern_length = 0;
    char const* const text = luaL_checklstring(State, 1, &length);
    char const* pattern = luaL_checklstring(State, 2, &pattern_length);
    std::int32_t start = position_argument(State, 3, 1);
    // from the end when negative; a start before the text is its start, one after it its end
    if (start < 0)
    {
        start += static_cast<std::int32_t>(length);
    }
    else
    {
        --start;
    }
    std::size_t const from = std::min(static_cast<std::size_t>(std::max(start, 0)), length);
    match_state match;
    start_matching(match, State, text, length);
    if (Find && (lua_toboolean(State, 4) ||
                 std::string_view(pattern, pattern_length).find_first_of(specials) == std::string_view::npos))
    {
        if (char const* found = find_plain(match, text + from, length - from, pattern, pattern_length))
        {
            lua_pushinteger(State, found - text + 1);
            lua_pushinteger(State, found - text + static_cast<std::ptrdiff_t>(pattern_length));
            return 2;
        }
        lua_pushnil(State);
        return 1;
    }
    bool const anchor = *pattern == '^';
    if (anchor)
    {
        ++pattern;
    }
    char const* s = text + from;
    do
    {
        match.level = 0;
        match.depth = 0;
        if (char const* end = ::match(match, s, pattern))
        {
            if (Find)
            {
                lua_pushinteger(State, s - text + 1);
                lua_pushinteger(State, end - text);
                return push_captures(match, nullptr, nullptr) + 2;
            }
            return push_captures(match, s, end);
        }
    } while (s++ < match.src_end && !anchor);
    lua_pushnil(State);
    return 1;
}

int find(lua_State* State)
{
    return find_or_match(State, true);
}

int match_function(lua_State* State)
{
    return find_or_match(State, false);
}

// The iterator of gmatch; its upvalues are the checkpoint, the text, the pattern and where the next search starts.
int gmatch_step(lua_State* State)
{
    std::size_t length = 0;
    char const* const text = lua_tolstring(State, lua_upvalueindex(2), &length);
    char const* const pattern = lua_tostring(State, lua_upvalueindex(3));
    auto const start = static_cast<std::size_t>(lua_tointeger(State, lua_upvalueindex(4)));
    match_state match;
    start_matching(match, State, text, length);
    for (std::size_t at = start; at <= length; ++at)
    {
        match.level = 0;
        match.depth = 0;
        char const* const s = text + at;
        if (char const* end = ::match(match, s, pattern))
        {
            auto next = static_cast<lua_Integer>(end - text);
            // an empty match moves on by one
            if (end == s)
            {
                ++next;
            }
            lua_pushinteger(State, next);
            lua_replace(State, lua_upvalueindex(4));
            return push_captures(match, s, end);
        }
    }
    return 0;
}

int gmatch(lua_State* State)
{
    luaL_checkstring(State, 1);
    luaL_checkstring(State, 2);
    lua_settop(State, 2);
    lua_pushvalue(State, lua_upvalueindex(1));
    lua_insert(State, 1);
    lua_pushinteger(State, 0);
    lua_pushcclosure(State, &gmatch_step, 4);
    return 1;
}

// What gsub builds: a block of the script state's memory at a slot of the stack, replaced by a larger one as it
// grows.
struct result_buffer
{
    lua_State* state;
    int slot;
    char* data = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;

    void append(char const* Bytes, std::size_t Count)
    {
        if (Count == 0)
        {
            return;
        }
        if (Count > capacity - size)
        {
            grow(Count);
        }
        std::memcpy(data + size, Bytes, Count);
        size += Count;
    }

    void grow(std::size_t Count)
    {
        if (Count > max_length - size)
        {
            fail(state, "string length overflow");
        }
        std::size_t const wanted = std::min(std::max({capacity * 2, size + Count, std::size_t(256)}), max_length);
        auto* fresh = static_cast<char*>(lua_newuserdata(state, wanted));
        if (size > 0)
        {
            std::memcpy(fresh, data, size);
        }
        lua_replace(state, slot);
        data = fresh;
        capacity = wanted;
    }
};

// The replacement text (argument 3) with its "%0" to "%9"; a "%" before any other character (the text's
// terminating zero too) stands for that character.
void add_replacement_text(match_state& Match, result_buffer& Buffer, char const* S, char const* E)
{
    std::size_t length = 0;
    char const* const text = lua_tolstring(Match.state, 3, &length);
    charge(Match, 1 + static_cast<std::uint32_t>(length / 64));
    for (std::size_t i = 0; i < length; ++i)
    {
        if (text[i] != escape)
        {
            Buffer.append(text + i, 1);
            continue;
        }
        ++i;
        if (!is_digit(byte(text[i])))
        {
            Buffer.append(text + i, 1);
        }
        else if (text[i] == '0')
        {
            Buffer.append(S, static_cast<std::size_t>(E - S));
        }
        else
        {
            push_capture(Match, text[i] - '1', S, E);
            std::size_t piece = 0;
            char const* const value = lua_tolstring(Match.state, -1, &piece);
            Buffer.append(value, piece);
            lua_pop(Match.state, 1);
        }
    }
}

void add_value(match_state& Match, result_buffer& Buffer, char const* S, char const* E)
{
    lua_State* const state = Match.state;
    switch (lua_type(state, 3))
    {
    case LUA_TNUMBER:
    case LUA_TSTRING:
        add_replacement_text(Match, Buffer, S, E);
        return;
    case LUA_TFUNCTION:
    {
        // the script's function runs nested inside this one
        Match.checkpoint(state);
        lua_pushvalue(state, 3);
        int const count = push_captures(Match, S, E);
        lua_call(state, count, 1);
        break;
    }
    default: // a table, whose metamethods may run scripts too
        Match.checkpoint(state);
        push_capture(Match, 0, S, E);
        lua_gettable(state, 3);
        break;
    }
    if (!lua_toboolean(state, -1))
    {
        // false or nil keeps the text matched
        lua_pop(state, 1);
        Buffer.append(S, static_cast<std::size_t>(E - S));
        return;
    }
    if (!lua_isstring(state, -1))
    {
        luaL_error(state, "invalid replacement value (a %s)", luaL_typename(state, -1));
    }
    std::size_t length = 0;
    char const* const value = lua_tolstring(state, -1, &length);
    Buffer.append(value, length);
    lua_pop(state, 1);
}

int gsub(lua_State* State)
{
    std::size_t length = 0;
    char const* src = luaL_checklstring(State, 1, &length);
    char const* pattern = luaL_checkstring(State, 2);
    int const replacement = lua_type(State, 3);
    std::int32_t const most = count_argument(State, 4, static_cast<std::int32_t>(length + 1));
    bool const anchor = *pattern == '^';
    if (anchor)
    {
        ++pattern;
    }
    if (replacement != LUA_TNUMBER && replacement != LUA_TSTRING && replacement != LUA_TFUNCTION &&
        replacement != LUA_TTABLE)
    {
        luaL_argerror(State, 3, "string/function/table expected");
    }
    lua_settop(State, 4);
    lua_pushnil(State);
    result_buffer buffer{State, 5};
    match_state match;
    start_matching(match, State, src, length);
    std::int32_t count = 0;
    while (count < most)
    {
        match.level = 0;
        match.depth = 0;
        char const* const end = ::match(match, src, pattern);
        if (end != nullptr)
        {
            ++count;
            add_value(match, buffer, src, end);
        }
        if (end != nullptr && end > src)
        {
            src = end;
        }
        else if (src < match.src_end)
        {
            buffer.append(src++, 1);
        }
        else
        {
            break;
        }
        if (anchor)
        {
            break;
        }
    }
    buffer.append(src, static_cast<std::size_t>(match.src_end - src));
    lua_pushlstring(State, buffer.data != nullptr ? buffer.data : "", buffer.size);
    lua_pushinteger(State, count);
    return 2;
}

} // namespace

void install_pattern_functions(lua_State* State, lua_CFunction Checkpoint)
{
    lua_getglobal(State, "string");
    for (auto const& [name, function] : {std::pair<char const*, lua_CFunction>{"find", &find},
                                         {"match", &match_function},
                                         {"gmatch", &gmatch},
                                         {"gsub", &gsub}})
    {
        lua_pushcfunction(State, Checkpoint);
        lua_pushcclosure(State, function, 1);
        lua_setfield(State, -2, name);
    }
    lua_pop(State, 1);
}
