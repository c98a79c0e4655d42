/*
 * Controls scenery sounds by mode and stores message texts. A sound event moves its target names
 * out of the common list into its own, init looks them up through a hook, and run_type plays,
 * loops or stops what was found. Both kinds can write their part of the text back in a form that
 * their readers accept.
 */
#include "events/sound_message_events.h"

#include <ostream>

#include "audio/sound_source.h"
#include "core/log.h"
#include "core/parser.h"
#include "core/utilities.h"
#include "events/event_hooks.h"

namespace
{

constexpr std::uint32_t play_flags = sound_source::exclusive | sound_source::event;
constexpr std::uint32_t loop_flags = sound_source::looping | sound_source::exclusive | sound_source::event;

} // namespace

// --- sound ---

void sound_event::deserialize_targets(std::string const& Field)
{
    // split as the common targets are, then kept apart
    basic_event::deserialize_targets(Field);
    // The names are moved out, so the common entries are left without them and the list is cleared
    // below.
    for (auto& target : target_list())
    {
        m_sounds.push_back({nullptr, std::move(target.name)});
    }
    target_list().clear();
}

std::string sound_event::deserialize_type(cParser& Input, scene::scratch_data&)
{
    m_mode = string_to_int_or(Input.readString(true, event_delimiters), 0);
    auto token = Input.readString(true, event_delimiters);
    // The channel is optional: "1 3 endevent" gives mode 1 and channel 3, while "1 endevent"
    // leaves the channel at 0 and returns "endevent" to the caller.
    if (!token.empty() && !is_event_part_end(token))
    {
        m_channel = string_to_int_or(token, 0);
        token = Input.readString(true, event_delimiters);
    }
    return token;
}

void sound_event::init()
{
    auto const find = event_hooks::installed().find_sound;
    for (auto& sound : m_sounds)
    {
        sound.source = find != nullptr ? find(sound.name) : nullptr;
        if (sound.source == nullptr)
        {
            // One missing sound marks the whole event as ignored, but the loop goes on so that
            // every missing name is logged.
            ignored(true);
            write_error_log("Bad event: \"" + name() + "\" (type: sound) can't find static sound \"" + sound.name +
                                "\"",
                            log_type::generic);
        }
    }
}

void sound_event::run_type()
{
    std::string line = "Type: Sound - [";
    line += m_mode == 1 ? "play" : (m_mode == -1 ? "loop" : "stop");
    line += "]";
    if (m_channel >= 1)
    {
        line += " [channel " + to_string_int(m_channel) + "]";
    }
    write_log(line, log_type::generic);
    auto const radio = event_hooks::installed().radio_message;
    for (auto const& sound : m_sounds)
    {
        // A name that init could not find still has its entry, with a null source.
        if (sound.source == nullptr)
        {
            continue;
        }
        switch (m_mode)
        {
        case -1:
            sound.source->play(loop_flags);
            break;
        case 0:
            // the end piece follows
            sound.source->stop(false);
            break;
        case 1:
            // The channel matters in this mode alone; looping and stopping act on the source
            // directly. With a channel but no radio hook, nothing is played.
            if (m_channel < 1)
            {
                sound.source->play(play_flags);
            }
            else if (radio != nullptr)
            {
                radio(*sound.source, m_channel);
            }
            break;
        default:
            break;
        }
    }
}

void sound_event::export_type(std::ostream& Output) const
{
    Output << to_string_int(m_mode) << ' ';
    if (m_channel > 0)
    {
        Output << to_string_int(m_channel) << ' ';
    }
}

void sound_event::export_targets(std::ostream& Output) const
{
    if (m_sounds.empty())
    {
        Output << "none ";
        return;
    }
    for (std::size_t i = 0; i < m_sounds.size(); ++i)
    {
        // The bar joins the names and a space ends the field: "a" and "b" become "a|b ".
        Output << m_sounds[i].name << (i + 1 < m_sounds.size() ? '|' : ' ');
    }
}

// --- message ---

std::string message_event::deserialize_type(cParser& Input, scene::scratch_data&)
{
    for (;;)
    {
        auto token = Input.readString(true, event_delimiters);
        if (token.empty() || is_event_part_end(token))
        {
            return token;
        }
        // Words are joined by one space, so the spacing between unquoted words is not kept. The
        // loop ends at the token that closes the part, which the caller needs.
        if (!m_text.empty())
        {
            m_text += ' ';
        }
        m_text += token;
    }
}

void message_event::export_type(std::ostream& Output) const
{
    Output << '"';
    for (char const c : m_text)
    {
        // Without the backslash, a quote inside the text would end it early when it is read back.
        if (c == '"' || c == '\\')
        {
            Output << '\\';
        }
        Output << c;
    }
    Output << "\" ";
}
