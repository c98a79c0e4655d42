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
// A script runs within bounds, each of which stops it with an error that its "Bad script: " line reports once, after
// which the caller goes on (the scenery loads on, the simulation steps on); a script that catches the error is
// stopped again at its next instruction:
// - a time budget per call: a scenery script's from the scenery reader, an event handler's from the event that runs
//   it, within the budget of the call around it when that ends sooner. The engine counts the instructions a script
//   runs and every thousand the host looks at the clock; the pattern functions of the string library, which run no
//   instruction however long they match, count their own steps (lua_patterns.h). So that every instruction is
//   counted, the engine interprets the scripts and compiles none.
// - a memory bound for the script state, kept by the state's allocator while a script runs. A script that takes the
//   state past it is stopped (an allocation far past it is refused); once the call ends the state's garbage is
//   gathered, and a state that still holds more than half the bound (globals filled by the script) is replaced by
//   a new one, as between scenarios.
// - a bound of the program's own stack: scripts that nest calls through the engine's functions (a gsub callback
//   that calls gsub, coroutines resumed inside coroutines, handlers of events dispatched by handlers) are stopped
//   before they go deeper than a megabyte of it below the outermost call.
// Nothing a script can name or set exempts its code from these: the host's own code that must not be stopped runs
// in C or while the host says so.
//
// Main thread only.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

struct lua_State;
struct script_function;

class lua_host
{
public:
    struct budgets
    {
        std::chrono::milliseconds script{5000};  // a scenery script's run, from the scenery reader
        std::chrono::milliseconds handler{1000}; // an event handler's run
        std::size_t memory{std::size_t(256) << 20}; // bytes the script state may hold while a script runs
    };

    // Why the script call running now was stopped.
    enum class stop_reason
    {
        none,
        time,   // past its budget
        memory, // the state past its memory bound
        depth,  // nested too deep through the engine's functions
    };

    // While it lives, a script call runs within the budget (within the budget of an enclosing call, when that ends
    // sooner). A call stopped by the enclosing call's deadline, by the memory bound or by the nesting bound leaves
    // the enclosing call stopped too; one stopped by its own, sooner deadline does not.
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
        stop_reason m_enclosing_stop;
        bool m_enclosing_reported;
        bool m_own_deadline{false};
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

    // The event handlers' side: a handler that failed leaves its error here, and the event that called it takes it
    // (a stopped handler's line is written by the host itself).
    void handler_failed(std::string Message);
    // True once after a handler failed since the last call.
    bool take_handler_failure();

    lua_State* state() const { return m_state; }

    budgets const& call_budgets() const { return m_budgets; }
    // For tests: other budgets; the old ones come back through the next call.
    budgets set_call_budgets(budgets Budgets) { return std::exchange(m_budgets, Budgets); }

    // Stops the running script by raising its error when its call is past one of its bounds (or was stopped
    // before); returns when it is not. The engine's instruction-count hook calls it, and so do the engine's
    // functions that work long or call back into scripts, before they go on; Outside is what such a function holds
    // for the script outside the state, counted against the memory bound.
    void enforce(lua_State* State, std::size_t Outside = 0);
    // The same for the program's stack alone, without raising: for the callback of a script's event, which must
    // return to its caller.
    void enforce_nesting();
    // Why the call running now was stopped; none between calls.
    stop_reason stopped() const { return m_stop; }
    // Writes the stop's line, naming Where (a script and line), unless the call's stop was reported already.
    void report_stop(std::string const& Where);
    // Once the outermost call has ended: the state that a script took past its memory bound gives back what it
    // can, and is replaced when it still holds more than half the bound.
    void settle();
    // Before the simulation runs a script's handler outside any script call: makes the main thread the one that
    // the handler's callback runs on.
    void prepare_handler_call();
    // Bytes the state holds.
    std::size_t memory_in_use() const { return m_memory; }
    // True while a script call runs.
    bool in_call() const { return m_calls > 0; }

    // While it lives, the host's own script code runs (the module's text): nothing is stopped in it.
    class host_code
    {
    public:
        explicit host_code(lua_host& Host) : m_host(Host) { ++m_host.m_host_code; }
        ~host_code() { --m_host.m_host_code; }
        host_code(host_code const&) = delete;
        host_code& operator=(host_code const&) = delete;

    private:
        lua_host& m_host;
    };

    // The functions the module "kq29.events" finds among the program's symbols; events::install() hands them over.
    // Loading the module checks that the program exports each: one that it does not is reported by one error-log
    // line, and the module is not loaded.
    void install_script_functions(std::span<script_function const> Functions) { m_functions = Functions; }
    std::span<script_function const> script_functions() const { return m_functions; }

private:
    void open();
    void close();
    // The state's allocator: the engine's own, counted and bounded while a call runs.
    static void* allocate(void* Host, void* Block, std::size_t Old, std::size_t New);
    // The call running now is stopped: from now on every instruction stops it.
    void stop(stop_reason Reason);
    [[noreturn]] void raise_stop(lua_State* State);
    std::string stop_line(std::string const& Where) const;

    lua_State* m_state{nullptr};
    std::uint64_t m_generation{0};
    std::string m_last_error;
    bool m_handler_failed{false};
    std::span<script_function const> m_functions;
    budgets m_budgets;
    // the end of the budget of the call running now, none between calls
    std::chrono::steady_clock::time_point m_deadline{std::chrono::steady_clock::time_point::max()};
    std::chrono::milliseconds m_deadline_budget{0};
    stop_reason m_stop{stop_reason::none};
    bool m_stop_reported{false};  // the stop's line is written
    bool m_memory_stopped{false}; // since the last settle()
    int m_calls{0};               // script calls running now, one inside the other
    int m_host_code{0};           // host_code scopes
    // the program's stack may be used by scripts down to here while a call runs (it grows downwards)
    std::uintptr_t m_stack_floor{0};
    // the engine's allocator, which allocate() hands every request on to, and the bytes the state holds
    void* (*m_engine_allocate)(void*, void*, std::size_t, std::size_t){nullptr};
    void* m_engine_allocator{nullptr};
    std::size_t m_memory{0};
};

// The program's script host, which lives from before the main function until after it.
extern lua_host Lua;
