#pragma once

// The queue of render tasks that runs the cab screens' scripts in the embedded Python interpreter.
//
// Every call into Python runs on the one worker thread: the interpreter's set-up (which `init` waits for, a bounded
// time), loading the scripts, making the script renderer objects and the renders. The main thread only queues
// (`insert`), uploads the finished pictures into their textures (`update`, once a frame) and stops (`exit`).
//
// A renderer name "<folder>/<class>" is served by the class of that name, from "<folder>/<class>.py" in the data tree
// or else from "python/local/<class>.py", made with the folder as its argument. A name whose folder leaves the data
// tree, a missing script, a script that fails or a missing class is cached as none: its requests are refused until
// the program restarts.
//
// A render still running after the time limit is interrupted by an exception raised in the worker; the worker goes
// on. `exit` waits a bounded time for the worker; one stuck in native code is left running, with the interpreter,
// so that the program ends.

#include <chrono>
#include <memory>
#include <string>

#include "application/script_screens.h"

struct _object;

class python_render_queue : public script_screen_tasks
{
public:
    struct limits
    {
        std::chrono::milliseconds setup{10000}; // the wait of init for the interpreter's set-up
        std::chrono::milliseconds render{5000}; // a render running longer is interrupted
        std::chrono::milliseconds stop{3000};   // the wait of exit for the worker
    };
    struct worker_state;

    python_render_queue();
    explicit python_render_queue(limits Limits);
    ~python_render_queue() override;
    python_render_queue(python_render_queue const&) = delete;
    python_render_queue& operator=(python_render_queue const&) = delete;

    void init() override;
    bool insert(python_render_request const& Request) override;
    void update() override;
    void exit() override;

    // init succeeded and exit has not run.
    bool initialised() const { return m_initialised; }

    // Worker thread, interpreter held: the renderer object of the name, made on first use; null for none.
    static _object* fetch_renderer(worker_state& State, std::string const& Name);
    // Worker thread, interpreter held: runs "<Directory><Class>.py" or else "python/local/<Class>.py" in __main__.
    static bool load_script(worker_state& State, std::string const& Class, std::string const& Directory);
    // Worker thread, interpreter held: the pending Python error to the error log, cleared.
    static void report_error(worker_state& State);

private:
    limits m_limits;
    bool m_initialised{false};
    std::unique_ptr<worker_state> m_state;
};
