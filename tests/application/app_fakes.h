/*
 * Replaces the application's collaborators with classes that append a short text to a journal
 * reached through calls() and do no real work. Tests register factories or install a backend that
 * hand these objects to the application, drive it, and then compare the journal's entries with the
 * expected list. Destructors of some fakes write entries too, so the list shows when objects are
 * released as well as when they are called. The journal lives as long as the process, so a test
 * clears it before the part it measures. Public fields and constructor arguments choose the
 * answers the fakes give, such as a failing init.
 */
#pragma once

#include <stdexcept>

// Recording stand-ins for the parts the application drives: modes, the user-interface library, the renderer, the
// network manager and the script screen tasks. Every call lands in one shared journal, so tests can check order.

#include "application/application.h"
#include "application/application_mode.h"
#include "application/network_link.h"
#include "application/script_screens.h"
#include "application/ui_layer.h"
#include "core/globals.h"
#include "gfx/null_renderer.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

struct journal
{
    std::vector<std::string> entries;
    void add(std::string entry) { entries.push_back(std::move(entry)); }
    void clear() { entries.clear(); }
};

// An inline function's local static is one object for the whole program, made at the first call,
// so the fakes and the tests in different source files share it.
inline journal& calls()
{
    static journal shared;
    return shared;
}

class recording_mode : public application_mode
{
public:
    recording_mode(std::string name, bool init_result = true, bool processes = false)
        : m_name(std::move(name)), m_initresult(init_result), m_processes(processes)
    {
    }
    ~recording_mode() override { calls().add(m_name + ".destroy"); }

    bool init() override
    {
        calls().add(m_name + ".init");
        return m_initresult;
    }
    bool update() override
    {
        calls().add(m_name + ".update");
        return true;
    }
    void enter() override { calls().add(m_name + ".enter"); }
    void exit() override { calls().add(m_name + ".exit"); }
    void on_key(int key, int, int action, int) override
    {
        // Key and action are kept; scancode and modifiers leave no trace in the entry.
        calls().add(m_name + ".key " + std::to_string(key) + " " + std::to_string(action));
    }
    void on_cursor_pos(double x, double y) override
    {
        // std::to_string writes a double with six decimals, so 10.0 is recorded as 10.000000.
        calls().add(m_name + ".cursor " + std::to_string(x) + " " + std::to_string(y));
    }
    void on_mouse_button(int button, int, int) override { calls().add(m_name + ".button " + std::to_string(button)); }
    void on_scroll(double, double yoffset) override { calls().add(m_name + ".scroll " + std::to_string(yoffset)); }
    void on_event_poll() override { calls().add(m_name + ".poll"); }
    bool processes_commands() const override { return m_processes; }

    void give_ui(std::shared_ptr<ui_layer> ui) { m_userinterface = std::move(ui); }

private:
    std::string m_name;
    bool m_initresult;
    bool m_processes;
};

// Wants the keys in `taken_key`, the mouse buttons in `taken_button` and upward scrolls; records the layers it draws.
class recording_ui_backend : public ui_backend_standin
{
public:
    int taken_key = -1;
    int taken_button = -1;

    bool init(GLFWwindow*) override
    {
        calls().add("ui_layer.init");
        return true;
    }
    void shutdown() override { calls().add("ui_layer.shutdown"); }
    bool key_callback(int key, int, int, int) override { return key == taken_key; }
    bool mouse_button_callback(int button, int, int) override { return button == taken_button; }
    // A zero offset is not taken, nor is a downward one.
    bool scroll_callback(double, double yoffset) override { return yoffset > 0.0; }
    bool char_callback(unsigned int codepoint) override
    {
        calls().add("ui_layer.char " + std::to_string(codepoint));
        return false;
    }
    void set_cursor_mode(int mode) override { calls().add("ui_layer.cursor_mode " + std::to_string(mode)); }
    void render_layer(ui_layer& layer) override
    {
        // Fractions become whole percents, so progress 0.25 with subtask progress 0.5 gives
        // ui.render 25 50 and float noise stays out of string comparisons.
        calls().add("ui.render " + std::to_string(std::lround(layer.progress * 100.f)) + " " +
                    std::to_string(std::lround(layer.subtask_progress * 100.f)));
    }
};

class recording_renderer : public null_renderer
{
public:
    bool init_result = true;
    bool init_throws = false;
    int viewports_accepted = 1000;

    bool init(GLFWwindow*) override
    {
        calls().add("renderer.init");
        // The entry is already written when this throws, so the journal shows the attempt.
        if (init_throws)
        {
            throw std::runtime_error("bad file: config.vesko");
        }
        return init_result;
    }
    bool add_viewport(extraviewport_config const& config) override
    {
        calls().add("renderer.viewport " + config.monitor);
        // The comparison uses the count before it drops: with 1, the first call is accepted and
        // leaves 0, the second is refused.
        return viewports_accepted-- > 0;
    }
    void shutdown() override { calls().add("renderer.shutdown"); }
};

class recording_network : public network::standin_manager
{
public:
    ~recording_network() override { calls().add("network.destroy"); }
    void create_server(std::string const& backend, std::string const& address) override
    {
        calls().add("network.server " + backend + " " + address);
    }
    void create_client(std::string const& backend, std::string const& address) override
    {
        calls().add("network.client " + backend + " " + address);
    }
};

class recording_script_screens : public script_screens_standin
{
public:
    void init() override { calls().add("python.init"); }
    void exit() override { calls().add("python.exit"); }
};
