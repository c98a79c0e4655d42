#pragma once

// The queue of render tasks run by the scripts that draw cab screens, as the application owns it.
//
// The script renderers are built above the application shell and install their queue with
// `set_script_screen_factory`. Until they do, `script_screens_standin` is made: scripting is off, so every request is
// refused and there is never a finished picture to upload.

#include <functional>
#include <memory>
#include <string>

#include "application/dictionary_source.h"

class python_rt; // the render target shared by a texture and the queue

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
