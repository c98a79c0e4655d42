#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "python/render_queue.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/globals.h"
#include "core/log.h"
#include "core/utilities.h"
#include "gfx/texture.h"
#include "python/render_task.h"

// One queued render: the script renderer is found by the worker when it takes the render.
struct queued_render
{
    std::string renderer;
    std::shared_ptr<dictionary_source> input;
    std::shared_ptr<python_rt> target;
};

struct python_render_queue::worker_state
{
    explicit worker_state(python_render_queue::limits Limits) : bounds(Limits) {}

    python_render_queue::limits const bounds;

    // the worker's own, touched only with the interpreter held
    PyObject* main_module{nullptr}; // borrowed from the interpreter
    PyObject* error_buffer{nullptr};
    std::unordered_map<std::string, PyObject*> renderers; // null: none could be made

    // the names cached as none, which the main thread refuses
    std::mutex refused_lock;
    std::unordered_set<std::string> refused;

    std::mutex tasks_lock;
    std::deque<queued_render> tasks;

    std::mutex uploads_lock;
    std::vector<std::shared_ptr<python_rt>> uploads;

    std::mutex wake_lock;
    std::condition_variable wake;
    bool idle{true};
    std::atomic<bool> stop{false};

    // the render running now (0: none), since when, and the last one asked to stop
    std::atomic<std::uint64_t> running{0};
    std::atomic<std::int64_t> running_since{0};
    std::atomic<std::uint64_t> interrupted{0};
    std::uint64_t renders{0};
    unsigned long worker_ident{0}; // the interpreter's number of the worker thread
    bool watch_ends{false};        // under the wake lock

    std::promise<bool> set_up;
    std::promise<void> finished;
    std::thread worker;

    void refuse(std::string const& Name)
    {
        std::lock_guard const lock(refused_lock);
        refused.insert(Name);
    }
    bool is_refused(std::string const& Name)
    {
        std::lock_guard const lock(refused_lock);
        return refused.count(Name) != 0;
    }
};

namespace
{

using worker_state = python_render_queue::worker_state;

std::int64_t now_ticks()
{
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

// Raises an exception in the worker's render once it has run longer than the limit; ends once the worker is done
// with the interpreter. The exception is raised with the interpreter held, while the render still runs: the
// interpreter throws it at the render's next step of Python code.
void watch(worker_state& State)
{
    auto const limit = std::chrono::duration_cast<std::chrono::steady_clock::duration>(State.bounds.render).count();
    std::unique_lock lock(State.wake_lock);
    while (!State.watch_ends)
    {
        State.wake.wait_for(lock, std::chrono::milliseconds(50));
        std::uint64_t const running = State.running.load();
        if (State.watch_ends || running == 0 || running == State.interrupted.load() ||
            now_ticks() - State.running_since.load() <= limit)
        {
            continue;
        }
        lock.unlock();
        PyGILState_STATE const held = PyGILState_Ensure();
        // the worker waits for the interpreter between two steps: its render is still the one that overran
        if (State.running.load() == running)
        {
            State.interrupted.store(running);
            PyObject* const message = PyUnicode_FromString("the screen script ran longer than its time limit");
            PyObject* const error = PyObject_CallOneArg(PyExc_TimeoutError, message);
            Py_XDECREF(message);
            if (error != nullptr)
            {
                PyThreadState_SetAsyncExc(State.worker_ident, error);
                Py_DECREF(error);
            }
            PyErr_Clear();
        }
        PyGILState_Release(held);
        lock.lock();
    }
}

// The interpreter, isolated from the environment: no PYTHON variables, no user site folder, no signal handlers;
// "python64" as its home when that folder exists. False when it did not start.
bool start_interpreter()
{
    PyConfig config;
    PyConfig_InitIsolatedConfig(&config);
    config.install_signal_handlers = 0;
    config.user_site_directory = 0;
    config.use_environment = 0;
    std::error_code error;
    bool ok = true;
    if (std::filesystem::is_directory("python64", error))
    {
        ok = !PyStatus_Exception(PyConfig_SetBytesString(&config, &config.home, "python64"));
    }
    ok = ok && !PyStatus_Exception(Py_InitializeFromConfig(&config));
    PyConfig_Clear(&config);
    if (!ok)
    {
        write_error_log("Python Interpreter: failed to start");
    }
    return ok;
}

// The set-up of the interpreter on the worker; false when scripts cannot run.
bool set_up(worker_state& State)
{
    if (!start_interpreter())
    {
        return false;
    }
    State.main_module = PyImport_AddModule("__main__");
    if (State.main_module == nullptr)
    {
        PyErr_Clear();
        write_error_log("Python Interpreter: __main__ module is missing");
        return false;
    }
    if (PyObject* const io = PyImport_ImportModule("io"))
    {
        State.error_buffer = PyObject_CallMethod(io, "StringIO", nullptr);
        Py_DECREF(io);
        if (State.error_buffer != nullptr && PySys_SetObject("stderr", State.error_buffer) != 0)
        {
            Py_CLEAR(State.error_buffer);
        }
    }
    PyErr_Clear();
    if (!python_render_queue::load_script(State, "abstractscreenrenderer", ""))
    {
        write_error_log("Python Interpreter: the script \"abstractscreenrenderer\" did not load");
        return false;
    }
    write_log("Python Interpreter: setup complete");
    return true;
}

std::optional<queued_render> next_task(worker_state& State)
{
    std::lock_guard const lock(State.tasks_lock);
    if (State.tasks.empty())
    {
        return std::nullopt;
    }
    queued_render task = std::move(State.tasks.front());
    State.tasks.pop_front();
    return task;
}

void run_one(worker_state& State, queued_render Task)
{
    PyObject* const renderer = python_render_queue::fetch_renderer(State, Task.renderer);
    if (renderer == nullptr)
    {
        return;
    }
    render_task task{renderer, std::move(Task.input), Task.target};
    State.running_since.store(now_ticks());
    State.running.store(++State.renders);
    task.run([&] { python_render_queue::report_error(State); });
    State.running.store(0);
    // an interrupt that came after the render's last step of Python code goes with the render
    PyThreadState_SetAsyncExc(State.worker_ident, nullptr);
    bool filled;
    {
        std::lock_guard const lock(Task.target->lock);
        filled = Task.target->width > 0 && !Task.target->pixels.empty();
    }
    if (filled)
    {
        std::lock_guard const lock(State.uploads_lock);
        State.uploads.push_back(std::move(Task.target));
    }
}

void work(worker_state& State)
{
    bool const ready = set_up(State);
    State.set_up.set_value(ready);
    if (ready)
    {
        State.worker_ident = PyThread_get_thread_ident();
        std::thread watchdog([&State] { watch(State); });
        // the interpreter is free while the worker waits, for the watchdog and the threads a script may start
        PyThreadState* saved = PyEval_SaveThread();
        while (!State.stop.load())
        {
            {
                std::lock_guard const lock(State.wake_lock);
                State.idle = true;
            }
            PyEval_RestoreThread(saved);
            while (!State.stop.load())
            {
                auto task = next_task(State);
                if (!task)
                {
                    break;
                }
                run_one(State, std::move(*task));
            }
            saved = PyEval_SaveThread();
            std::unique_lock lock(State.wake_lock);
            State.wake.wait_for(lock, std::chrono::seconds(5), [&] { return !State.idle || State.stop.load(); });
        }
        {
            std::lock_guard const lock(State.wake_lock);
            State.watch_ends = true;
        }
        State.wake.notify_all();
        watchdog.join();
        PyEval_RestoreThread(saved);
        for (auto& [name, renderer] : State.renderers)
        {
            Py_XDECREF(renderer);
        }
        State.renderers.clear();
        Py_CLEAR(State.error_buffer);
    }
    if (Py_IsInitialized())
    {
        Py_FinalizeEx();
    }
    State.finished.set_value();
}

std::string read_file(std::string const& Path)
{
    std::ifstream file(resolve_path(Path), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace

python_render_queue::python_render_queue() : python_render_queue(limits{}) {}

python_render_queue::python_render_queue(limits Limits) : m_limits(Limits) {}

python_render_queue::~python_render_queue()
{
    exit();
}

void python_render_queue::init()
{
    if (m_state || !Global.python_enabled)
    {
        return;
    }
    m_state = std::make_unique<worker_state>(m_limits);
    auto& state = *m_state;
    auto ready = state.set_up.get_future();
    state.worker = std::thread([&state] { work(state); });
    if (ready.wait_for(m_limits.setup) != std::future_status::ready)
    {
        write_error_log("Python Interpreter: the set-up did not end in time");
        exit();
        return;
    }
    m_initialised = ready.get();
    if (!m_initialised)
    {
        exit();
    }
}

bool python_render_queue::insert(python_render_request const& Request)
{
    if (!m_initialised || !Global.python_enabled)
    {
        return false;
    }
    if (Request.renderer.empty() || !Request.input || !Request.target)
    {
        return false;
    }
    auto& state = *m_state;
    if (state.is_refused(Request.renderer))
    {
        return false;
    }
    if (!inside_data_tree(Request.renderer))
    {
        write_error_log("Python Renderer: \"" + Request.renderer + "\" lies outside the data folders");
        state.refuse(Request.renderer);
        return false;
    }
    {
        std::lock_guard const lock(state.tasks_lock);
        auto const same =
            std::find_if(state.tasks.begin(), state.tasks.end(),
                         [&](queued_render const& Queued) { return Queued.target == Request.target; });
        queued_render task{Request.renderer, Request.input, Request.target};
        if (same != state.tasks.end())
        {
            *same = std::move(task);
        }
        else
        {
            state.tasks.push_back(std::move(task));
        }
    }
    {
        std::lock_guard const lock(state.wake_lock);
        state.idle = false;
    }
    state.wake.notify_all();
    return true;
}

void python_render_queue::update()
{
    if (!m_state)
    {
        return;
    }
    std::vector<std::shared_ptr<python_rt>> uploads;
    {
        std::lock_guard const lock(m_state->uploads_lock);
        uploads.swap(m_state->uploads);
    }
    if (!Global.python_uploadmain)
    {
        return;
    }
    for (auto const& target : uploads)
    {
        int width, height;
        std::vector<std::uint8_t> pixels;
        ITexture* owner;
        {
            std::lock_guard const lock(target->lock);
            owner = target->owner;
            width = target->width;
            height = target->height;
            pixels = target->pixels;
        }
        if (owner != nullptr)
        {
            owner->update_from_memory(width, height, pixels.data());
            // the name the screen windows draw from, which a new size changes
            std::lock_guard const lock(target->lock);
            target->texture_name = owner->native_handle();
        }
    }
}

void python_render_queue::exit()
{
    m_initialised = false;
    if (!m_state)
    {
        return;
    }
    auto& state = *m_state;
    {
        std::lock_guard const lock(state.wake_lock);
        state.stop.store(true);
        state.idle = false;
    }
    state.wake.notify_all();
    // a render running in Python code is interrupted by the watchdog once it overruns; one stuck in native code
    // never returns
    auto finished = state.finished.get_future();
    if (finished.wait_for(m_limits.render + m_limits.stop) != std::future_status::ready)
    {
        write_error_log("Python Interpreter: a screen script did not stop; it is left running");
        state.worker.detach();
        // the worker still reads its state: it stays for the rest of the program
        static_cast<void>(m_state.release());
        return;
    }
    state.worker.join();
    m_state.reset();
}

PyObject* python_render_queue::fetch_renderer(worker_state& State, std::string const& Name)
{
    if (auto const cached = State.renderers.find(Name); cached != State.renderers.end())
    {
        return cached->second;
    }
    std::string const directory = directory_of(Name);
    std::string const class_name = Name.substr(directory.size());
    PyObject* renderer = nullptr;
    if (State.main_module == nullptr)
    {
        write_error_log("Python Renderer: __main__ module is missing");
    }
    else if (load_script(State, class_name, directory))
    {
        PyObject* const renderer_class = PyDict_GetItemString(PyModule_GetDict(State.main_module), class_name.c_str());
        if (renderer_class == nullptr)
        {
            write_error_log("Python Renderer: class \"" + class_name + "\" not defined");
        }
        else if (PyObject* const arguments = Py_BuildValue("(s)", directory.c_str()); arguments == nullptr)
        {
            PyErr_Clear();
            write_error_log("Python Renderer: failed to create initialization arguments");
        }
        else
        {
            renderer = PyObject_CallObject(renderer_class, arguments);
            Py_DECREF(arguments);
            if (renderer != nullptr)
            {
                PyObject* const ignored = PyObject_CallMethod(renderer, "vesko_set_format", "s", "RGBA");
                Py_XDECREF(ignored);
            }
            if (PyErr_Occurred())
            {
                report_error(State);
                Py_CLEAR(renderer);
            }
        }
    }
    State.renderers.emplace(Name, renderer);
    if (renderer == nullptr)
    {
        State.refuse(Name);
    }
    return renderer;
}

bool python_render_queue::load_script(worker_state& State, std::string const& Class, std::string const& Directory)
{
    auto const [found, extension] = find_existing_file({Directory + Class, "python/local/" + Class}, {".py"});
    if (found.empty())
    {
        return false;
    }
    std::string const path = found + extension;
    write_log("Python: loading the script \"" + path + "\"");
    std::string const source = read_file(path);
    PyObject* const code = Py_CompileString(source.c_str(), path.c_str(), Py_file_input);
    if (code != nullptr)
    {
        PyObject* const globals = PyModule_GetDict(State.main_module);
        PyObject* const result = PyEval_EvalCode(code, globals, globals);
        Py_DECREF(code);
        Py_XDECREF(result);
        if (result != nullptr)
        {
            return true;
        }
    }
    report_error(State);
    return false;
}

void python_render_queue::report_error(worker_state& State)
{
    if (!PyErr_Occurred())
    {
        return;
    }
    if (State.error_buffer != nullptr)
    {
        // displayed, never handled: a script's SystemExit does not end the program
        PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
        PyErr_Fetch(&type, &value, &traceback);
        PyErr_NormalizeException(&type, &value, &traceback);
        if (traceback != nullptr && value != nullptr)
        {
            PyException_SetTraceback(value, traceback);
        }
        PyErr_Display(type, value, traceback);
        Py_XDECREF(type);
        Py_XDECREF(value);
        Py_XDECREF(traceback);
        if (PyObject* const text = PyObject_CallMethod(State.error_buffer, "getvalue", nullptr))
        {
            if (char const* const utf8 = PyUnicode_AsUTF8(text))
            {
                write_error_log(utf8);
            }
            Py_DECREF(text);
        }
        PyObject* const emptied = PyObject_CallMethod(State.error_buffer, "truncate", "i", 0);
        Py_XDECREF(emptied);
        PyObject* const rewound = PyObject_CallMethod(State.error_buffer, "seek", "i", 0);
        Py_XDECREF(rewound);
        PyErr_Clear();
        return;
    }
    PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    auto const text_of = [](PyObject* Object) -> std::string
    {
        if (Object == nullptr)
        {
            return {};
        }
        PyObject* const text = PyObject_Str(Object);
        std::string result = text != nullptr && PyUnicode_AsUTF8(text) != nullptr ? PyUnicode_AsUTF8(text) : "";
        Py_XDECREF(text);
        PyErr_Clear();
        return result;
    };
    if (type == nullptr)
    {
        write_error_log("Python Interpreter: don't know how to handle null exception");
    }
    else
    {
        write_error_log(text_of(type));
        write_error_log(text_of(value));
        if (traceback == nullptr)
        {
            write_error_log("Python Interpreter: failed to retrieve the stack traceback");
        }
        else
        {
            write_error_log(text_of(traceback));
        }
    }
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
}

#if defined(__SANITIZE_ADDRESS__)
// The interpreter keeps a few of its allocations past its finalisation, which a sanitised build would report as
// leaks at the program's end.
extern "C" char const* __lsan_default_suppressions()
{
    return "leak:libpython3.11\n";
}
#endif
