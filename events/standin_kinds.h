#pragma once

// The event kinds whose own part is not built yet. Each reads the common frame, skips its own part of the text (the
// trailer skips what it does not know up to "endevent"), binds nothing, does nothing when launched and writes no
// part of its own. A kind that is built leaves this file for a file of its own, with its registration.

#include <string>
#include <string_view>

#include "core/parser.h"
#include "events/basic_event.h"

template <typename Base>
class standin_kind : public Base
{
public:
    void init() override {}

protected:
    std::string deserialize_type(cParser& Input, scene::scratch_data&) override
    {
        return Input.readString(true, event_delimiters);
    }
    void run_type() override {}
    void export_type(std::ostream&) const override {}
};

// Switches switch tracks.
class switch_event final : public standin_kind<basic_event>
{
public:
    std::string_view type_name() const override { return "switch"; }
};

// Sets the speed limit of tracks.
class track_event final : public standin_kind<basic_event>
{
public:
    std::string_view type_name() const override { return "trackvel"; }
};

// Sets the voltage of power sources.
class voltage_event final : public standin_kind<basic_event>
{
public:
    std::string_view type_name() const override { return "voltage"; }
};

// Sets the friction factor of every track.
class friction_event final : public standin_kind<basic_event>
{
public:
    std::string_view type_name() const override { return "friction"; }
};
