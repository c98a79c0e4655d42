// The scripts' pattern functions against the engine's own: the first byte picks the function (find, plain find,
// match, gmatch, gsub with a text, gsub with a function, gsub with a table) and the second the start or the count;
// the rest is the text, the pattern and gsub's replacement text, cut at the first two 0xFF bytes. Both must answer
// alike: the same values, the same errors. The engine's own functions backtrack without a bound, so a pattern with
// more than four quantifiers is left out.
#include "events/lua_patterns.h"
#include "fuzz/support/fuzz_support.h"
#include "tests/events/pattern_calls.h"

#include <algorithm>
#include <string>
#include <string_view>

#include <lua.hpp>

namespace
{

constexpr char const* call_text = R"lua(
local replacements = {
    function(...) return describe(...) end,
    setmetatable({ a = "A", b = false }, { __index = function(_, key) return type(key) end }),
}
return function(kind, number, text, pattern, replacement)
    return describe(pcall(function()
        if kind == 0 then
            return string.find(text, pattern, number)
        elseif kind == 1 then
            return string.find(text, pattern, number, true)
        elseif kind == 2 then
            return string.match(text, pattern, number)
        elseif kind == 3 then
            return gmatch_all(text, pattern)
        elseif kind == 4 then
            return string.gsub(text, pattern, replacement, number)
        end
        return string.gsub(text, pattern, replacements[kind - 4], number)
    end))
end
)lua";

lua_State* make_state(bool Own)
{
    lua_State* state = luaL_newstate();
    luaL_openlibs(state);
    if (Own)
    {
        install_pattern_functions(state, &no_checkpoint);
    }
    luaL_dostring(state, describe_chunk);
    luaL_loadstring(state, call_text);
    lua_call(state, 0, 1);
    lua_setfield(state, LUA_REGISTRYINDEX, "call");
    return state;
}

std::string answer(lua_State* State, int Kind, int Number, std::string_view Text, std::string_view Pattern,
                   std::string_view Replacement)
{
    lua_getfield(State, LUA_REGISTRYINDEX, "call");
    lua_pushinteger(State, Kind);
    lua_pushinteger(State, Number);
    lua_pushlstring(State, Text.data(), Text.size());
    lua_pushlstring(State, Pattern.data(), Pattern.size());
    lua_pushlstring(State, Replacement.data(), Replacement.size());
    lua_call(State, 5, 1);
    std::size_t length = 0;
    char const* text = lua_tolstring(State, -1, &length);
    std::string result(text, length);
    lua_settop(State, 0);
    // each input leaves nothing behind
    lua_gc(State, LUA_GCCOLLECT, 0);
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    static lua_State* const engine = make_state(false);
    static lua_State* const own = make_state(true);
    if (Size < 2)
    {
        return 0;
    }
    auto const input = fuzz::text(Data, Size);
    int const kind = static_cast<unsigned char>(input[0]) % 7;
    int const number = static_cast<signed char>(input[1]) % 16;
    auto rest = input.substr(2);
    auto const first = std::min(rest.find('\xff'), rest.size());
    auto const text = rest.substr(0, std::min<std::size_t>(first, 64));
    rest = rest.substr(std::min(first + 1, rest.size()));
    auto const second = std::min(rest.find('\xff'), rest.size());
    auto const pattern = rest.substr(0, second);
    auto const replacement = rest.substr(std::min(second + 1, rest.size()));
    if (pattern.size() > 24 || std::count_if(pattern.begin(), pattern.end(),
                                             [](char C) { return C == '*' || C == '+' || C == '-' || C == '?'; }) > 4)
    {
        return 0;
    }
    KQ29_FUZZ_CHECK(answer(own, kind, number, text, pattern, replacement) ==
                    answer(engine, kind, number, text, pattern, replacement));
    return 0;
}
