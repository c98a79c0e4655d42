#pragma once

// The embedded interpreter of the screen worker and its script renderers.
//
// A renderer name "<folder>/<class>" is served by the class of that name, from "<folder>/<class>.py" in the data tree
// or else from "python/local/<class>.py", made with the folder as its argument. A missing script, a script that
// fails or a missing class is cached as none. One thread only: the worker's.

#include <string>
#include <unordered_map>
#include <vector>

#include "python/link/screen_link.h"

struct _object;

class script_host
{
public:
    script_host() = default;
    ~script_host();
    script_host(script_host const&) = delete;
    script_host& operator=(script_host const&) = delete;

    // Starts the interpreter, isolated from the environment (no PYTHON variables, no user site folder, no signal
    // handlers; "python64" as its home when that folder exists). False when it did not start.
    bool start();
    // The folders the interpreter reads its own modules from.
    std::vector<std::string> module_folders() const;
    // Runs the base script "abstractscreenrenderer"; false when it does not load.
    bool load_base();
    // One render of the named renderer with the values; the renderer is made on first use.
    screen_link::answer render(screen_link::render const& Request);

    // The renderer object of the name, made on first use; null for none.
    _object* fetch_renderer(std::string const& Name);
    // Runs "<Directory><Class>.py" or else "python/local/<Class>.py" in __main__.
    bool load_script(std::string const& Class, std::string const& Directory);
    // The pending Python error to the error lines, cleared.
    void report_error();

private:
    _object* m_main_module{nullptr}; // borrowed from the interpreter
    _object* m_error_buffer{nullptr};
    std::unordered_map<std::string, _object*> m_renderers; // null: none could be made
};
