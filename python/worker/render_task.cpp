/*
 * Carries one request into Python and back: values become objects, the renderer's methods are
 * called, and their results become a pixel buffer and a list of names. The helpers that build
 * objects return null and leave the Python error pending, for the reporter given to the task.
 * Those that read a script's results clear the error instead, and a line of text takes its place.
 * All of this needs the interpreter held, while the target's lock is taken only for the copy of a
 * finished picture.
 */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "python/worker/render_task.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <cstdio>

#include "python/worker/script_lines.h"

namespace
{

constexpr int gl_rgba = 0x1908;
constexpr int gl_srgb8_alpha8 = 0x8C43;

// A new reference, released when it goes.
class owned
{
public:
    // Takes over the caller's reference without adding one, so a borrowed reference must not be
    // put in here. Null is allowed and tests false.
    explicit owned(PyObject* Object = nullptr) : m_object(Object) {}
    ~owned() { Py_XDECREF(m_object); }
    owned(owned const&) = delete;
    owned& operator=(owned const&) = delete;

    PyObject* get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    PyObject* m_object;
};

// Sets the item, dropping the new reference of the value; false (with the error pending) when either failed.
bool set_item(PyObject* Dictionary, std::string const& Name, PyObject* Value)
{
    // The dictionary takes a reference of its own, so the one passed in is dropped whether or not
    // the insertion worked.
    owned const value(Value);
    return value && PyDict_SetItemString(Dictionary, Name.c_str(), value.get()) == 0;
}

// A new list of (x, y) tuples in the order of the points, or null with the error pending. An empty
// vector gives an empty list. Each point is also logged.
PyObject* point_list(std::vector<glm::vec2> const& Points)
{
    PyObject* const list = PyList_New(static_cast<Py_ssize_t>(Points.size()));
    if (list == nullptr)
    {
        return nullptr;
    }
    for (std::size_t i = 0; i < Points.size(); ++i)
    {
        // Large enough for any finite pair: the longest float prints as 47 characters with its
        // sign and six decimals, so two of them with the 16 of the text and the final zero need
        // 111.
        char line[128];
        std::snprintf(line, sizeof(line), "passing vec2(%f, %f)", Points[i].x, Points[i].y);
        script_lines::log(line);
        PyObject* const point = Py_BuildValue("(dd)", static_cast<double>(Points[i].x), static_cast<double>(Points[i].y));
        if (point == nullptr)
        {
            Py_DECREF(list);
            return nullptr;
        }
        // The list takes over the tuple's reference, so the tuple is not released here. The macro
        // frees no earlier item, which suits a new list with empty slots.
        PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i), point);
    }
    return list;
}

// The input values as a dictionary; null with the error pending when one could not be made.
PyObject* make_dictionary(dictionary_source const& Input)
{
    PyObject* const dictionary = PyDict_New();
    if (dictionary == nullptr)
    {
        return nullptr;
    }
    // After the first failure the && skips the making of the remaining values, so no further
    // Python call runs while that error is pending.
    bool made = true;
    for (auto const& [name, value] : Input.floats)
    {
        made = made && set_item(dictionary, name, PyFloat_FromDouble(value));
    }
    for (auto const& [name, value] : Input.integers)
    {
        made = made && set_item(dictionary, name, PyLong_FromLong(value));
    }
    for (auto const& [name, value] : Input.bools)
    {
        made = made && set_item(dictionary, name, PyBool_FromLong(value ? 1 : 0));
    }
    for (auto const& [name, value] : Input.strings)
    {
        // the request's bytes as they stand, whatever their encoding
        made = made && set_item(dictionary, name,
                                PyUnicode_DecodeUTF8(value.data(), static_cast<Py_ssize_t>(value.size()), "replace"));
    }
    for (auto const& [name, points] : Input.vec2_lists)
    {
        made = made && set_item(dictionary, name, point_list(points));
    }
    if (!made)
    {
        Py_DECREF(dictionary);
        return nullptr;
    }
    return dictionary;
}

// A side of the picture: an integer from 1 to the largest side.
std::optional<int> picture_side(PyObject* Side)
{
    if (Side == nullptr || !PyLong_Check(Side))
    {
        return std::nullopt;
    }
    long const value = PyLong_AsLong(Side);
    // -1 is also what an integer too large for a long gives, with an error pending. A real -1 has
    // no error and falls to the range check below.
    if (value == -1 && PyErr_Occurred())
    {
        PyErr_Clear();
        return std::nullopt;
    }
    if (value < 1 || value > largest_picture_side)
    {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

// The command names, or nothing (with its line written) when the result is not a sequence of texts.
std::optional<std::vector<std::string>> command_names(PyObject* Result)
{
    // None is no sequence, so a script without commands has to return an empty list or tuple to
    // avoid this line.
    if (!PySequence_Check(Result))
    {
        script_lines::error("Python: Failed to convert PyObject -> vector<string>");
        return std::nullopt;
    }
    Py_ssize_t const count = PySequence_Size(Result);
    if (count < 0)
    {
        PyErr_Clear();
        script_lines::error("Python: Failed to convert PyObject -> vector<string>");
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (Py_ssize_t i = 0; i < count; ++i)
    {
        owned const item(PySequence_GetItem(Result, i));
        if (!item)
        {
            PyErr_Clear();
            script_lines::error("Python: Failed to get item from sequence.");
            return std::nullopt;
        }
        Py_ssize_t size = 0;
        // The text belongs to the item, which is released at the end of the round, so it is copied
        // into the names. One item that is no text discards the names gathered before it.
        char const* const text = PyUnicode_Check(item.get()) ? PyUnicode_AsUTF8AndSize(item.get(), &size) : nullptr;
        if (text == nullptr)
        {
            PyErr_Clear();
            script_lines::error("Python: Failed to convert item to string.");
            return std::nullopt;
        }
        names.emplace_back(text, static_cast<std::size_t>(size));
    }
    return names;
}

// Copies the picture into the target when it is bytes-like with exactly the size's bytes.
void fill_target(python_rt& Target, PyObject* Picture, PyObject* Width, PyObject* Height)
{
    auto const width = picture_side(Width);
    auto const height = picture_side(Height);
    if (!width || !height)
    {
        script_lines::error("Python: the screen's size is not two whole numbers from 1 to " +
                        std::to_string(largest_picture_side));
        return;
    }
    Py_buffer view;
    // A simple buffer is one contiguous run of bytes, which the single memcpy below relies on.
    // From here each way out has to release the view.
    if (!PyObject_CheckBuffer(Picture) || PyObject_GetBuffer(Picture, &view, PyBUF_SIMPLE) != 0)
    {
        PyErr_Clear();
        script_lines::error("Python: the screen's picture is not a bytes-like object");
        return;
    }
    // For example, 1024 by 768 needs 3145728 bytes; a picture with 3 bytes a pixel has 2359296 and
    // is refused.
    std::size_t const expected = static_cast<std::size_t>(*width) * static_cast<std::size_t>(*height) * 4;
    if (view.len < 0 || static_cast<std::size_t>(view.len) != expected)
    {
        script_lines::error("Python: the screen's picture has " + std::to_string(view.len) + " bytes in place of " +
                        std::to_string(expected));
        PyBuffer_Release(&view);
        return;
    }
    {
        // Pixels, size, formats and time change under one lock, so a reader that takes it sees
        // values of the same picture.
        std::lock_guard const lock(Target.lock);
        Target.pixels.resize(expected);
        std::memcpy(Target.pixels.data(), view.buf, expected);
        Target.width = *width;
        Target.height = *height;
        Target.format = gl_rgba;
        Target.internal_format = gl_srgb8_alpha8;
        Target.filled = std::chrono::steady_clock::now();
    }
    PyBuffer_Release(&view);
}

} // namespace

void render_task::run(std::function<void()> const& Report)
{
    // Hands the result through unchanged, so that it can wrap a call directly. The error has to be
    // reported before the next call into Python, which must not start with one pending.
    auto const reported = [&](PyObject* Result)
    {
        if (Result == nullptr && PyErr_Occurred())
        {
            Report();
        }
        return Result;
    };
    owned const values(input ? reported(make_dictionary(*input)) : nullptr);
    // The dictionary holds its own copies by now, so the values need not stay in memory while the
    // script draws.
    input.reset();
    if (values)
    {
        owned const picture(reported(PyObject_CallMethod(renderer, "render", "O", values.get())));
        // None means that the script has no new picture: its size is not asked for and the target
        // stays as it is.
        if (picture && picture.get() != Py_None)
        {
            owned const width(reported(PyObject_CallMethod(renderer, "get_width", nullptr)));
            owned const height(width ? reported(PyObject_CallMethod(renderer, "get_height", nullptr)) : nullptr);
            if (width && height && target)
            {
                fill_target(*target, picture.get(), width.get(), height.get());
            }
        }
    }
    // Asked for even when the dictionary or the picture failed, so a drawing error does not hold
    // back the commands.
    owned const commands(reported(PyObject_CallMethod(renderer, "getCommands", nullptr)));
    if (commands)
    {
        if (auto names = command_names(commands.get()))
        {
            // The local object hides the member of the same name, hence this->. When the
            // conversion fails, the member keeps what it had.
            this->commands = std::move(*names);
        }
    }
}
