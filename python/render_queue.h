#pragma once

// The queue of render tasks that has the cab screens' scripts run, in a worker process the kernel confines.
//
// The scripts come with downloaded vehicles: they run in the screen worker ("kq29-screens", beside the program),
// which may read the data tree and the interpreter's own modules and nothing else may reach: no file written, no
// program run, no socket but its link to the simulator (python/confinement.h). Where the kernel has no Landlock to
// confine it with, no worker starts and the screens stay off, with one line in the error log.
//
// One thread of the queue talks to the worker: it starts it (which `init` waits for, a bounded time), sends each
// render with its values and takes the answer: the picture, the command names (posted here as presses for the
// driven vehicle) and the worker's log lines (written here). The main thread only queues (`insert`), uploads the
// finished pictures into their textures (`update`, once a frame) and stops (`exit`).
//
// A renderer name "<folder>/<class>" is served by the class of that name, from "<folder>/<class>.py" in the data tree
// or else from "python/local/<class>.py", made with the folder as its argument. A name whose folder leaves the data
// tree, a missing script, a script that fails or a missing class is refused until the program restarts.
//
// A render still running after the time limit ends its worker, and so does a worker that dies or sends what is no
// answer. Between renders the queue's thread looks at the worker every `watch`: one that uses processor time while no
// render is asked (beyond a small allowance), or runs more threads than a script needs, is ended too. The next render
// starts a new worker, whose renderers are made anew; when that one does not start, the screens stop for good.
//
// The worker is started with nothing of the simulator's (python/worker_process.h) and ends with it; what it hands
// over for the logs is bounded (python/worker_text.h). Where the kernel does not show the worker's processor time
// and threads, no worker starts and the screens stay off, with one line in the error log.

#include <chrono>
#include <memory>
#include <string>

#include "application/script_screens.h"
#include "python/worker_text.h"

class python_render_queue : public script_screen_tasks
{
public:
    struct limits
    {
        std::chrono::milliseconds setup{10000}; // the wait for a worker to be ready
        std::chrono::milliseconds render{5000}; // a render running longer ends its worker
        std::chrono::milliseconds watch{1000};  // how often the worker is looked at between renders
        worker_text_limits text;                // the worker's text for the logs
        std::string worker;                     // the worker program; empty for "kq29-screens" beside this one
        std::string processes{"/proc"};         // where the kernel shows its processes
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

private:
    limits m_limits;
    bool m_initialised{false};
    std::unique_ptr<worker_state> m_state;
};
