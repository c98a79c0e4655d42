#pragma once

// The script host: one LuaJIT state for the whole run, in which the scenery's Lua scripts (keyword "lua") run. They
// make events whose action is a Lua function, launch events, look at the occupancy of tracks and isolated sections,
// read and write memory cells, send commands to vehicles, draw random numbers and write log lines, all through the
// module "kq29.events" that is part of the program:
//
//     local events = require("kq29.events")
//     local cell = events.memcell_find("signal_state")
//     local ev = events.event_create("lua_set", 0, 0, events.event_preparefunc(function(event, vehicle)
//         events.memcell_update(cell, {str = "go", num1 = 1, num2 = 0})
//     end))
//     events.event_dispatch(ev, nil, 0)
//
// Scenery scripts come with downloaded sceneries, so they run in a sandbox: they see the base functions that load
// no code from files or bytecode, "string", "table", "math", "bit", "coroutine", and "os.time", "os.clock" and
// "os.date"; their "require" serves the module and script files inside the scenery folder only. Only the module
// itself reaches the foreign-function interface, which it keeps to itself: the handles it gives scripts are opaque
// values that can be compared and passed back, never indexed or used for arithmetic.
//
// A script runs within a time budget per call: a scenery script from the scenery reader, an event's handler from the
// event that runs it. The engine counts the instructions a script runs and every thousand the host looks at the
// clock; a script over its budget is stopped with an error, which its "Bad script: " line reports, and the caller
// goes on (the scenery loads on, the simulation steps on). A script that catches the error is stopped again at its
// next instruction. So that every instruction is counted, the engine interprets the scripts and compiles none.
//
// Main thread only.

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

struct lua_State;
struct lua_Debug;
struct script_function;

class lua_host
{
public:
    struct budgets
    {
        std::chrono::milliseconds script{5000};  // a scenery script's run, from the scenery reader
        std::chrono::milliseconds handler{1000}; // an event handler's run
    };

    // While it lives, a script call runs within the budget (within the budget of an enclosing call, when that ends
    // sooner).
    class budget_scope
    {
    public:
        budget_scope(lua_host& Host, std::chrono::milliseconds Budget);
        ~budget_scope();
        budget_scope(budget_scope const&) = delete;
        budget_scope& operator=(budget_scope const&) = delete;

    private:
        lua_host& m_host;
        std::chrono::steady_clock::time_point m_enclosing;
        std::chrono::milliseconds m_enclosing_budget;
        bool m_enclosing_overran;
    };

    // Creates the state, installs the module loader and the sandbox; throws std::runtime_error("cannot create lua
    // state") when the engine has no memory for one.
    lua_host();
    ~lua_host();
    lua_host(lua_host const&) = delete;
    lua_host& operator=(lua_host const&) = delete;

    // Runs a scenery script: Path is the scenery folder followed by the name the scenery gives. A path that leaves
    // the scenery folder, a missing file, a compiled (bytecode) file and a script that fails are each reported with
    // one error-log line; nothing else happens.
    void run_file(std::string const& Path);
    // The text of the last script failure: a handler's error, a script's load or run error.
    std::string get_last_error() const;

    // Replaces the state with a new one, so that nothing of the scripts of an ended scenario remains: no global, no
    // module table, no handle to its objects. Events made by the old state's scripts no longer call into it.
    void reset();
    // Counts the states made so far; an event made by a script remembers the one it was made in.
    std::uint64_t generation() const { return m_generation; }

    // The event handlers' side: a handler that failed leaves its error here, and the event that called it takes it.
    void handler_failed(std::string Message);
    // True once after a handler failed since the last call.
    bool take_handler_failure();

    lua_State* state() const { return m_state; }

    budgets const& call_budgets() const { return m_budgets; }
    // For tests: other budgets; the old ones come back through the next call.
    budgets set_call_budgets(budgets Budgets) { return std::exchange(m_budgets, Budgets); }
    // Called by the engine's instruction-count hook: stops a script past its budget.
    void check_budget(lua_State* State, lua_Debug* Record);

    // The functions the module "kq29.events" finds among the program's symbols; events::install() hands them over.
    // Loading the module checks that the program exports each: one that it does not is reported by one error-log
    // line, and the module is not loaded.
    void install_script_functions(std::span<script_function const> Functions) { m_functions = Functions; }
    std::span<script_function const> script_functions() const { return m_functions; }

private:
    void open();
    void close();

    lua_State* m_state{nullptr};
    std::uint64_t m_generation{0};
    std::string m_last_error;
    bool m_handler_failed{false};
    std::span<script_function const> m_functions;
    budgets m_budgets;
    // the end of the budget of the call running now, none between calls
    std::chrono::steady_clock::time_point m_deadline{std::chrono::steady_clock::time_point::max()};
    std::chrono::milliseconds m_deadline_budget{0};
    bool m_overran{false}; // the call running now went past its budget: every instruction stops it
};

// The program's script host, which lives from before the main function until after it.
extern lua_host Lua;
