#include "events/lua_host.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string_view>

#include <dlfcn.h>

#include <lua.hpp>
#include <luajit.h>

#include "core/globals.h"
#include "core/log.h"
#include "core/utilities.h"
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
// Marks a script whose require is running, so that a script requiring itself fails instead of recursing.
char loading_mark;

// The preamble that builds the scripts' environment; run once per state with the full libraries, as the host's own
// code. It receives the sandbox's require, load and loadstring and answers the environment.
constexpr char const* sandbox_text = R"lua(
local sandbox_require, sandbox_load, sandbox_loadstring = ...
local env = {}
for _, name in ipairs { "assert", "error", "ipairs", "next", "pairs", "pcall", "print", "rawequal", "rawget",
                        "rawset", "select", "setmetatable", "getmetatable", "tonumber", "tostring", "type",
                        "unpack", "collectgarbage", "gcinfo" } do
    env[name] = _G[name]
end
-- The engine counts no instruction of a message handler that runs for an error raised by the count itself, nor of
-- a finalizer: the handler runs once the failed call has returned, and proxies carry no metatable to hang a
-- finalizer on.
local pcall, newproxy = pcall, newproxy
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
env.string = copy(string)
env.table = copy(table)
env.math = copy(math)
env.bit = copy(bit)
env.coroutine = copy(coroutine)
env.os = { time = os.time, clock = os.clock, date = os.date }
env.require = sandbox_require
env.load = sandbox_load
env.loadstring = sandbox_loadstring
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
// The chunk names of the host's own code that scripts call: the module, whose wrapper reports a stopped handler, and
// the sandbox's functions. A stop is raised in the script code they run, never in them.
constexpr std::string_view module_chunk = "=kq29.events";
constexpr std::string_view sandbox_chunk = "=kq29.sandbox";

void count_hook(lua_State* State, lua_Debug* Record)
{
    lua_pushlightuserdata(State, &host_key);
    lua_rawget(State, LUA_REGISTRYINDEX);
    auto* const host = static_cast<lua_host*>(lua_touserdata(State, -1));
    lua_pop(State, 1);
    if (host != nullptr)
    {
        host->check_budget(State, Record);
    }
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
    if (luaL_loadbuffer(State, lua_events_module_text, std::string_view(lua_events_module_text).size(),
                        "=kq29.events") != 0 ||
        lua_pcall(State, 0, LUA_MULTRET, 0) != 0)
    {
        write_error_log(top_text(State), log_type::lua);
        lua_settop(State, base);
        return 0;
    }
    return 1;
}

int report_handler_failure(lua_State* State)
{
    std::size_t length = 0;
    char const* text = luaL_checklstring(State, 1, &length);
    Lua.handler_failed(std::string(text, length));
    return 0;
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
    std::string text;
    if (lua_type(State, 1) == LUA_TFUNCTION)
    {
        for (;;)
        {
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
      m_enclosing_overran(Host.m_overran)
{
    auto const deadline = std::chrono::steady_clock::now() + Budget;
    if (deadline < Host.m_deadline)
    {
        Host.m_deadline = deadline;
        Host.m_deadline_budget = Budget;
    }
}

lua_host::budget_scope::~budget_scope()
{
    m_host.m_deadline = m_enclosing;
    m_host.m_deadline_budget = m_enclosing_budget;
    if (m_host.m_overran && !m_enclosing_overran && m_host.m_state != nullptr)
    {
        lua_sethook(m_host.m_state, &count_hook, LUA_MASKCOUNT, instructions_per_check);
    }
    m_host.m_overran = m_enclosing_overran;
}

void lua_host::check_budget(lua_State* State, lua_Debug* Record)
{
    if (m_deadline == std::chrono::steady_clock::time_point::max())
    {
        return;
    }
    if (!m_overran)
    {
        if (std::chrono::steady_clock::now() <= m_deadline)
        {
            return;
        }
        // from now on every instruction stops the script, also one that caught the first stop
        m_overran = true;
        lua_sethook(State, &count_hook, LUA_MASKCOUNT, 1);
        lua_sethook(m_state, &count_hook, LUA_MASKCOUNT, 1);
    }
    lua_getinfo(State, "Sl", Record);
    if (Record->source != nullptr && (module_chunk == Record->source || sandbox_chunk == Record->source))
    {
        return;
    }
    std::string const message = "Bad script: " + std::string(Record->short_src) + " line " +
                                std::to_string(Record->currentline) + " ran longer than its budget of " +
                                std::to_string(m_deadline_budget.count()) + " ms and was stopped";
    lua_pushlstring(State, message.data(), message.size());
    lua_error(State);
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
    lua_atpanic(state, &panic);
    luaL_openlibs(state);
    // compiled code would never come back to the instruction count
    luaJIT_setmode(state, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    lua_pushlightuserdata(state, &host_key);
    lua_pushlightuserdata(state, this);
    lua_rawset(state, LUA_REGISTRYINDEX);
    lua_sethook(state, &count_hook, LUA_MASKCOUNT, instructions_per_check);

    lua_getglobal(state, "package");
    lua_getfield(state, -1, "preload");
    lua_pushcfunction(state, &load_events_module);
    lua_setfield(state, -2, "kq29.events");
    lua_pop(state, 1);
    // the module's own line to the host, which scripts cannot require
    lua_getfield(state, -1, "loaded");
    lua_newtable(state);
    lua_pushcfunction(state, &report_handler_failure);
    lua_setfield(state, -2, "handler_failed");
    lua_setfield(state, -2, "kq29.host");
    lua_pop(state, 2);

    lua_pushlightuserdata(state, &loaded_scripts_key);
    lua_newtable(state);
    lua_rawset(state, LUA_REGISTRYINDEX);

    lua_pushlightuserdata(state, &sandbox_key);
    if (luaL_loadbuffer(state, sandbox_text, std::string_view(sandbox_text).size(), sandbox_chunk.data()) != 0)
    {
        throw std::runtime_error("lua sandbox: " + top_text(state));
    }
    lua_pushcfunction(state, &sandbox_require);
    lua_pushcfunction(state, &sandbox_load);
    lua_pushcfunction(state, &sandbox_load);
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
        lua_close(m_state);
        m_state = nullptr;
    }
}

void lua_host::reset()
{
    close();
    m_last_error.clear();
    m_handler_failed = false;
    open();
}

void lua_host::run_file(std::string const& Path)
{
    auto* const state = m_state;
    if (state == nullptr)
    {
        return;
    }
    std::string error;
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
            }
        }
    }
    lua_settop(state, 0);
    if (!error.empty())
    {
        m_last_error = error;
        write_error_log(error, log_type::lua);
    }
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
