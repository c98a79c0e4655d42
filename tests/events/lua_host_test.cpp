/*
 * Runs small Lua scripts through the script host the way a scenery file would start them, and
 * checks what they log, which events they leave and how the host stops the ones that go too far. A
 * test writes a script into the scratch scenery folder, opens a log_lines, then hands read() a
 * text whose "lua" line runs the script at once; step() then moves simulation time on so that
 * delayed events reach their handlers. The script state, the event queue, the section list and the
 * settings in Global are shared by the whole program, so the fixture resets or restores what it
 * touches. Tests that loop over several scripts must call empty() or use fresh names between
 * rounds, because events and cells outlive the script that made or used them.
 */
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "events/lua_event.h"
#include "events/lua_host.h"
#include "events/script_api.h"
#include "tests/events/event_fixture.h"
#include "tests/events/lua_directive.h"
#include "tests/support/files.h"
#include "tests/support/log_lines.h"
#include "tests/support/scratch_folder.h"
#include "track/isolated.h"

namespace
{

namespace fs = std::filesystem;

// Scripts in a scratch scenery folder, run by a fresh script state.
class LuaHost : public EventTest
{
protected:
    // The initializer saves the path before the body replaces it, so the destructor can put back
    // what was there before the test.
    LuaHost() : m_scenery(Global.scenery_path)
    {
        // The path is relative and ends in a slash. Expected log lines spell it out, as in
        // "scenery/loop.lua", so changing it here means changing those texts too.
        Global.scenery_path = "scenery/";
        fs::create_directories("scenery");
        // The host is one global object. Without this reset, globals set by scripts of an earlier
        // test would still be there when this one starts.
        Lua.reset();
    }
    ~LuaHost() override
    {
        // The script state goes first, while the sections its handles may refer to still exist.
        Lua.reset();
        // Sections that scripts ask for by name stay in a program-wide list. One left behind would
        // come up in a later test that looks at TIsolated::First().
        TIsolated::DeleteAll();
        Global.scenery_path = m_scenery;
    }

    // Name is relative to the scenery folder and may hold subfolders. The file must be written
    // before read() or run_file() names it, since both run the script straight away.
    static void script(std::string const& Name, std::string const& Text)
    {
        fs::path const path = "scenery/" + Name;
        // For "sub/helper.lua" this makes scenery/sub; for a plain name the parent is the scenery
        // folder itself, which is already there, and the call changes nothing.
        fs::create_directories(path.parent_path());
        write_file(path, Text);
    }
    // The lines scripts wrote through the log functions, without their prefix.
    static std::vector<std::string> script_lines(log_lines const& Log) { return script_lines(Log.take()); }
    // Takes lines already fetched, so that a test can check the host's own error lines and the
    // script's output in the same result of a single take().
    static std::vector<std::string> script_lines(std::vector<std::string> const& Lines)
    {
        std::vector<std::string> lines;
        for (auto const& line : Lines)
        {
            // Only the scripts' own output carries this prefix. Lines of the host such as "lua:
            // missing event: no_event" or "Bad script: ..." are passed over and checked
            // separately.
            if (line.starts_with("lua: log: "))
            {
                // The prefix is 10 characters long, so "lua: log: hi" becomes "hi".
                lines.push_back(line.substr(10));
            }
        }
        return lines;
    }

    // Declared first, so it is built before the constructor's body makes the scenery folder and
    // destroyed after the destructor's body has reset the script state.
    scratch_folder scratch;

private:
    // The scenery path found at the start of the test.
    std::string m_scenery;
};

// Serves two purposes: put before a "lua" line it gives the script a cell to find, and put after
// one it shows that the reader went on past the script. Its text is "stop" and both its numbers
// are 0. The closing newline lets further lines be appended directly.
constexpr char const* signal_cell = "node -1 0 signal memcell 0 0 0 stop 0 0 none endmemcell\n";

// A dispatch with no delay in the event or the call runs the handler before event_dispatch
// returns. That is why the script's last line can already log "ran 1".
TEST_F(LuaHost, ASceneryScriptMakesAnEventThatRunsInsideItsDispatch)
{
    script("main.lua", R"(
local events = require("kq29.events")
local cell = events.memcell_find("signal")
local ran = 0
local ev = events.event_create("lua_go", 0, 0, events.event_preparefunc(function(e, v)
    ran = ran + 1
    events.memcell_update(cell, { str = "go", num1 = 40, num2 = 2 })
    local values = events.memcell_read(cell)
    events.writelog("hi")
    events.writelog(values.str .. " " .. values.num1 .. " " .. values.num2 .. " " .. events.event_getname(e) ..
                    " " .. tostring(v))
end))
events.event_dispatch(ev, nil, 0)
events.writelog("ran " .. ran .. " " .. tostring(events.event_find("lua_go") == ev))
)");
    log_lines log;
    // The cell has to come first: the script looks it up while its own line is being read, and
    // would get nil if the cell followed.
    read(std::string(signal_cell) + "lua main.lua\n");
    // The handler reads back what it has just written, "go 40 2", then adds its event's name and
    // the vehicle, which is nil because the dispatch passed none.
    EXPECT_EQ(script_lines(log), (std::vector<std::string>{"hi", "go 40 2 lua_go nil", "ran 1 true"}));
    // The same values seen from the C++ side, so the update reached the real cell and not a copy
    // held by the script.
    EXPECT_EQ(memcell("signal").ValuesText(), "[go] [40.00] [2.00]");
    EXPECT_EQ(log.count_starting_with("lua: log: hi"), 1u);
    auto* event = find("lua_go");
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->type_name(), "lua");
    // The event was created with a delay of 0, which is what makes it instant.
    EXPECT_TRUE(event->is_instant());
}

// Looking up an unknown name logs a line and gives nil, whereas a nil handle is accepted quietly:
// reads give false, nil or zero, and writes and dispatches change nothing. Sections are the
// exception, as asking for an unknown one creates it.
TEST_F(LuaHost, MissingNamesAreLoggedAndNullHandlesDoNothing)
{
    script("lookups.lua", R"(
local events = require("kq29.events")
assert(events.event_find("no_event") == nil)
assert(events.track_find("no_track") == nil)
assert(events.memcell_find("no_cell") == nil)
assert(events.track_isoccupied(nil) == false and events.track_isoccupied_n("no_track") == false)
assert(events.isolated_isoccupied(nil) == false)
local values = events.memcell_read(nil)
assert(values.str == nil and values.num1 == 0 and values.num2 == 0)
events.memcell_update(nil, { str = "x" })
events.event_dispatch(nil, nil, 0)
events.event_dispatch_n("no_event", nil, 0)
events.dynobj_putvalues(nil, { str = "Load=coal", num1 = 1 })
assert(events.train_getname(nil) == nil and events.event_getname(nil) == nil)
-- a section that no track names yet is made, never occupied
local section = events.isolated_find("new_section")
assert(section ~= nil and section == events.isolated_find("new_section"))
assert(events.isolated_isoccupied(section) == false and events.isolated_isoccupied_n("new_section") == false)
local r = events.random(2, 3)
assert(r >= 2 and r <= 3)
events.writeerrorlog("checked")
)");
    log_lines log;
    read("lua lookups.lua\n");
    // Two lines for the event, from event_find and event_dispatch_n, and two for the track, from
    // track_find and track_isoccupied_n. The cell is looked up by name only once.
    EXPECT_EQ(log.count_starting_with("lua: missing event: no_event"), 2u);
    EXPECT_EQ(log.count_starting_with("lua: missing track: no_track"), 2u);
    EXPECT_EQ(log.count_starting_with("lua: missing memcell: no_cell"), 1u);
    // A failed assert would end the script early, so this last line proves that every assert
    // before it held. It also shows that writeerrorlog uses the same prefix as writelog.
    EXPECT_EQ(script_lines(log), std::vector<std::string>{"checked"});
    // The section made on request is in the program's own list, not just known to the script.
    ASSERT_NE(TIsolated::First(), nullptr);
    EXPECT_EQ(TIsolated::First()->name, "new_section");

    // the functions themselves, given nulls
    EXPECT_EQ(scriptapi_event_getname(nullptr), nullptr);
    EXPECT_FALSE(scriptapi_track_isoccupied(nullptr));
    EXPECT_FALSE(scriptapi_isolated_isoccupied(nullptr));
    EXPECT_EQ(scriptapi_train_getname(nullptr), nullptr);
    // A null cell gives a whole record of empty values. The null text is what a script sees as
    // nil.
    auto const values = scriptapi_memcell_read(nullptr);
    EXPECT_EQ(values.str, nullptr);
    EXPECT_EQ(values.num1, 0.0);
    EXPECT_EQ(values.num2, 0.0);
    scriptapi_memcell_update(nullptr, "x", 1, 2);
    scriptapi_event_dispatch(nullptr, nullptr, 0);
    scriptapi_dynobj_putvalues(nullptr, "x", 1, 2);
    // A null name is different from an unknown one: the lookup must return null without reading
    // the text.
    EXPECT_EQ(scriptapi_event_find(nullptr), nullptr);
    EXPECT_EQ(scriptapi_memcell_find(nullptr), nullptr);
    scriptapi_writelog(nullptr);
    // With equal bounds the range holds one value, so the result can be compared exactly.
    EXPECT_EQ(scriptapi_random(1.0, 1.0), 1.0);
}

// A command for a vehicle goes to its driver when it has one and to the vehicle itself when it has
// none. The same event is queued twice, before and after the wagon gets a driver, to show both
// routes.
TEST_F(LuaHost, VehiclesReachTheirDriverOrTheirPhysics)
{
    script("vehicles.lua", R"(
local events = require("kq29.events")
events.event_create("lua_cargo", 0, 0, events.event_preparefunc(function(e, v)
    events.writelog(tostring(events.train_getname(v)))
    events.dynobj_putvalues(v, { str = "Load=coal", num1 = 3 })
end))
)");
    read("lua vehicles.lua\n");
    TDynamicObject wagon{"wagon"};
    // The event has no delay, so its handler has run by the time this call returns and no step()
    // is needed.
    simulation::Events.add_to_queue(*find("lua_cargo"), &wagon);
    ASSERT_EQ(wagon.posted.size(), 1u);
    EXPECT_EQ(wagon.posted[0].text, "Load=coal");
    // The script's num1 arrives as the first value of the command; num2 was left out of the table.
    EXPECT_EQ(wagon.posted[0].value_1, 3.0);
    EXPECT_EQ(wagon.posted[0].location, glm::dvec3(0.0));

    TAIDriver driver;
    driver.train_name = "TLK 1234";
    wagon.own_driver = &driver;
    // Opened only now, so that what the first run logged about the driverless wagon is not among
    // the lines checked below.
    log_lines log;
    simulation::Events.add_to_queue(*find("lua_cargo"), &wagon);
    EXPECT_EQ(script_lines(log), std::vector<std::string>{"TLK 1234"});
    ASSERT_EQ(driver.external_commands.size(), 1u);
    EXPECT_EQ(driver.external_commands[0].reason, 8);
    // Still the one command from the first run: with a driver present, nothing is posted to the
    // vehicle as well.
    EXPECT_EQ(wagon.posted.size(), 1u);
}

// Events made by a script obey the same naming and timing rules as events of the scenery text. An
// ordinary name that is taken is chained, a taken name that starts with "#" is refused with nil,
// and the delay given at dispatch is added to the event's own.
TEST_F(LuaHost, EventsMadeByScriptsFollowTheSchedulersRules)
{
    script("names.lua", R"(
local events = require("kq29.events")
local handler = events.event_preparefunc(function(e, v) events.writelog("ran " .. events.event_getname(e)) end)
-- a scenery event's name: chained behind it
assert(events.event_create("shared", 0, 0, handler) ~= nil)
-- a special name that is taken: refused
assert(events.event_create("#special", 0, 0, handler) == nil)
later = events.event_create("lua_later", 5, 0, handler)
events.event_dispatch(later, nil, 2)
)");
    log_lines log;
    read("event shared probe 0 none endevent\n"
         "event #special probe 0 none endevent\n"
         "lua names.lua\n");
    // Two probe events from the text, the scripted "shared" and "lua_later". The refused
    // "#special" adds nothing.
    EXPECT_EQ(simulation::Events.events().size(), 4u);
    // Finding the name still gives the scenery's event; the scripted one hangs behind it as its
    // sibling.
    EXPECT_EQ(find("shared")->sibling()->type_name(), "lua");
    // The event is due at 5 + 2 = 7 seconds, its own delay plus that of the dispatch. At 6.5 it
    // must not have run; the next step reaches 7.5.
    step(6.5);
    EXPECT_TRUE(script_lines(log).empty());
    step(1.0);
    EXPECT_EQ(script_lines(log), std::vector<std::string>{"ran lua_later"});
}

// An error raised in a handler must stay inside the host: it is logged, kept as the last error,
// and the other queued event still launches.
TEST_F(LuaHost, AFailingHandlerIsLoggedAndTheQueueGoesOn)
{
    script("failing.lua", R"(
local events = require("kq29.events")
local ev = events.event_create("lua_fail", 1, 0, events.event_preparefunc(function(e, v) error("boom") end))
events.event_dispatch(ev, nil, 0)
)");
    log_lines log;
    read("event after probe 0 none endevent\n"
         "lua failing.lua\n");
    // Falls due one second in, as the failing event does, so the step below covers both.
    simulation::Events.add_to_queue(*find("after"), nullptr, 1.0);
    step(3.0);
    auto const lines = log.take();
    auto const failure =
        std::find_if(lines.begin(), lines.end(),
                     [](std::string const& Line) { return Line.find("failing.lua:3: boom") != std::string::npos; });
    EXPECT_NE(failure, lines.end());
    // The message can also be asked from the host afterwards, apart from the log.
    EXPECT_NE(Lua.get_last_error().find("boom"), std::string::npos);
    // The probe event launched once, so the queue was worked through in spite of the failure.
    EXPECT_EQ(launches().size(), 1u);
}

// Other budgets for the scripts while a test runs (short ones unless given), the host's own ones given back after.
class short_budgets
{
public:
    // The budgets are, in order, the time for a script, the time for a handler and, where given,
    // the memory bound in bytes. Setting new ones returns the old ones, so saving and replacing
    // happen in one call.
    explicit short_budgets(lua_host::budgets Budgets = {std::chrono::milliseconds(50), std::chrono::milliseconds(50)})
        : m_saved(Lua.set_call_budgets(Budgets))
    {
    }
    // Runs also when a failed ASSERT leaves the test early, so short budgets do not carry over to
    // the next test.
    ~short_budgets() { Lua.set_call_budgets(m_saved); }
    // A copy would give the saved budgets back a second time, possibly over newer ones.
    short_budgets(short_budgets const&) = delete;
    short_budgets& operator=(short_budgets const&) = delete;

private:
    lua_host::budgets m_saved;
};

// The lines of the log that begin with the text.
std::vector<std::string> lines_starting_with(std::vector<std::string> const& Lines, std::string const& Start)
{
    std::vector<std::string> found;
    std::copy_if(Lines.begin(), Lines.end(), std::back_inserter(found),
                 [&](std::string const& Line) { return Line.starts_with(Start); });
    return found;
}

// The handler must not run on the thread that last called into the engine, since that coroutine
// may have ended by then, as it has here.
TEST_F(LuaHost, AHandlerRunsOnTheMainThreadWhateverThreadCalledTheEngineLast)
{
    // the last call into the program is made from a coroutine, which ends; then the simulation runs the handler
    script("threads.lua", R"(
local events = require("kq29.events")
local ev = events.event_create("lua_later", 1, 0, events.event_preparefunc(function(e, v)
    events.writelog("handler on " .. (coroutine.running() == nil and "the main thread" or "a coroutine"))
end))
ended = coroutine.create(function()
    events.event_dispatch(ev, nil, 0)
end)
coroutine.resume(ended)
)");
    log_lines log;
    // The dispatch inside the coroutine only queues the event, because of its delay of 1 second.
    // The coroutine has finished when read() returns, and the handler runs later, in step().
    read("lua threads.lua\n");
    step(2.0);
    // In the Lua 5.1 family that LuaJIT follows, coroutine.running() gives nil on the main thread,
    // and the handler uses that to tell where it is.
    EXPECT_EQ(script_lines(log), std::vector<std::string>{"handler on the main thread"});
}

TEST_F(LuaHost, AScriptOverItsBudgetIsStoppedAndTheSceneryGoesOnLoading)
{
    // scripts that never end by themselves, each but the first in a way of its own to go on past a stop
    struct runaway
    {
        char const* name;
        char const* text;
    };
    // The ways to go on are these: catching the stop with pcall and looping again; looping inside
    // the message handler of xpcall; running the loop in a coroutine under a pcall that repeats;
    // and looping in a finalizer that collectgarbage sets off. A stop that is merely an ordinary
    // Lua error would be swallowed by the second one.
    std::vector<runaway> const scripts{
        {"loop.lua", "local events = require('kq29.events')\nevents.writelog('loop starts')\nwhile true do end\n"},
        {"caught.lua", "while true do\n  pcall(function() while true do end end)\nend\n"},
        {"handled.lua", "while true do\n  xpcall(function() while true do end end, function() while true do end end)\nend\n"},
        {"coroutine.lua", "local c = coroutine.wrap(function() while true do end end)\nwhile true do\n  pcall(c)\nend\n"},
        {"finalizer.lua", "local p = newproxy(true)\n"
                          "pcall(function() getmetatable(p).__gc = function() while true do end end end)\n"
                          "p = nil\ncollectgarbage()\nwhile true do end\n"},
    };
    // Lives to the end of the test, so the two checks after the loop run under 50 ms as well.
    short_budgets const budgets;
    for (std::size_t i = 0; i < scripts.size(); ++i)
    {
        auto const& runaway_case = scripts[i];
        SCOPED_TRACE(runaway_case.name);
        script(runaway_case.name, runaway_case.text);
        // The cells of earlier rounds stay in place, since nothing is emptied here, so each round
        // needs a name of its own.
        std::string const cell = "cell" + std::to_string(i);
        log_lines log;
        read("lua " + std::string(runaway_case.name) + "\nnode -1 0 " + cell + " memcell 0 0 0 x 0 0 none endmemcell\n");
        auto const lines = log.take();
        std::string const stopped = "Bad script: scenery/" + std::string(runaway_case.name) + " line ";
        // Exactly one line is wanted: a script that catches its stop and carries on must not be
        // reported again and again.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](std::string const& Line)
                                {
                                    // Only the two ends of the line are compared. The line number
                                    // between them depends on where the script happened to be when
                                    // its time ran out.
                                    return Line.starts_with(stopped) &&
                                           Line.ends_with(" ran longer than its budget of 50 ms and was stopped");
                                }),
                  1)
            << ::testing::PrintToString(lines);
        // The cell stands after the script in the text, so it exists only if reading carried on.
        EXPECT_NO_THROW(memcell(cell)) << "what follows the script is read";
    }
    // the first stops at its loop; and the next script has a budget of its own
    log_lines log;
    // This script has its endless loop on one line, so here the reported number can be checked
    // too.
    read("lua loop.lua\n");
    EXPECT_EQ(log.count_starting_with("Bad script: scenery/loop.lua line 3 ran longer than its budget"), 1u);
    // A bounded loop that fits the budget. It would be cut short if the deadline of the stopped
    // script were still in force.
    script("after.lua", "local events = require('kq29.events')\nfor i = 1, 100000 do end\nevents.writelog('after')\n");
    log_lines after;
    Lua.run_file("scenery/after.lua");
    EXPECT_EQ(script_lines(after), std::vector<std::string>{"after"});
}

// Three handlers run in turn: one loops, one raises an error object whose conversion to text
// loops, and one is harmless. The first two must each be stopped with one line of their own, and
// the third must still run.
TEST_F(LuaHost, AHandlerOverItsBudgetIsStoppedAndTheSimulationGoesOn)
{
    script("handlers.lua", R"(
local events = require("kq29.events")
local spin = events.event_create("lua_spin", 1, 0, events.event_preparefunc(function(e, v)
    while true do end
end))
local odd = events.event_create("lua_odd", 1, 0, events.event_preparefunc(function(e, v)
    error(setmetatable({}, { __tostring = function() while true do end end }))
end))
local ok = events.event_create("lua_ok", 2, 0, events.event_preparefunc(function(e, v)
    events.writelog("still running")
end))
events.event_dispatch(spin, nil, 0)
events.event_dispatch(odd, nil, 0)
events.event_dispatch(ok, nil, 0)
)");
    short_budgets const budgets;
    log_lines log;
    read("lua handlers.lua\n");
    // Three seconds cover the events due after 1 second and the harmless one due after 2.
    step(3.0);
    EXPECT_EQ(log.count_starting_with("Bad script: scenery/handlers.lua line 4 ran longer than its budget of 50 ms and "
                                      "was stopped"),
              1u);
    // the error object's conversion is stopped in turn, inside the wrapper's own call
    EXPECT_EQ(log.count_starting_with("Bad script: scenery/handlers.lua line 7 ran longer than its budget of 50 ms"),
              1u);
    EXPECT_EQ(script_lines(log), std::vector<std::string>{"still running"});
}

// Scripts are named relative to the scenery folder, both in the scenery text and in require, where
// the dot in "sub.helper" stands for a folder. Names that climb out, absolute paths, missing files
// and compiled chunks are each refused.
TEST_F(LuaHost, ScriptFilesComeFromTheSceneryFolderOnly)
{
    // Required twice by loads.lua, which compares the two results: the second call must return the
    // very same table.
    script("sub/helper.lua", "return { answer = 42 }\n");
    write_file("outside.lua", "return { answer = 0 }\n");
    write_file("scenery/compiled.lua", "\x1bLJ\x02\x00");
    script("loads.lua", R"(
local helper = require("sub.helper")
assert(helper.answer == 42 and require("sub.helper") == helper)
)");
    log_lines log;
    // The cell comes last, after the three lines that are refused, so finding it shows that none
    // of them ended the reading.
    read("lua missing.lua\n"
         "lua loads.lua\n"
         "lua ../outside.lua\n"
         "lua compiled.lua\n" +
         std::string(signal_cell));
    // each refusal is one error line, and the scenery goes on loading
    EXPECT_EQ(log.count_starting_with("cannot open scenery/missing.lua"), 1u);
    EXPECT_EQ(log.count_starting_with("cannot open scenery/../outside.lua: the script lies outside"), 1u);
    EXPECT_EQ(log.count_starting_with("cannot load scenery/compiled.lua: compiled chunks"), 1u);
    EXPECT_NO_THROW(memcell("signal"));
    log_lines direct;
    // An absolute path is refused whatever it points to. The next call names a script that does
    // lie in the scenery folder and is refused just the same.
    Lua.run_file("/etc/passwd");
    Lua.run_file(fs::absolute("scenery/loads.lua").string());
    EXPECT_EQ(direct.count_starting_with("cannot open "), 2u);
}

// What counts is where a link leads, not where it lies. Links to a file or folder elsewhere are
// refused, a link to another script of the scenery runs, and require is held to the same rule as
// the "lua" line.
TEST_F(LuaHost, AScriptThatLinksOutOfTheSceneryFolderIsRefusedOneThatLinksInsideRuns)
{
    temp_folder outside{"kq29-lua-outside-"};
    write_file(outside.path() / "secret.lua", "require('kq29.events').writelog('outside ran')\n");
    // Lies beside the scenery folder, so it shows that the limit is that folder and not the whole
    // data tree.
    write_file("elsewhere.lua", "require('kq29.events').writelog('data tree ran')\n");
    script("sub/real.lua", "require('kq29.events').writelog('inside ran')\n");
    fs::create_symlink(outside.path() / "secret.lua", "scenery/out.lua");
    // The target is made absolute because a relative one is resolved from the link's own folder:
    // plain "elsewhere.lua" would mean scenery/elsewhere.lua.
    fs::create_symlink(fs::absolute("elsewhere.lua"), "scenery/up.lua");
    // Relative on purpose: seen from the link's folder this is scenery/sub/real.lua, which is
    // inside.
    fs::create_symlink("sub/real.lua", "scenery/in.lua");
    // Links a whole folder, so that a name with no link in its last part, "away/secret.lua", still
    // leads out.
    fs::create_symlink(outside.path(), "scenery/away");
    // Each name is tried under pcall, so one refusal does not keep the others from being tried.
    script("requires.lua", "for _, name in ipairs { 'out', 'up', 'away.secret', 'in' } do\n"
                           "  local ok = pcall(require, name)\n"
                           "  require('kq29.events').writelog(name .. (ok and ' taken' or ' refused'))\n"
                           "end\n");
    struct link_case
    {
        char const* name;
        bool runs;
    };
    for (auto const& c : {link_case{"out.lua", false}, link_case{"up.lua", false}, link_case{"away/secret.lua", false},
                          link_case{"in.lua", true}})
    {
        SCOPED_TRACE(c.name);
        log_lines log;
        read("lua " + std::string(c.name) + "\n" + signal_cell);
        EXPECT_EQ(script_lines(log), c.runs ? std::vector<std::string>{"inside ran"} : std::vector<std::string>{});
        // One refusal line for each link that leads out and none for the one that stays inside, so
        // a script that runs is not reported as well.
        EXPECT_EQ(log.count_starting_with("cannot open scenery/" + std::string(c.name) +
                                          ": the script lies outside the scenery folder"),
                  c.runs ? 0u : 1u);
        EXPECT_NO_THROW(memcell("signal"));
        // Clears what this round read, since the next one reads a cell of the same name.
        empty();
    }
    log_lines log;
    read("lua requires.lua\n");
    // For the accepted name, "inside ran" comes before "in taken" because require runs the file
    // before it returns.
    EXPECT_EQ(script_lines(log),
              (std::vector<std::string>{"out refused", "up refused", "away.secret refused", "inside ran", "in taken"}));
}

// Each case is a function called under pcall, and it counts as refused when it raises an error.
// The two loaders are wrapped in assert because load and loadstring report a failure by returning
// nil and a message, which pcall alone would take for success.
TEST_F(LuaHost, TheSandboxRefusesWhatReachesBeyondTheScripts)
{
    script("sandbox.lua", R"(
local events = require("kq29.events")
local cell = events.memcell_find("signal")
local bytecode = string.dump(function() return 1 end)
local cases = {
    { "os.execute", function() return os.execute("true") end },
    { "io.open", function() return io.open("/etc/passwd") end },
    { "require ffi", function() return require("ffi") end },
    { "require jit", function() return require("jit") end },
    { "package.loadlib", function() return package.loadlib("libc.so.6", "system") end },
    { "load bytecode", function() return assert(load(bytecode)) end },
    { "loadstring bytecode", function() return assert(loadstring(bytecode)) end },
    { "dofile", function() return dofile("/etc/passwd") end },
    { "loadfile", function() return loadfile("/etc/passwd") end },
    { "require outside", function() return require("..outside") end },
    { "require absolute", function() return require("/etc/passwd") end },
    { "index handle", function() return cell.anything end },
    { "write handle", function() cell.anything = 1 end },
    { "handle arithmetic", function() return cell + 1 end },
    { "handle of another kind", function() return events.track_isoccupied(cell) end },
    { "fake handle", function() return events.memcell_read(newproxy(true)) end },
    { "handle as a name", function() return events.memcell_find(cell) end },
    { "handle as a text", function() events.memcell_update(cell, { str = newproxy(false) }) end },
    { "getfenv", function() return getfenv(0) end },
    { "debug", function() return debug.getregistry() end },
    { "string metatable", function() return getmetatable("").__index end },
}
for _, case in ipairs(cases) do
    local ok = pcall(case[2])
    events.writelog(case[1] .. (ok and " allowed" or " refused"))
end
-- what scripts may do
local text = assert(load("return 1 + 1"))
events.writelog("text chunk " .. text() .. " " .. os.date("!%Y", 0) .. " " .. bit.band(7, 3) .. " " ..
                tostring(events.memcell_read(cell).str) .. " " .. tostring(cell))
)");
    write_file("outside.lua", "return 0\n");
    log_lines log;
    read(std::string(signal_cell) + "lua sandbox.lua\n");
    // The last line shows what stays allowed: loading text (1 + 1 = 2), a date in UTC (1970 for
    // time 0), bit operations (7 and 3 give 3), reading a cell, and printing a handle, which shows
    // its kind. The cell still says "stop", so the refused update did not change it.
    EXPECT_EQ(script_lines(log), (std::vector<std::string>{
                                     "os.execute refused",
                                     "io.open refused",
                                     "require ffi refused",
                                     "require jit refused",
                                     "package.loadlib refused",
                                     "load bytecode refused",
                                     "loadstring bytecode refused",
                                     "dofile refused",
                                     "loadfile refused",
                                     "require outside refused",
                                     "require absolute refused",
                                     "index handle refused",
                                     "write handle refused",
                                     "handle arithmetic refused",
                                     "handle of another kind refused",
                                     "fake handle refused",
                                     "handle as a name refused",
                                     "handle as a text refused",
                                     "getfenv refused",
                                     "debug refused",
                                     "string metatable refused",
                                     "text chunk 2 1970 3 stop TMemCell",
                                 }));
}

// The same dispatch call is made thousands of times, so that LuaJIT compiles the loop, first with
// an event that only queues and then with one that calls back into Lua.
TEST_F(LuaHost, AnInstantEventRunsFromInsideAHotCompiledLoop)
{
    // The loop is compiled while its dispatches call nothing back (the delayed event is queued once, then refused);
    // then the same compiled path dispatches the instant event, whose handler the C function calls back. That works
    // only because the dispatch is kept out of compiled code.
    script("hot.lua", R"(
local events = require("kq29.events")
local count = 0
local handler = events.event_preparefunc(function(e, v) count = count + 1 end)
local delayed = events.event_create("lua_delayed", 1000, 0, handler)
local instant = events.event_create("lua_tick", 0, 0, handler)
local order = {}
for i = 1, 6000 do
    order[i] = i <= 3000 and delayed or instant
end
for i = 1, 6000 do
    events.event_dispatch(order[i], nil, 0)
end
for i = 1, 6000 do
    events.event_dispatch_n(i <= 3000 and "lua_delayed" or "lua_tick", nil, 0)
end
events.writelog("count " .. count)
)");
    log_lines log;
    // the launch lines of thousands of events would leave the log's history without the script's line
    auto const filter = Global.logs_filter.load();
    // Adding the bit holds back the generic lines. The script's own line is of another type and
    // still comes through.
    Global.logs_filter = filter | to_bits(log_type::generic);
    read("lua hot.lua\n");
    // Put back before the check, so that a failing comparison cannot leave the changed filter to
    // later tests.
    Global.logs_filter = filter;
    // Each of the two loops dispatches the instant event 3000 times, which makes 6000. The delayed
    // one shares the handler but is due after 1000 seconds, and no time passes here.
    EXPECT_EQ(script_lines(log), std::vector<std::string>{"count 6000"});
}

// An event made by a script belongs to the event list and outlives the script state that holds its
// handler. After a reset it can still be found and queued, but must do nothing when it runs.
TEST_F(LuaHost, AResetLeavesNothingOfTheScriptsBefore)
{
    script("first.lua", R"(
local events = require("kq29.events")
remembered = events.memcell_find("signal")
events.event_create("lua_old", 1, 0, events.event_preparefunc(function(e, v) events.writelog("old handler") end))
)");
    script("second.lua", R"(
local events = require("kq29.events")
events.writelog("remembered " .. tostring(remembered))
)");
    log_lines log;
    read(std::string(signal_cell) + "lua first.lua\n");
    // Fetched before the reset, so that the very same event object is queued afterwards.
    auto* old = find("lua_old");
    ASSERT_NE(old, nullptr);
    Lua.reset();
    // an event of the old state no longer calls into it
    simulation::Events.add_to_queue(*old, nullptr);
    // Goes past the event's delay of 1 second. Had the old handler run, "old handler" would be in
    // the log below.
    step(2.0);
    // Run directly in the new state, where the global set by the first script must read as nil.
    Lua.run_file("scenery/second.lua");
    EXPECT_EQ(script_lines(log), std::vector<std::string>{"remembered nil"});
}

// When an instant event runs its handler inside a running script, two time limits apply at once,
// and the one that ends first counts. Which of them it is decides whether the script goes on after
// the dispatch.
TEST_F(LuaHost, AHandlerRunWhileAScriptRunsKeepsTheSoonerDeadline)
{
    // the script dispatches an instant event whose handler never ends
    script("nested.lua", R"(local events = require('kq29.events')
local ev = events.event_create('lua_inner', 0, 0, events.event_preparefunc(function(e, v)
    events.writelog('handler starts')
    while true do end
end))
events.event_dispatch(ev, nil, 0)
events.writelog('script goes on')
)");
    // The two budgets for a round, the one stop line expected, and the script's output in order.
    struct nesting
    {
        int script_ms;
        int handler_ms;
        char const* stop;
        std::vector<std::string> logged;
    };
    std::vector<nesting> const cases{
        // the script's budget ends first: the handler is stopped when it does, and the script with it
        {50,
         400,
         "Bad script: scenery/nested.lua line 4 ran longer than its budget of 50 ms and was stopped",
         {"handler starts"}},
        // the handler's own budget ends first: it alone is stopped
        {400,
         50,
         "Bad script: scenery/nested.lua line 4 ran longer than its budget of 50 ms and was stopped",
         {"handler starts", "script goes on"}},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.script_ms) + " ms script, " + std::to_string(c.handler_ms) + " ms handler");
        short_budgets const budgets({std::chrono::milliseconds(c.script_ms), std::chrono::milliseconds(c.handler_ms)});
        // Starts a new state under the budgets just set, with nothing left from the round before.
        Lua.reset();
        // Removes the "lua_inner" event of the round before, so that the name is free again.
        empty();
        log_lines log;
        read("lua nested.lua\n" + std::string(signal_cell));
        auto const lines = log.take();
        // One line in both cases. When the script's budget ends first, the handler and the script
        // are stopped together and reported once, at the line where the handler was looping.
        EXPECT_EQ(lines_starting_with(lines, "Bad script: "), std::vector<std::string>{c.stop});
        EXPECT_EQ(script_lines(lines), c.logged);
        EXPECT_NO_THROW(memcell("signal")) << "what follows the script is read";
    }
}

// A script whose event "lua_first" runs Body (from line 3 on) a second after the script, and whose event "lua_later"
// writes "still running" a second after that.
std::string first_then_later(std::string const& Body)
{
    return "local events = require('kq29.events')\n"
           "local first = events.event_create('lua_first', 1, 0, events.event_preparefunc(function(e, v)\n" +
           Body +
           "\nend))\n"
           "local later = events.event_create('lua_later', 2, 0, events.event_preparefunc(function(e, v)\n"
           "    events.writelog('still running')\nend))\n"
           "events.event_dispatch(first, nil, 0)\nevents.event_dispatch(later, nil, 0)\n";
}

// Each script in a file of its own, read as the scenery reader reads the keyword, followed by a memory cell.
struct hostile_script
{
    char const* name;
    char const* text;
};

// Each script calls itself again through a C function, which uses up the program's own stack and
// not just Lua's. That can happen well within any time budget, so the nesting is bounded by
// itself. Resume is a special case, as it returns an error instead of raising it, yet the whole
// script must still end with a single report.
TEST_F(LuaHost, AScriptNestedTooDeepThroughTheEnginesFunctionsIsStoppedAndTheSceneryGoesOnLoading)
{
    // each would take the program's stack to its end: calls back into scripts from inside the engine's C code
    std::vector<hostile_script> const scripts{
        {"gsub.lua", "local function f(s)\n  return (string.gsub('x', 'x', f))\nend\nf('x')\n"},
        {"gsub_table.lua", "local t\nt = setmetatable({}, { __index = function(_, k)\n"
                           "  return (string.gsub(k, '.', t))\nend })\nlocal _ = t.x\n"},
        {"wrap.lua", "local function r()\n  coroutine.wrap(r)()\nend\nr()\n"},
        {"resume.lua", "local function r()\n  coroutine.resume(coroutine.create(r))\nend\nr()\n"},
        {"sort.lua", "local function c(a, b)\n  table.sort({ 3, 2, 1 }, c)\n  return a < b\nend\nc(1, 2)\n"},
        // every handler dispatches an instant event of its own, whose handler runs inside the dispatch
        {"handlers.lua", "local events = require('kq29.events')\nlocal n = 0\n"
                         "local function chain(e, v) n = n + 1; events.event_dispatch(events.event_create("
                         "'lua_chain' .. n, 0, 0, events.event_preparefunc(chain)), nil, 0) end\nchain()\n"},
    };
    // the line of each script's nested call
    std::vector<int> const lines{2, 3, 2, 2, 2, 3};
    for (std::size_t i = 0; i < scripts.size(); ++i)
    {
        SCOPED_TRACE(scripts[i].name);
        script(scripts[i].name, scripts[i].text);
        // Clears the cell and the events of the round before, as every round reads a cell of the
        // same name.
        empty();
        log_lines log;
        // the launch lines of the handlers' events would leave the log's history without the stop's line
        auto const filter = Global.logs_filter.load();
        // Holds back the generic lines while the script runs; the stop's line is of another type
        // and is kept.
        Global.logs_filter = filter | to_bits(log_type::generic);
        read("lua " + std::string(scripts[i].name) + "\n" + signal_cell);
        Global.logs_filter = filter;
        EXPECT_EQ(lines_starting_with(log.take(), "Bad script: "),
                  std::vector<std::string>{"Bad script: scenery/" + std::string(scripts[i].name) + " line " +
                                           std::to_string(lines[i]) +
                                           " nested its calls through the engine's functions too deep and was "
                                           "stopped"});
        EXPECT_NO_THROW(memcell("signal")) << "what follows the script is read";
    }
    // a script that nests a little is not stopped
    script("shallow.lua", "local events = require('kq29.events')\nlocal depth = 0\n"
                          "local function f(s)\n  depth = depth + 1\n"
                          "  if depth < 50 then return (string.gsub(s, '.', f)) end\n  return s\nend\n"
                          "events.writelog(f('x') .. ' ' .. depth)\n");
    log_lines log;
    // The function calls itself through gsub until depth is 50, that is, through 49 nested calls,
    // and then returns its text. Each level puts back the "x" it was given, so the result is "x
    // 50".
    read("lua shallow.lua\n");
    EXPECT_EQ(script_lines(log), std::vector<std::string>{"x 50"});
}

// Lua uses a chunk name that starts with "=" as it stands, so a script can give its code any name
// it likes. Whether code falls under the budget must therefore not be decided by that name.
TEST_F(LuaHost, NoChunkNameAScriptGivesExemptsItsCodeFromTheBudget)
{
    // the names of the host's own chunks, given to code that never ends
    script("named.lua", "load('while true do end', '=kq29.sandbox')()\n");
    script("named_string.lua", "loadstring('while true do end', '=kq29.events')()\n");
    script("named_handler.lua", first_then_later("    load('while true do end', '=kq29.events')()"));
    short_budgets const budgets;
    for (auto const* name : {"named.lua", "named_string.lua"})
    {
        SCOPED_TRACE(name);
        empty();
        log_lines log;
        read("lua " + std::string(name) + "\n" + signal_cell);
        // The report names the script file and the line that called the loaded code, not the name
        // the script made up.
        EXPECT_EQ(lines_starting_with(log.take(), "Bad script: "),
                  std::vector<std::string>{"Bad script: scenery/" + std::string(name) +
                                           " line 1 ran longer than its budget of 50 ms and was stopped"});
        EXPECT_NO_THROW(memcell("signal")) << "what follows the script is read";
    }
    empty();
    log_lines log;
    read("lua named_handler.lua\n");
    // Long enough for both events of the script, due after 1 and 2 seconds, so the second shows
    // that the queue went on.
    step(3.0);
    auto const lines = log.take();
    EXPECT_EQ(lines_starting_with(lines, "Bad script: "),
              std::vector<std::string>{
                  "Bad script: scenery/named_handler.lua line 3 ran longer than its budget of 50 ms and was stopped"});
    EXPECT_EQ(script_lines(lines), std::vector<std::string>{"still running"});
}

// The whole search happens inside one library call, where no Lua instruction runs that could
// notice the deadline, so the search has to watch the time itself. In find.lua, 20 starred items
// can share out up to 60 letters in C(80,20) ways, about 3.5e18, before the missing "b" makes the
// match fail. In balance.lua each of 3 million brackets is scanned to the end of the text, about
// 4.5e12 steps.
TEST_F(LuaHost, APatternSearchThatBacktracksWithoutEndIsStoppedWithinTheBudget)
{
    // each a single call that would run for hours; the line after it is never reached
    std::vector<hostile_script> const scripts{
        {"find.lua", "local events = require('kq29.events')\n"
                     "string.find(string.rep('a', 60), string.rep('a*', 20) .. 'b')\nevents.writelog('after')\n"},
        {"match.lua", "local events = require('kq29.events')\n"
                      "local _ = ('a'):rep(60):match(('a-'):rep(20) .. 'b')\nevents.writelog('after')\n"},
        {"gmatch.lua", "local events = require('kq29.events')\n"
                       "for _ in string.gmatch(string.rep('a', 60), string.rep('(a*)', 20) .. 'b') do end\n"
                       "events.writelog('after')\n"},
        {"gsub.lua", "local events = require('kq29.events')\n"
                     "string.gsub(string.rep('a', 60), string.rep('a?', 20) .. string.rep('a', 20) .. 'b', '')\n"
                     "events.writelog('after')\n"},
        {"balance.lua", "local events = require('kq29.events')\n"
                        "string.find(string.rep('(', 3e6), '%b()')\nevents.writelog('after')\n"},
    };
    short_budgets const budgets;
    for (auto const& hostile : scripts)
    {
        SCOPED_TRACE(hostile.name);
        script(hostile.name, hostile.text);
        empty();
        log_lines log;
        read("lua " + std::string(hostile.name) + "\n" + signal_cell);
        auto const lines = log.take();
        EXPECT_EQ(lines_starting_with(lines, "Bad script: "),
                  std::vector<std::string>{"Bad script: scenery/" + std::string(hostile.name) +
                                           " line 2 ran longer than its budget of 50 ms and was stopped"});
        // The line after the search would log "after", so an empty list shows that the stop ended
        // the script and not just the search.
        EXPECT_TRUE(script_lines(lines).empty());
        EXPECT_NO_THROW(memcell("signal")) << "what follows the script is read";
    }
}

// The strings get a number appended so that each differs: Lua keeps equal strings only once, and
// the memory would not grow without it. Afterwards it matters who still holds them. Those in a
// global remain reachable and the host has to replace its state, while those in a local can be
// collected and the state is kept.
TEST_F(LuaHost, AScriptPastTheMemoryBoundIsStoppedAndItsMemoryGivenBack)
{
    // 32 times 2^20 bytes, the "32 MiB" of the expected messages.
    constexpr std::size_t bound = std::size_t(32) << 20;
    // Leaves a global in the state before the greedy script runs. Whether it is still there
    // afterwards tells whether the state was replaced.
    script("before.lua", "remembered = 'from before'\n");
    // strings of a mebibyte each, for ever, kept in a global or let go
    std::vector<hostile_script> const scripts{
        {"global.lua", "kept = {}\nfor i = 1, 1e9 do\n  kept[i] = string.rep('x', 1048576) .. i\nend\n"},
        {"caught.lua",
         "kept = {}\nfor i = 1, 1e9 do\n  pcall(function() kept[#kept + 1] = string.rep('x', 1048576) .. i "
         "end)\nend\n"},
        {"garbage.lua", "local kept = {}\nfor i = 1, 1e9 do\n  kept[i] = string.rep('x', 1048576) .. i\nend\n"},
        // one allocation far past the bound is refused outright
        {"huge.lua", "local s = string.rep('x', 2 ^ 30)\n"},
    };
    // The start of the stop line, and whether the host had to give up the state to get the memory
    // back.
    struct outcome
    {
        std::string stop;
        bool state_replaced;
    };
    // The last one names no line: a single request for 2^30 bytes, 32 times the bound, is turned
    // down at once.
    std::vector<outcome> const outcomes{
        {"Bad script: scenery/global.lua line 3 took the script state past its memory bound of 32 MiB", true},
        {"Bad script: scenery/caught.lua line 3 took the script state past its memory bound of 32 MiB", true},
        {"Bad script: scenery/garbage.lua line 3 took the script state past its memory bound of 32 MiB", false},
        {"Bad script: scenery/huge.lua took the script state past its memory bound of 32 MiB", false},
    };
    // A minute for the script keeps the time budget out of the way, so that memory is what stops
    // it.
    short_budgets const budgets({std::chrono::milliseconds(60000), std::chrono::milliseconds(1000), bound});
    for (std::size_t i = 0; i < scripts.size(); ++i)
    {
        SCOPED_TRACE(scripts[i].name);
        script(scripts[i].name, scripts[i].text);
        // Each round starts with a new state, so strings or globals of the round before count
        // neither towards the bound nor in the check at the end.
        Lua.reset();
        empty();
        log_lines log;
        read("lua before.lua\nlua " + std::string(scripts[i].name) + "\n" + signal_cell);
        auto const lines = log.take();
        // Asking for "scenery/" leaves out the host's separate line about what the scripts hold,
        // which is counted on its own just below.
        EXPECT_EQ(lines_starting_with(lines, "Bad script: scenery/"),
                  std::vector<std::string>{outcomes[i].stop + " and was stopped"});
        EXPECT_EQ(lines_starting_with(lines, "Bad script: the scripts hold ").size(),
                  outcomes[i].state_replaced ? 1u : 0u);
        // Half the bound is 16 MiB. A state that still held the strings would be close to 32.
        EXPECT_LT(Lua.memory_in_use(), bound / 2) << "the memory is given back";
        EXPECT_NO_THROW(memcell("signal")) << "what follows the script is read";
        // a state that was replaced starts empty; one that was not keeps its globals
        script("after.lua", "require('kq29.events').writelog(tostring(remembered))\n");
        log_lines after;
        Lua.run_file("scenery/after.lua");
        // "nil" means that a new state took over and "from before" that the old one lived on,
        // matching the outcome listed for the script.
        EXPECT_EQ(script_lines(after), std::vector<std::string>{outcomes[i].state_replaced ? "nil" : "from before"});
    }
}

// The strings are in a local of the handler, so they can be collected once it is stopped and the
// state can stay. The second event's handler lives in that same state and must still be callable.
TEST_F(LuaHost, AHandlerPastTheMemoryBoundIsStoppedAndTheSimulationGoesOn)
{
    constexpr std::size_t bound = std::size_t(32) << 20;
    script("growing.lua",
           first_then_later("    local kept = {}\n    for i = 1, 1e9 do kept[i] = string.rep('x', 1048576) .. i end"));
    // Here it is the handler's time that is set to a minute, since the growing loop runs in the
    // handler and not in the script.
    short_budgets const budgets({std::chrono::milliseconds(5000), std::chrono::milliseconds(60000), bound});
    log_lines log;
    read("lua growing.lua\n");
    // Stops between the two events, due at 1 and 2 seconds, so that the memory is measured after
    // the greedy handler and before the next one.
    step(1.5);
    EXPECT_LT(Lua.memory_in_use(), bound / 2);
    // Brings the time to 2.5 seconds, past the second event.
    step(1.0);
    auto const lines = log.take();
    EXPECT_EQ(lines_starting_with(lines, "Bad script: scenery/"),
              std::vector<std::string>{"Bad script: scenery/growing.lua line 4 took the script state past its memory "
                                       "bound of 32 MiB and was stopped"});
    EXPECT_EQ(script_lines(lines), std::vector<std::string>{"still running"});
}

} // namespace
