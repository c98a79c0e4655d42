// What the tests and the fuzz harness of the scripts' pattern functions share: a Lua function "describe" that writes
// out what a call answers (each result's type and text) for comparing, one that lists what gmatch finds, and a
// checkpoint that never stops.
#pragma once

struct lua_State;

// A chunk that defines the global functions describe and gmatch_all.
constexpr char const* describe_chunk = R"lua(
function describe(...)
    local out = {}
    for i = 1, select("#", ...) do
        local value = select(i, ...)
        out[#out + 1] = type(value) .. ":" .. tostring(value)
    end
    return table.concat(out, "|")
end
-- the first 41 matches of gmatch
function gmatch_all(...)
    local found = {}
    for a, b, c in string.gmatch(...) do
        found[#found + 1] = describe(a, b, c)
        if #found > 40 then
            break
        end
    end
    return table.concat(found, ";")
end
)lua";

inline int no_checkpoint(lua_State*)
{
    return 0;
}
