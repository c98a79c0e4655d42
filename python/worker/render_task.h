#pragma once

// One run of a screen script. The worker of the render-task queue runs it while it holds the interpreter:
//   1. the input values become a dictionary (numbers, integers, flags, texts, point lists, in that order; a later
//      entry of a name replaces an earlier one) and the task lets go of the values;
//   2. `render` is called with it;
//   3. when it returned a picture, `get_width` and `get_height` give its size, and the picture is copied into the
//      target (RGBA, 4 bytes a pixel, rows one after another) when it has exactly that many bytes;
//   4. `getCommands` names user commands, kept in `commands` for the simulator to post, each as a press for the
//      driven vehicle.
// A Python error raised by any of these calls is reported through the task's reporter as soon as the call returns,
// so that the next call starts clean; the target then keeps its last picture.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "application/dictionary_source.h"
#include "application/script_screens.h"

struct _object; // the interpreter's object

struct render_task
{
    _object* renderer; // the script renderer object, owned by the queue's cache
    std::shared_ptr<dictionary_source> input;
    std::shared_ptr<python_rt> target;
    std::vector<std::string> commands; // what `getCommands` named, in its order

    // Interpreter held. `Report` is called with a Python error pending, and clears it.
    void run(std::function<void()> const& Report);
};

// The largest side of a picture a script may return, pixels.
inline constexpr int largest_picture_side = 8192;


