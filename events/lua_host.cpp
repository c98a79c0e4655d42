#include "events/lua_host.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string_view>

#include <dlfcn.h>
#include <pthread.h>

#include <lua.hpp>
#include <luajit.h>

#include "core/globals.h"
#include "core/log.h"
#include "core/utilities.h"
#include "events/lua_patterns.h"
#include "events/script_api.h"

lua_host Lua;

// The text of the module "kq29.events" (lua_module.cpp).
extern char const* const lua_events_module_text;

namespace
{

// The first byte of a compiled chunk; scenery scripts are taken as text only.
constexpr char bytecode_mark = '\x1b';

// Registry keys of the host's own values.
char host_key;
char sandbox_key;
char loaded_scripts_key;
char tostring_key;
// Marks a script whose require is running, so that a script requiring itself fails instead of recursing.
char loading_mark;

// The preamble that builds the scripts' environment; run once per state with the full libraries, as the host's own
// code. It receives the sandbox's require and load, and the host's checkpoint, and answers the environment.
constexpr char const* sandbox_text = R"lua(
local sandbox_require, sandbox_load, checkpoint = ...
local env = {}
for _, name in ipairs { "assert", "error", "ipairs", "next", "pairs", "pcall", "rawequal", "rawget", "rawset",
                        "select", "setmetatable", "getmetatable", "tonumber", "tostring", "type", "unpack",
                        "collectgarbage", "gcinfo" } do
    env[name] = _G[name]
end
-- The engine counts no instruction of a message handler that runs for an error raised by the count itself, nor of
-- a finalizer: the handler runs once the failed call has returned, and proxies carry no metatable to hang a
-- finalizer on.
local pcall, newproxy, type = pcall, newproxy, type
env.xpcall = function(f, handler)
    local function finish(ok, ...)
        if ok then
            return true, ...
        end
        return false, handler((...))
    end
    return finish(pcall(f))
end
env.newproxy = function()
    return newproxy(false)
end
env._VERSION = _VERSION
local function copy(library)
    local result = {}
    for key, value in pairs(library) do
        result[key] = value
    end
    return result
end
-- The library functions that call back into scripts from inside the engine's C code (a function, a comparator, a
-- metamethod) take more of the program's stack with each nested call: each passes the checkpoint first, which stops
-- a script nested too deep (or over its budget) before it goes deeper. They end in tail calls, so that their errors
-- read as the functions' own. (find, match, gmatch and gsub are the host's own and check for themselves.)
local format, sort, foreach, foreachi, resume, wrap, time, print =
    string.format, table.sort, table.foreach, table.foreachi, coroutine.resume, coroutine.wrap, os.time, print
string.format = function(...)
    checkpoint()
    return format(...)
end
env.string = copy(string)
env.table = copy(table)
env.table.sort = function(...)
    checkpoint()
    return sort(...)
end
env.table.foreach = function(...)
    checkpoint()
    return foreach(...)
end
env.table.foreachi = function(...)
    checkpoint()
    return foreachi(...)
end
env.math = copy(math)
env.bit = copy(bit)
env.coroutine = copy(coroutine)
env.coroutine.resume = function(...)
    checkpoint()
    return resume(...)
end
env.coroutine.wrap = function(f)
    if type(f) ~= "function" then
        return wrap(f)
    end
    local call = wrap(f)
    return function(...)
        checkpoint()
        return call(...)
    end
end
env.os = {
    time = function(...)
        checkpoint()
        return time(...)
    end,
    clock = os.clock,
    date = os.date,
}
env.print = function(...)
    checkpoint()
    return print(...)
end
env.require = sandbox_require
env.load = sandbox_load
env.loadstring = sandbox_load
env._G = env
-- the strings' metatable leads to the real string library: scripts may use its methods, not reach it
getmetatable("").__metatable = false
return env
)lua";

std::string top_text(lua_State* State)
{
    if (lua_gettop(State) == 0)
    {
        return {};
    }
    std::size_t length = 0;
    char const* text = lua_tolstring(State, -1, &length);
    return text != nullptr ? std::string(text, length) : std::string("(error object is not a string)");
}

// Instructions between two looks at the clock while a script runs.
constexpr int instructions_per_check = 1000;
// The chunk names of the host's own code that scripts call: the module and the sandbox's functions. A stop's line
// names the script line below them; they exempt nothing.
constexpr std::string_view module_chunk = "=kq29.events";
constexpr std::string_view sandbox_chunk = "=kq29.sandbox";
// How far below its outermost call a script may take the program's stack, and how much of the stack's end it
// always leaves to the engine and the host.
constexpr std::uintptr_t script_stack = std::uintptr_t(1) << 20;
constexpr std::uintptr_t stack_margin = std::uintptr_t(256) << 10;
// Past the memory bound the host's own code (errors, the stop's line) still finds room, up to this much more;
// an allocation that would go further is refused.
constexpr std::size_t memory_headroom = std::size_t(16) << 20;

lua_host* host_of(lua_State* State)
{
    lua_pushlightuserdata(State, &host_key);
    lua_rawget(State, LUA_REGISTRYINDEX);
    auto* const host = static_cast<lua_host*>(lua_touserdata(State, -1));
    lua_pop(State, 1);
    return host;
}

void count_hook(lua_State* State, lua_Debug*)
{
    if (auto* host = host_of(State))
    {
        host->enforce(State);
    }
}

// The checkpoint of the scripts' library functions and of the host's own ones.
int checkpoint(lua_State* State)
{
    if (auto* host = host_of(State))
    {
        host->enforce(State);
    }
    return 0;
}

std::uintptr_t stack_position()
{
    return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

// Where scripts called at Entry may take the program's stack down to.
std::uintptr_t stack_floor_below(std::uintptr_t Entry)
{
    static thread_local std::uintptr_t const lowest = []
    {
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        {
            return std::uintptr_t{0};
        }
        void* address = nullptr;
        std::size_t size = 0;
        if (pthread_attr_getstack(&attributes, &address, &size) != 0)
        {
            address = nullptr;
        }
        pthread_attr_destroy(&attributes);
        return reinterpret_cast<std::uintptr_t>(address);
    }();
    std::uintptr_t floor = Entry > script_stack ? Entry - script_stack : 0;
    if (lowest != 0)
    {
        floor = std::max(floor, lowest + stack_margin);
    }
    return floor;
}

// "script line N" of the innermost script frame (a frame of the host's own chunks when there is no other).
std::string where_in_script(lua_State* State)
{
    lua_Debug record{};
    std::string host_frame;
    for (int level = 0; lua_getstack(State, level, &record) != 0; ++level)
    {
        if (lua_getinfo(State, "Sl", &record) == 0 || record.currentline < 0)
        {
            continue; // a C function
        }
        std::string here = std::string(record.short_src) + " line " + std::to_string(record.currentline);
        if (record.source != nullptr && (module_chunk == record.source || sandbox_chunk == record.source))
        {
            if (host_frame.empty())
            {
                host_frame = std::move(here);
            }
            continue;
        }
        return here;
    }
    return host_frame.empty() ? std::string("a script") : host_frame;
}

int panic(lua_State* State)
{
    write_error_log(top_text(State), log_type::lua);
    return 0;
}

// The module loader of package.preload: runs the module's text and answers the table it leaves.
// Every script function is found where the module's foreign-function interface looks: among the program's
// exported symbols.
bool script_functions_exported()
{
    for (auto const& function : Lua.script_functions())
    {
        if (dlsym(RTLD_DEFAULT, function.name) != function.address)
        {
            write_error_log(std::string("lua: the program does not export ") + function.name, log_type::lua);
            return false;
        }
    }
    return true;
}

int load_events_module(lua_State* State)
{
    int const base = lua_gettop(State);
    if (!script_functions_exported())
    {
        return 0;
    }
    bool loaded = false;
    {
        // the module's own text is not stopped halfway: a module left half made would stay so for the state
        std::optional<lua_host::host_code> own;
        if (auto* host = host_of(State))
        {
            own.emplace(*host);
        }
        loaded = luaL_loadbuffer(State, lua_events_module_text, std::string_view(lua_events_module_text).size(),
                                 module_chunk.data()) == 0 &&
                 lua_pcall(State, 0, LUA_MULTRET, 0) == 0;
    }
    if (!loaded)
    {
        write_error_log(top_text(State), log_type::lua);
        lua_settop(State, base);
        return 0;
    }
    return 1;
}

// The action of a script's event, as the callback that the event calls (the module makes one per handler): runs the
// script's function (upvalue 1) through the module's caller (upvalue 2), which hands it the handles of the event and
// the vehicle (arguments 1 and 2, pointers as the foreign-function interface passes them). Nothing raised in it
// leaves here, since the callback's caller is the simulation's own code; a failure is left for the event.
int run_handler(lua_State* State)
{
    auto* const host = host_of(State);
    if (host == nullptr)
    {
        return 0;
    }
    host->enforce_nesting();
    if (host->stopped() != lua_host::stop_reason::none)
    {
        // the call around it is stopped, or this one would go too deep: the handler does not start
        return 0;
    }
    lua_pushvalue(State, lua_upvalueindex(2));
    lua_pushvalue(State, lua_upvalueindex(1));
    lua_pushvalue(State, 1);
    lua_pushvalue(State, 2);
    if (lua_pcall(State, 3, 0, 0) == 0)
    {
        return 0;
    }
    std::string text = "(error object is not a string)";
    if (lua_type(State, -1) == LUA_TSTRING)
    {
        text = top_text(State);
    }
    else
    {
        // an error object's own conversion is script code, which may fail in turn
        lua_pushlightuserdata(State, &tostring_key);
        lua_rawget(State, LUA_REGISTRYINDEX);
        lua_insert(State, -2);
        if (lua_pcall(State, 1, 1, 0) == 0 && lua_type(State, -1) == LUA_TSTRING)
        {
            text = top_text(State);
        }
    }
    if (host->stopped() != lua_host::stop_reason::none)
    {
        lua_Debug record{};
        lua_pushvalue(State, lua_upvalueindex(1));
        lua_getinfo(State, ">S", &record);
        host->report_stop(std::string(record.short_src) + " line " + std::to_string(record.linedefined));
    }
    else
    {
        host->handler_failed(std::move(text));
    }
    return 0;
}

int make_handler_runner(lua_State* State)
{
    luaL_checktype(State, 1, LUA_TFUNCTION);
    luaL_checktype(State, 2, LUA_TFUNCTION);
    lua_settop(State, 2);
    lua_pushcclosure(State, &run_handler, 2);
    return 1;
}

// Pushes the scripts' environment.
void push_sandbox(lua_State* State)
{
    lua_pushlightuserdata(State, &sandbox_key);
    lua_rawget(State, LUA_REGISTRYINDEX);
}

// The result of reading a script file.
struct script_text
{
    std::string text;  // the chunk, when it could be read
    std::string error; // else the reason
};

// Reads a script from the scenery folder: Name is the part of the path below the folder.
script_text read_script(std::string const& Name)
{
    auto const path = Global.scenery_path + Name;
    if (!inside_data_tree(Name))
    {
        return {{}, "cannot open " + path + ": the script lies outside the scenery folder"};
    }
    std::ifstream file;
    try
    {
        if (auto const found = resolve_existing_path(path))
        {
            // a script of the folder that is a link to a file elsewhere is not taken either
            auto const folder = Global.scenery_path.empty() ? std::string() : resolve_path(Global.scenery_path);
            if (!resolves_inside(*found, folder))
            {
                return {{}, "cannot open " + path + ": the script lies outside the scenery folder"};
            }
            file.open(*found, std::ios::binary);
        }
    }
    catch (std::filesystem::filesystem_error const&)
    {
        // a folder that cannot be read on the way: the file cannot be opened either
    }
    if (!file.is_open())
    {
        return {{}, "cannot open " + path};
    }
    std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (!text.empty() && text.front() == bytecode_mark)
    {
        return {{}, "cannot load " + path + ": compiled chunks are not taken"};
    }
    return {std::move(text), {}};
}

// Loads a text chunk as a function of the scripts' environment and pushes it; false with the message pushed
// instead.
bool load_sandboxed(lua_State* State, std::string_view Text, char const* Chunk_name)
{
    if (!Text.empty() && Text.front() == bytecode_mark)
    {
        lua_pushstring(State, "attempt to load a compiled chunk");
        return false;
    }
    if (luaL_loadbuffer(State, Text.data(), Text.size(), Chunk_name) != 0)
    {
        return false;
    }
    push_sandbox(State);
    lua_setfenv(State, -2);
    return true;
}

// The scripts' load (chunk text or reader function, chunk name) and loadstring (text, chunk name): text only, run in
// the scripts' environment. Like the originals they answer nil and the message on failure.
int sandbox_load(lua_State* State)
{
    auto* const host = host_of(State);
    std::string text;
    if (lua_type(State, 1) == LUA_TFUNCTION)
    {
        for (;;)
        {
            // the reader runs nested inside, and what it hands over is held outside the state until it is loaded
            host->enforce(State, text.size());
            lua_pushvalue(State, 1);
            lua_call(State, 0, 1);
            if (lua_isnil(State, -1))
            {
                lua_pop(State, 1);
                break;
            }
            std::size_t length = 0;
            char const* piece = lua_tolstring(State, -1, &length);
            if (piece == nullptr)
            {
                lua_pop(State, 1);
                lua_pushnil(State);
                lua_pushstring(State, "reader function must return a string");
                return 2;
            }
            if (length == 0)
            {
                lua_pop(State, 1);
                break;
            }
            text.append(piece, length);
            lua_pop(State, 1);
        }
    }
    else
    {
        std::size_t length = 0;
        char const* chunk = luaL_checklstring(State, 1, &length);
        text.assign(chunk, length);
    }
    std::string const name = luaL_optstring(State, 2, "=(load)");
    if (load_sandboxed(State, text, name.c_str()))
    {
        return 1;
    }
    lua_pushnil(State);
    lua_insert(State, -2);
    return 2;
}

// The scripts' require: the module "kq29.events", or a script file of the scenery folder ("a.b" is "a/b.lua"),
// each run once. Anything else fails with an error the script can catch.
int sandbox_require(lua_State* State)
{
    // the script required runs nested inside
    host_of(State)->enforce(State);
    std::string const name = luaL_checkstring(State, 1);
    if (name == "kq29.events")
    {
        lua_getglobal(State, "require");
        lua_pushstring(State, name.c_str());
        lua_call(State, 1, 1);
        return 1;
    }
    lua_pushlightuserdata(State, &loaded_scripts_key);
    lua_rawget(State, LUA_REGISTRYINDEX);
    int const loaded = lua_gettop(State);
    lua_getfield(State, loaded, name.c_str());
    if (lua_touserdata(State, -1) == &loading_mark)
    {
        return luaL_error(State, "loop or previous error loading module '%s'", name.c_str());
    }
    if (!lua_isnil(State, -1))
    {
        return 1;
    }
    lua_pop(State, 1);
    bool failed = false;
    {
        auto const script = read_script(replace_char(name, '.', '/') + ".lua");
        if (!script.error.empty())
        {
            lua_pushstring(State, ("module '" + name + "' not found: " + script.error).c_str());
            failed = true;
        }
        else
        {
            std::string const chunk_name = "@" + Global.scenery_path + replace_char(name, '.', '/') + ".lua";
            failed = !load_sandboxed(State, script.text, chunk_name.c_str());
        }
    }
    if (failed)
    {
        return lua_error(State);
    }
    lua_pushlightuserdata(State, &loading_mark);
    lua_setfield(State, loaded, name.c_str());
    lua_pushstring(State, name.c_str());
    lua_call(State, 1, 1);
    if (lua_isnil(State, -1))
    {
        lua_pop(State, 1);
        lua_pushboolean(State, 1);
    }
    lua_pushvalue(State, -1);
    lua_setfield(State, loaded, name.c_str());
    return 1;
}

} // namespace

lua_host::lua_host()
{
    open();
}

lua_host::budget_scope::budget_scope(lua_host& Host, std::chrono::milliseconds Budget)
    : m_host(Host), m_enclosing(Host.m_deadline), m_enclosing_budget(Host.m_deadline_budget),
      m_enclosing_stop(Host.m_stop), m_enclosing_reported(Host.m_stop_reported)
{
    if (Host.m_calls++ == 0)
    {
        Host.m_stack_floor = stack_floor_below(stack_position());
    }
    auto const deadline = std::chrono::steady_clock::now() + Budget;
    if (deadline < Host.m_deadline)
    {
        Host.m_deadline = deadline;
        Host.m_deadline_budget = Budget;
        m_own_deadline = true;
    }
}

lua_host::budget_scope::~budget_scope()
{
    auto& host = m_host;
    host.m_deadline = m_enclosing;
    host.m_deadline_budget = m_enclosing_budget;
    bool const outermost = --host.m_calls == 0;
    if (outermost)
    {
        host.m_stack_floor = 0;
    }
    // a stop that is this call's own ends with it; any other stops the enclosing call as well
    bool const own = host.m_stop == stop_reason::time && m_own_deadline;
    if (host.m_stop != stop_reason::none && (outermost || own))
    {
        host.m_stop = outermost ? stop_reason::none : m_enclosing_stop;
        host.m_stop_reported = outermost ? false : m_enclosing_reported;
        if (host.m_stop == stop_reason::none && host.m_state != nullptr)
        {
            lua_sethook(host.m_state, &count_hook, LUA_MASKCOUNT, instructions_per_check);
        }
    }
}

void lua_host::stop(stop_reason Reason)
{
    if (m_stop == stop_reason::none)
    {
        m_stop = Reason;
    }
    if (Reason == stop_reason::memory)
    {
        m_memory_stopped = true;
    }
    // from now on every instruction stops the script, also one that caught the first stop
    lua_sethook(m_state, &count_hook, LUA_MASKCOUNT, 1);
}

void lua_host::enforce(lua_State* State, std::size_t Outside)
{
    if (m_calls == 0 || m_host_code > 0)
    {
        return;
    }
    if (m_stop == stop_reason::none)
    {
        if (stack_position() < m_stack_floor)
        {
            stop(stop_reason::depth);
        }
        else if (Outside > 0 && (Outside > m_budgets.memory || m_memory > m_budgets.memory - Outside))
        {
            stop(stop_reason::memory);
        }
        else if (std::chrono::steady_clock::now() > m_deadline)
        {
            stop(stop_reason::time);
        }
        else
        {
            return;
        }
    }
    raise_stop(State);
}

void lua_host::enforce_nesting()
{
    if (m_calls > 0 && m_stop == stop_reason::none && stack_position() < m_stack_floor)
    {
        stop(stop_reason::depth);
    }
}

std::string lua_host::stop_line(std::string const& Where) const
{
    std::string what;
    switch (m_stop)
    {
    case stop_reason::time:
        what = "ran longer than its budget of " + std::to_string(m_deadline_budget.count()) + " ms";
        break;
    case stop_reason::memory:
        what = "took the script state past its memory bound of " + std::to_string(m_budgets.memory >> 20) + " MiB";
        break;
    case stop_reason::depth:
        what = "nested its calls through the engine's functions too deep";
        break;
    case stop_reason::none:
        break;
    }
    return "Bad script: " + Where + " " + what + " and was stopped";
}

void lua_host::report_stop(std::string const& Where)
{
    if (m_stop == stop_reason::none || m_stop_reported)
    {
        return;
    }
    m_stop_reported = true;
    m_last_error = stop_line(Where);
    write_error_log(m_last_error, log_type::lua);
}

void lua_host::raise_stop(lua_State* State)
{
    {
        std::string const where = where_in_script(State);
        report_stop(where);
        std::string const line = stop_line(where);
        lua_pushlstring(State, line.data(), line.size());
    }
    lua_error(State);
    __builtin_unreachable();
}

void* lua_host::allocate(void* Host, void* Block, std::size_t Old, std::size_t New)
{
    auto& host = *static_cast<lua_host*>(Host);
    std::size_t const held = Block != nullptr ? std::min(Old, host.m_memory) : 0;
    if (New > held && host.m_calls > 0 && host.m_memory - held + New > host.m_budgets.memory)
    {
        host.stop(stop_reason::memory);
        if (host.m_memory - held + New > host.m_budgets.memory + memory_headroom)
        {
            return nullptr;
        }
    }
    void* const result = host.m_engine_allocate(host.m_engine_allocator, Block, Old, New);
    if (result != nullptr || New == 0)
    {
        host.m_memory = host.m_memory - held + New;
    }
    return result;
}

lua_host::~lua_host()
{
    close();
}

void lua_host::open()
{
    m_state = luaL_newstate();
    if (m_state == nullptr)
    {
        throw std::runtime_error("cannot create lua state");
    }
    ++m_generation;
    auto* const state = m_state;
    // the engine's own allocator, counted from what it holds already
    m_engine_allocate = lua_getallocf(state, &m_engine_allocator);
    m_memory = static_cast<std::size_t>(lua_gc(state, LUA_GCCOUNT, 0)) * 1024 +
               static_cast<std::size_t>(lua_gc(state, LUA_GCCOUNTB, 0));
    lua_setallocf(state, &allocate, this);
    lua_atpanic(state, &panic);
    luaL_openlibs(state);
    // compiled code would never come back to the instruction count
    luaJIT_setmode(state, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    lua_pushlightuserdata(state, &host_key);
    lua_pushlightuserdata(state, this);
    lua_rawset(state, LUA_REGISTRYINDEX);
    lua_sethook(state, &count_hook, LUA_MASKCOUNT, instructions_per_check);
    install_pattern_functions(state, &checkpoint);

    lua_getglobal(state, "package");
    lua_getfield(state, -1, "preload");
    lua_pushcfunction(state, &load_events_module);
    lua_setfield(state, -2, "kq29.events");
    lua_pop(state, 1);
    // the module's own line to the host, which scripts cannot require
    lua_getfield(state, -1, "loaded");
    lua_newtable(state);
    lua_pushcfunction(state, &make_handler_runner);
    lua_setfield(state, -2, "handler_runner");
    lua_setfield(state, -2, "kq29.host");
    lua_pop(state, 2);

    lua_pushlightuserdata(state, &loaded_scripts_key);
    lua_newtable(state);
    lua_rawset(state, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(state, &tostring_key);
    lua_getglobal(state, "tostring");
    lua_rawset(state, LUA_REGISTRYINDEX);

    lua_pushlightuserdata(state, &sandbox_key);
    if (luaL_loadbuffer(state, sandbox_text, std::string_view(sandbox_text).size(), sandbox_chunk.data()) != 0)
    {
        throw std::runtime_error("lua sandbox: " + top_text(state));
    }
    lua_pushcfunction(state, &sandbox_require);
    lua_pushcfunction(state, &sandbox_load);
    lua_pushcfunction(state, &checkpoint);
    if (lua_pcall(state, 3, 1, 0) != 0)
    {
        throw std::runtime_error("lua sandbox: " + top_text(state));
    }
    lua_rawset(state, LUA_REGISTRYINDEX);
    lua_settop(state, 0);
}

void lua_host::close()
{
    if (m_state != nullptr)
    {
        // the engine frees its own allocator's memory whole when it is its own allocator that it is given back
        lua_setallocf(m_state, m_engine_allocate, m_engine_allocator);
        lua_close(m_state);
        m_state = nullptr;
        m_memory = 0;
    }
}

void lua_host::reset()
{
    close();
    m_last_error.clear();
    m_handler_failed = false;
    m_memory_stopped = false;
    open();
}

void lua_host::settle()
{
    if (m_calls > 0 || !m_memory_stopped || m_state == nullptr)
    {
        return;
    }
    m_memory_stopped = false;
    // the engine gives its buffers back a part at each full cycle
    for (int cycle = 0; cycle < 8; ++cycle)
    {
        auto const before = m_memory;
        lua_gc(m_state, LUA_GCCOLLECT, 0);
        if (m_memory >= before)
        {
            break;
        }
    }
    if (m_memory > m_budgets.memory / 2)
    {
        write_error_log("Bad script: the scripts hold " + std::to_string(m_memory >> 20) +
                            " MiB after the stop: their state starts again, without the globals, modules and events "
                            "of the scripts before",
                        log_type::lua);
        auto error = std::move(m_last_error);
        reset();
        m_last_error = std::move(error);
    }
}

void lua_host::prepare_handler_call()
{
    if (m_state == nullptr || m_calls > 0)
    {
        // inside a call, the thread that dispatched the event is running
        return;
    }
    int const top = lua_gettop(m_state);
    lua_getfield(m_state, LUA_REGISTRYINDEX, "_LOADED");
    lua_getfield(m_state, -1, "kq29.host");
    if (lua_istable(m_state, -1))
    {
        lua_getfield(m_state, -1, "main_thread_call");
        if (lua_isfunction(m_state, -1))
        {
            lua_pcall(m_state, 0, 0, 0);
        }
    }
    lua_settop(m_state, top);
}

void lua_host::run_file(std::string const& Path)
{
    auto* const state = m_state;
    if (state == nullptr)
    {
        return;
    }
    std::string error;
    bool stopped = false;
    auto const& folder = Global.scenery_path;
    if (!Path.starts_with(folder))
    {
        error = "cannot open " + Path + ": the script lies outside the scenery folder";
    }
    else
    {
        auto const script = read_script(Path.substr(folder.size()));
        if (!script.error.empty())
        {
            error = script.error;
        }
        else
        {
            budget_scope const budget(*this, m_budgets.script);
            if (!load_sandboxed(state, script.text, ("@" + Path).c_str()) || lua_pcall(state, 0, LUA_MULTRET, 0) != 0)
            {
                error = top_text(state);
                // a stop whose error left the script before any instruction of it could report it
                stopped = m_stop != stop_reason::none;
                report_stop(Path);
            }
        }
    }
    lua_settop(state, 0);
    if (!error.empty() && !stopped)
    {
        m_last_error = error;
        write_error_log(error, log_type::lua);
    }
    settle();
}

std::string lua_host::get_last_error() const
{
    return m_last_error;
}

void lua_host::handler_failed(std::string Message)
{
    m_last_error = std::move(Message);
    m_handler_failed = true;
}

bool lua_host::take_handler_failure()
{
    bool const failed = m_handler_failed;
    m_handler_failed = false;
    return failed;
}
