#pragma once

// The two kinds that exchange data with the vehicle that launched them.
//
// The stored-command event carries a command text, two numbers and a world position:
//
//     event <name> putvalues <delay> none <x> <y> <z> <text> <value 1|none> <value 2|none> endevent
//
// When the text is one of the speed and stop commands that AI drivers read along their route, the event is passive:
// it is never queued, it stays on its track as line-side information. Any other text is a command handed to the
// launching vehicle when the event runs: to its AI driver, or straight to its physics ("Load=" and "UnLoad=" always
// reach the vehicle that launched the event, not the driver of its train).
//
// The vehicle-data event writes data of the launching vehicle, its driver or its timetable into memory cells, one of
// six data sets chosen by its mask:
//
//     event <name> whois <delay> <cells> [mask] endevent

#include <string>
#include <string_view>

#include "events/basic_event.h"

class putvalues_event final : public input_event
{
public:
    void init() override {}
    std::string_view type_name() const override { return "putvalues"; }

    std::string input_text() const override { return m_input.text; }
    std::uint32_t input_command() const override { return m_input.command; }
    double input_value(int Index) const override { return (Index % 2) != 0 ? m_input.value_1 : m_input.value_2; }
    glm::dvec3 input_location() const override { return m_input.location; }

protected:
    std::string deserialize_type(cParser& Input, scene::scratch_data& Scratchpad) override;
    void run_type() override;
    void export_type(std::ostream& Output) const override;
};

class whois_event final : public input_event
{
public:
    whois_event() { m_input.flags = 7; }

    void init() override;
    std::string_view type_name() const override { return "whois"; }

protected:
    std::string deserialize_type(cParser& Input, scene::scratch_data& Scratchpad) override;
    void run_type() override;
    void export_type(std::ostream& Output) const override;
};

// The command code of a stored command's text; 0 for a text that is a command for the vehicle.
std::uint32_t stored_command_code(std::string_view Text);
