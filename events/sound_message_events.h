#pragma once

// The sound event starts, loops or stops scenery sound nodes, or hands them to the driven train's radio:
//
//     event <name> sound <delay> <sound nodes> <mode: 1 play, -1 loop, 0 stop> [radio channel] endevent
//
// The message event carries a text and does nothing of its own:
//
//     event <name> message <delay> none <words or "a quoted text"> endevent

#include <string>
#include <string_view>
#include <vector>

#include "events/basic_event.h"

class sound_source;

class sound_event final : public basic_event
{
public:
    // One sound node the event acts on; the sound event keeps its targets here, and the common list stays empty.
    struct sound_target
    {
        sound_source* source{nullptr}; // not owned; null until bound
        std::string name;
    };

    void init() override;
    std::string_view type_name() const override { return "sound"; }

    int mode() const { return m_mode; }
    int channel() const { return m_channel; }
    std::vector<sound_target> const& sounds() const { return m_sounds; }

protected:
    void deserialize_targets(std::string const& Field) override;
    std::string deserialize_type(cParser& Input, scene::scratch_data& Scratchpad) override;
    void run_type() override;
    void export_type(std::ostream& Output) const override;
    void export_targets(std::ostream& Output) const override;

private:
    int m_mode{0};    // 1 play, -1 loop, 0 stop; other values do nothing
    int m_channel{0}; // 1 or more plays the sound on the driven train's radio on that channel
    std::vector<sound_target> m_sounds;
};

class message_event final : public basic_event
{
public:
    void init() override {}
    std::string_view type_name() const override { return "message"; }

    std::string const& text() const { return m_text; }

protected:
    std::string deserialize_type(cParser& Input, scene::scratch_data& Scratchpad) override;
    void run_type() override {}
    // The text in double quotes, with its double quotes and backslashes escaped, so that it reads back the same.
    void export_type(std::ostream& Output) const override;

private:
    std::string m_text;
};
