/*
 * Runs the screen scripts in an embedded Python interpreter, all of them in the one namespace of
 * __main__. The start comes first, because loading a script needs the module it looks up; the base
 * script follows, and its definitions stay there for the scripts loaded later. A render request
 * takes its renderer object from a cache, which loads and constructs it on first use, then runs
 * one task with a target of its own and moves the results into the answer. Errors raised by
 * scripts end up as lines of text, with none left pending for the next call.
 */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "python/worker/script_host.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "python/worker/render_task.h"
#include "python/worker/script_lines.h"

namespace
{

// Brings up Python apart from the user's setup: environment variables and the user's site folder
// do not affect which modules it finds, and the process keeps its own signal handling.
bool start_interpreter()
{
    PyConfig config;
    PyConfig_InitIsolatedConfig(&config);
    config.install_signal_handlers = 0;
    config.user_site_directory = 0;
    config.use_environment = 0;
    std::error_code error;
    bool ok = true;
    // The path is relative, so the working folder has to be the data folder already; main changes
    // to it before the start. Without such a folder Python works out its home by itself.
    if (std::filesystem::is_directory("python64", error))
    {
        ok = !PyStatus_Exception(PyConfig_SetBytesString(&config, &config.home, "python64"));
    }
    ok = ok && !PyStatus_Exception(Py_InitializeFromConfig(&config));
    // The configuration owns memory of its own and is cleared after success and failure alike.
    PyConfig_Clear(&config);
    if (!ok)
    {
        script_lines::error("Python Interpreter: failed to start");
    }
    return ok;
}

// The whole file; nothing when it cannot be read.
std::optional<std::string> read_file(std::string const& Path)
{
    std::ifstream file(Path, std::ios::binary);
    if (!file)
    {
        return std::nullopt;
    }
    std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad())
    {
        return std::nullopt;
    }
    return text;
}

// The folder part of a renderer name, up to and with its last '/'; empty when it has none.
std::string directory_of(std::string const& Name)
{
    auto const slash = Name.find_last_of('/');
    return slash == std::string::npos ? std::string() : Name.substr(0, slash + 1);
}

// The first of the files that exists, with the extension.
std::string existing_script(std::string const& Directory, std::string const& Class)
{
    // The renderer's own folder wins over python/local. A path that cannot be examined counts as
    // missing, because the error code overload does not throw.
    for (auto const& candidate : {Directory + Class + ".py", "python/local/" + Class + ".py"})
    {
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error))
        {
            return candidate;
        }
    }
    return {};
}

} // namespace

script_host::~script_host()
{
    // Without a running interpreter there is nothing to release, and the calls below would not be
    // allowed.
    if (!Py_IsInitialized())
    {
        return;
    }
    for (auto& [name, renderer] : m_renderers)
    {
        // The cache also holds null for renderers that failed. The references have to go before
        // the interpreter is finalized, as its objects cannot be used afterwards.
        Py_XDECREF(renderer);
    }
    m_renderers.clear();
    Py_CLEAR(m_error_buffer);
    Py_FinalizeEx();
}

bool script_host::start()
{
    if (!start_interpreter())
    {
        return false;
    }
    // A borrowed reference: the interpreter keeps the module, so the destructor does not release
    // it.
    m_main_module = PyImport_AddModule("__main__");
    if (m_main_module == nullptr)
    {
        PyErr_Clear();
        script_lines::error("Python Interpreter: __main__ module is missing");
        return false;
    }
    // Python's stderr becomes a text buffer in memory, from which report_error reads the formatted
    // tracebacks. A failure here does not stop the start: the buffer is then null and report_error
    // puts its lines together itself.
    if (PyObject* const io = PyImport_ImportModule("io"))
    {
        m_error_buffer = PyObject_CallMethod(io, "StringIO", nullptr);
        Py_DECREF(io);
        if (m_error_buffer != nullptr && PySys_SetObject("stderr", m_error_buffer) != 0)
        {
            Py_CLEAR(m_error_buffer);
        }
    }
    PyErr_Clear();
    return true;
}

// The folders on Python's search path at the time of the call, so it has to follow the start. main
// adds them to what the confined process may read; entries that are no text or are empty are left
// out.
std::vector<std::string> script_host::module_folders() const
{
    std::vector<std::string> folders;
    PyObject* const path = PySys_GetObject("path"); // borrowed
    if (path == nullptr || !PyList_Check(path))
    {
        return folders;
    }
    for (Py_ssize_t i = 0; i < PyList_Size(path); ++i)
    {
        PyObject* const entry = PyList_GetItem(path, i);
        if (char const* const text = entry != nullptr && PyUnicode_Check(entry) ? PyUnicode_AsUTF8(entry) : nullptr)
        {
            if (*text != '\0')
            {
                folders.emplace_back(text);
            }
        }
        // A text that cannot be encoded as UTF-8 leaves an error pending, which must not reach the
        // next round.
        PyErr_Clear();
    }
    return folders;
}

bool script_host::load_base()
{
    if (!load_script("abstractscreenrenderer", ""))
    {
        script_lines::error("Python Interpreter: the script \"abstractscreenrenderer\" did not load");
        return false;
    }
    script_lines::log("Python Interpreter: setup complete");
    return true;
}

screen_link::answer script_host::render(screen_link::render const& Request)
{
    screen_link::answer answer;
    PyObject* const renderer = fetch_renderer(Request.renderer);
    // Tells a renderer that could not be made from one that ran but returned no picture; the
    // latter leaves the answer's size and pixels untouched.
    answer.made = renderer != nullptr;
    if (renderer == nullptr)
    {
        return answer;
    }
    // A new target for each request, so a picture from an earlier one cannot be sent again when
    // this run brings none.
    auto target = std::make_shared<python_rt>();
    render_task task{renderer, std::make_shared<dictionary_source>(Request.values), target};
    task.run([this] { report_error(); });
    report_error();
    answer.commands = std::move(task.commands);
    if (target->width > 0 && !target->pixels.empty())
    {
        answer.width = static_cast<std::uint32_t>(target->width);
        answer.height = static_cast<std::uint32_t>(target->height);
        answer.pixels = std::move(target->pixels);
    }
    return answer;
}

// The cache owns the returned object, so callers must not release it. A failure is cached as null
// too: its script is not loaded again at each request, and a corrected file takes effect only in a
// new host.
_object* script_host::fetch_renderer(std::string const& Name)
{
    if (auto const cached = m_renderers.find(Name); cached != m_renderers.end())
    {
        return cached->second;
    }
    // For example, "cabs/demo/clock" gives the folder "cabs/demo/" and the class "clock", looked
    // for in "cabs/demo/clock.py" and then "python/local/clock.py".
    std::string const directory = directory_of(Name);
    std::string const class_name = Name.substr(directory.size());
    PyObject* renderer = nullptr;
    if (m_main_module == nullptr)
    {
        script_lines::error("Python Renderer: __main__ module is missing");
    }
    else if (load_script(class_name, directory))
    {
        // Both the dictionary and the class are borrowed references, so neither is released here.
        PyObject* const renderer_class = PyDict_GetItemString(PyModule_GetDict(m_main_module), class_name.c_str());
        if (renderer_class == nullptr)
        {
            script_lines::error("Python Renderer: class \"" + class_name + "\" not defined");
        }
        else if (PyObject* const arguments = Py_BuildValue("(s)", directory.c_str()); arguments == nullptr)
        {
            PyErr_Clear();
            script_lines::error("Python Renderer: failed to create initialization arguments");
        }
        else
        {
            renderer = PyObject_CallObject(renderer_class, arguments);
            Py_DECREF(arguments);
            if (renderer != nullptr)
            {
                // Names the layout that the task's copy expects, 4 bytes a pixel, before the first
                // render. A renderer without this method raises an error and is given up below.
                PyObject* const ignored = PyObject_CallMethod(renderer, "vesko_set_format", "s", "RGBA");
                Py_XDECREF(ignored);
            }
            // Catches an error from the constructor as well as from the call above; the half-made
            // object is dropped and null goes into the cache.
            if (PyErr_Occurred())
            {
                report_error();
                Py_CLEAR(renderer);
            }
        }
    }
    m_renderers.emplace(Name, renderer);
    return renderer;
}

// Compiles the file and runs it in __main__; true only when it ran to its end. Names it defines at
// the top level stay there, and replace equal names of scripts loaded before.
bool script_host::load_script(std::string const& Class, std::string const& Directory)
{
    std::string const path = existing_script(Directory, Class);
    if (path.empty())
    {
        return false;
    }
    script_lines::log("Python: loading the script \"" + path + "\"");
    auto const source = read_file(path);
    if (!source)
    {
        script_lines::error("Python: the script \"" + path + "\" cannot be read: " + std::strerror(errno));
        return false;
    }
    PyObject* const code = Py_CompileString(source->c_str(), path.c_str(), Py_file_input);
    if (code != nullptr)
    {
        PyObject* const globals = PyModule_GetDict(m_main_module);
        // The same dictionary serves as globals and locals, as for a module, so functions in the
        // script can find its top-level names.
        PyObject* const result = PyEval_EvalCode(code, globals, globals);
        Py_DECREF(code);
        Py_XDECREF(result);
        if (result != nullptr)
        {
            return true;
        }
    }
    report_error();
    return false;
}

// Turns the pending exception into lines of text and clears it; does nothing when none is pending,
// so it may be called after any step.
void script_host::report_error()
{
    if (!PyErr_Occurred())
    {
        return;
    }
    if (m_error_buffer != nullptr)
    {
        // displayed, never handled: a script's SystemExit does not end the program
        PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
        // Fetching clears the error and hands over three references, which are released below.
        PyErr_Fetch(&type, &value, &traceback);
        PyErr_NormalizeException(&type, &value, &traceback);
        if (traceback != nullptr && value != nullptr)
        {
            // The display takes the traceback from the exception object, and fetching had
            // separated the two.
            PyException_SetTraceback(value, traceback);
        }
        PyErr_Display(type, value, traceback);
        Py_XDECREF(type);
        Py_XDECREF(value);
        Py_XDECREF(traceback);
        // Takes all the buffer holds, so text that scripts wrote to stderr since the last report
        // comes along with the traceback.
        if (PyObject* const text = PyObject_CallMethod(m_error_buffer, "getvalue", nullptr))
        {
            if (char const* const utf8 = PyUnicode_AsUTF8(text))
            {
                script_lines::error(utf8);
            }
            Py_DECREF(text);
        }
        // Truncating does not move the write position. Without the seek, a report after one of 200
        // characters would begin with 200 null characters.
        PyObject* const emptied = PyObject_CallMethod(m_error_buffer, "truncate", "i", 0);
        Py_XDECREF(emptied);
        PyObject* const rewound = PyObject_CallMethod(m_error_buffer, "seek", "i", 0);
        Py_XDECREF(rewound);
        PyErr_Clear();
        return;
    }
    PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    // The object's str() text, or an empty one when that fails; an error raised on the way is
    // cleared, so the next part can still be converted.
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
        script_lines::error("Python Interpreter: don't know how to handle null exception");
    }
    else
    {
        script_lines::error(text_of(type));
        script_lines::error(text_of(value));
        if (traceback == nullptr)
        {
            script_lines::error("Python Interpreter: failed to retrieve the stack traceback");
        }
        else
        {
            script_lines::error(text_of(traceback));
        }
    }
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
}

