#pragma once

// The events that change the track and power network or a global physical setting: switch switches, crossings,
// turntables or plain tracks ("switch"), set the speed limit of tracks ("trackvel"), set the nominal voltage of power
// sources ("voltage") and set the friction of every vehicle's track ("friction"). Their parts of the text:
//
//     event <name> switch <delay> <tracks> <state> [<blade speed> [<delay of the move>]] ... endevent
//     event <name> trackvel <delay> <tracks> <km/h> ... endevent
//     event <name> voltage <delay> <power sources> <volts> ... endevent
//     event <name> friction <delay> none <factor> ... endevent
//
// Binding marks the tracks of the switch and speed events in their flags word, which makes the AI drivers' route
// scan give them entries of their own.

#include <iosfwd>
#include <string>
#include <string_view>

#include "events/basic_event.h"

// Sets its tracks to its state: a switch's branch, a crossing's route, a turntable detached or joined, a plain track
// closed or open. A blade speed or a delay of -1 keeps the track's own.
class switch_event final : public basic_event
{
public:
    std::string_view type_name() const override { return "switch"; }
    void init() override;

    int state() const { return m_state; }
    float blade_speed() const { return m_blade_speed; }
    float move_delay() const { return m_move_delay; }

protected:
    std::string deserialize_type(cParser& Input, scene::scratch_data& Scratchpad) override;
    void run_type() override;
    void export_type(std::ostream& Output) const override;

private:
    int m_state{0};
    float m_blade_speed{-1.f};
    float m_move_delay{-1.f};
};

// The kinds whose part of the text is one number.
class single_value_event : public basic_event
{
protected:
    explicit single_value_event(float Value) : m_value(Value) {}
    std::string deserialize_type(cParser& Input, scene::scratch_data& Scratchpad) override;
    void export_type(std::ostream& Output) const override;

    float m_value;
};

// Sets the speed limit of its tracks, km/h.
class track_event final : public single_value_event
{
public:
    track_event() : single_value_event(0.f) {}
    std::string_view type_name() const override { return "trackvel"; }
    void init() override;

protected:
    void run_type() override;
};

// Sets the nominal voltage of its power sources.
class voltage_event final : public single_value_event
{
public:
    voltage_event() : single_value_event(-1.f) {}
    std::string_view type_name() const override { return "voltage"; }
    void init() override;

protected:
    void run_type() override;
};

// Sets the friction factor of every vehicle's track; it has no targets.
class friction_event final : public single_value_event
{
public:
    friction_event() : single_value_event(-1.f) {}
    std::string_view type_name() const override { return "friction"; }
    void init() override {}

protected:
    void run_type() override;
};
