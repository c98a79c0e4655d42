#pragma once

// The queue of render tasks run by the scripts that draw cab screens, as the application owns it.
//
// The script renderers are built above the application shell and install their queue with
// `set_script_screen_factory`. Until they do, `script_screens_standin` is made: scripting is off, so every request is
// refused and there is never a finished picture to upload.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "application/dictionary_source.h"

#include <glm/vec2.hpp>

struct ITexture;

// The picture a script draws for a texture, shared by the texture's owner and the queue: the worker fills it under
// the lock, the main thread uploads it into the owner texture.
class python_rt
{
public:
    explicit python_rt(ITexture* Owner = nullptr) : owner(Owner) {}

    std::mutex lock;
    ITexture* owner;           // the texture that shows the picture; not owned
    int internal_format{0};    // of the picture as the graphics library takes it
    int format{0};
    int width{0};
    int height{0};
    std::vector<std::uint8_t> pixels;
    std::chrono::steady_clock::time_point filled{}; // the last fill
    // the owner's graphics-library name after the main thread's last upload (an upload of a new size makes a new
    // one); 0 before the first
    unsigned int texture_name{0};
};

// What a "make:" texture asks a script to draw.
struct python_render_request
{
    std::string renderer; // the script renderer's name
    std::shared_ptr<dictionary_source> input;
    std::shared_ptr<python_rt> target;
};

class script_screen_tasks
{
public:
    virtual ~script_screen_tasks() = default;

    // Starts the interpreter and the workers.
    virtual void init() = 0;
    // Queues a render task (replacing a queued one for the same target) and wakes a worker; false when scripting is
    // off or the request is incomplete.
    virtual bool insert(python_render_request const& request) = 0;
    // On the main thread: uploads the finished pictures.
    virtual void update() = 0;
    // Stops and joins the workers, drops queued tasks, finalises the interpreter; also when init never ran.
    virtual void exit() = 0;
};

using script_screen_factory = std::function<std::unique_ptr<script_screen_tasks>()>;

// Installs the maker of the task queue; an empty one restores the stand-in.
void set_script_screen_factory(script_screen_factory factory);
std::unique_ptr<script_screen_tasks> make_script_screen_tasks();

class script_screens_standin : public script_screen_tasks
{
public:
    void init() override {}
    bool insert(python_render_request const&) override { return false; }
    void update() override {}
    void exit() override {}
};

// What the cab's screens need of the screen renderers besides the queue: the window that shows a screen's picture
// on its own, opened when the "python.displaywindows" setting is on. The screen renderers install it; until then a
// screen has no window.
struct script_screen_hooks
{
    // The windows showing the render target that the settings give the screen's name, whose left clicks add to
    // the touch list; the screen keeps them open while it holds the result.
    std::shared_ptr<void> (*open_window)(std::shared_ptr<python_rt> const& Target,
                                         std::shared_ptr<std::vector<glm::vec2>> const& Touches,
                                         std::string const& Name) = nullptr;

    static script_screen_hooks& installed();
};
