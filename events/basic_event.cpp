/*
 * Turns scenery text into events and back, and launches them. A map from type keyword to maker
 * function decides which class make_event creates; deserialize must follow on the same parser,
 * since make_event consumes just the name and the type. The frame common to all kinds is handled
 * here, and the derived class is called at fixed points through deserialize_type, run_type and
 * export_type. export_text writes the fields in the order in which reading takes them.
 */
#include "events/basic_event.h"

#include <cmath>
#include <locale>
#include <map>
#include <ostream>
#include <sstream>

#include "core/installs.h"
#include "core/parser.h"
#include "core/utilities.h"
#include "events/event_hooks.h"

namespace
{

std::map<std::string, event_maker, std::less<>>& event_kinds()
{
    // Built at the first call, so a registration made during static initialisation finds a ready
    // map.
    static std::map<std::string, event_maker, std::less<>> kinds;
    return kinds;
}

} // namespace

bool is_event_part_end(std::string_view Token)
{
    // An empty token is not an end here: loops over tokens must test for the end of the input
    // themselves.
    return Token == "endevent" || Token == "randomdelay" || Token == "departuredelay";
}

double event_number(std::string const& Token)
{
    std::istringstream stream(Token);
    // Makes the decimal separator a point whatever the global locale; under one with a comma,
    // "2.5" would stop at 2.
    stream.imbue(std::locale::classic());
    double value = 0.0;
    stream >> value;
    return value;
}

void register_event_kind(std::string Keyword, event_maker Maker)
{
    event_kinds()[std::move(Keyword)] = Maker;
}

event_maker find_event_kind(std::string const& Keyword)
{
    static installs::fillers const filled_by{"events"};
    filled_by.check();
    auto const found = event_kinds().find(Keyword);
    return found != event_kinds().end() ? found->second : nullptr;
}

std::unique_ptr<basic_event> make_event(cParser& Input)
{
    auto name = Input.readString(true, event_delimiters);
    auto const type = Input.readString(true, event_delimiters);
    auto const maker = find_event_kind(type);
    if (maker == nullptr)
    {
        write_error_log("Bad event: unrecognized type \"" + type + "\" specified for event \"" + name + "\".");
        return nullptr;
    }
    auto event = maker();
    event->name(std::move(name));
    return event;
}

void basic_event::deserialize(cParser& Input, scene::scratch_data& Scratchpad)
{
    Input.fetchTokens(1, true, event_delimiters);
    Input.takeDouble(m_delay);
    deserialize_targets(Input.readString(true, event_delimiters));
    // make_event must have set the name by now. The rest is still read, so that the parser ends up
    // behind the definition.
    if (starts_with(m_name, "none_"))
    {
        m_ignored = true;
    }
    // the trailer: the delays in either order, a later one overwriting an earlier one; anything else is skipped
    for (auto token = deserialize_type(Input, Scratchpad); !token.empty() && token != "endevent";
         token = Input.readString(true, event_delimiters))
    {
        // The loop's test for an empty token ends a definition that lacks "endevent" at the end of
        // the input; without it the loop would not stop there.
        if (token == "randomdelay")
        {
            Input.fetchTokens(1, true, event_delimiters);
            Input.takeDouble(m_random_delay);
        }
        else if (token == "departuredelay")
        {
            Input.fetchTokens(1, true, event_delimiters);
            Input.takeDouble(m_departure_delay);
        }
    }
}

void basic_event::deserialize_targets(std::string const& Field)
{
    std::size_t start = 0;
    while (start <= Field.size())
    {
        // "a||b" gives "a", an empty piece that is dropped, and "b"; for the last one end is 4, so
        // start becomes 5, beyond the size, and the loop stops.
        auto const end = std::min(Field.find_first_of("|,", start), Field.size());
        auto piece = Field.substr(start, end - start);
        if (!piece.empty() && piece != "none")
        {
            m_targets.push_back({nullptr, std::move(piece)});
        }
        start = end + 1;
    }
}

void basic_event::forget_node(scene::basic_node const* Node)
{
    for (auto& target : m_targets)
    {
        if (target.node == Node)
        {
            // The name stays, so export_targets can still write the target.
            target.node = nullptr;
        }
    }
}

void basic_event::missing_target(event_target const& Target, std::string_view KindWord, bool LogMisses)
{
    // One miss disables the whole event, logged or not, even when its other targets were found.
    m_ignored = true;
    if (LogMisses)
    {
        write_error_log("Bad event: \"" + m_name + "\" (type: " + std::string(type_name()) + ") can't find " +
                        std::string(KindWord) + " \"" + Target.name + "\"");
    }
}

void basic_event::run()
{
    if (log_type_passes(log_type::generic))
    {
        std::string line = "EVENT LAUNCHED";
        if (m_activator != nullptr)
        {
            line += " by " + vehicle_name(*m_activator);
        }
        write_log(line + ": " + m_name);
    }
    run_type();
}

void basic_event::export_text(std::ostream& Output) const
{
    Output << "event " << m_name << ' ' << type_name() << ' ' << to_string_shortest(m_delay) << ' ';
    export_targets(Output);
    export_type(Output);
    if (m_random_delay != 0.0)
    {
        Output << "randomdelay " << to_string_shortest(m_random_delay) << ' ';
    }
    // NaN stands for not set, so a departure delay of 0 is still written, whereas a random delay
    // of 0 equals the default and is left out.
    if (!std::isnan(m_departure_delay))
    {
        Output << "departuredelay " << to_string_shortest(m_departure_delay) << ' ';
    }
    Output << "endevent\n";
}

void basic_event::export_targets(std::ostream& Output) const
{
    if (m_targets.empty())
    {
        Output << "none ";
        return;
    }
    for (std::size_t i = 0; i < m_targets.size(); ++i)
    {
        auto const& target = m_targets[i];
        // A bound node gives its present name, which may differ from the one read.
        Output << (target.node != nullptr ? target.node->name() : target.name)
               << (i + 1 < m_targets.size() ? '|' : ' ');
    }
}

void basic_event::send_input_to(TAIDriver&) {}

double basic_event::input_value(int) const
{
    return 0.0;
}
