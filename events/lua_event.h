#pragma once

// The event whose action is a Lua function. Only scripts make it (scriptapi_event_create); it has no targets and no
// part of its own in the scenery text. Made with no delay and no random delay, it runs at the moment it is queued.

#include <cstdint>
#include <string_view>

#include "events/basic_event.h"

class lua_event final : public basic_event
{
public:
    // What a script hands over as the action: a C-callable function made by the script host, given the event and
    // the activating vehicle (or null).
    using handler_type = void (*)(basic_event* Event, TDynamicObject* Activator);

    // The handler belongs to the script state of the generation given, and is called only while that state lives.
    lua_event(std::string Name, double Delay, double Random_delay, handler_type Handler, std::uint64_t Generation);

    void init() override {}
    bool is_instant() const override { return delay() == 0.0 && random_delay() == 0.0; }
    std::string_view type_name() const override { return "lua"; }

protected:
    std::string deserialize_type(cParser& Input, scene::scratch_data& Scratchpad) override;
    void run_type() override;
    void export_type(std::ostream&) const override {}

private:
    handler_type m_handler{nullptr};
    std::uint64_t m_generation{0};
};
