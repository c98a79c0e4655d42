// An event kind of the tests, "probe": its part of the text is a list of words up to the trailer, which it writes
// back; the words "instant" and "passive" make it instant or passive, "bind" makes its binding look its targets up
// among the probe nodes, and "requeue" makes it queue itself when it runs. Every launch is recorded with its
// activator.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/parser.h"
#include "events/basic_event.h"
#include "events/event_scheduler.h"
#include "scene/named_table.h"
#include "scene/scene_node.h"

// A scene node that probe events bind to.
class probe_node : public scene::basic_node
{
public:
    explicit probe_node(std::string Name) : basic_node(scene::node_data{0.0, -1.0, std::move(Name), "probe"}) {}

protected:
    void export_text(std::ostream& Output) const override { Output << "probe\n"; }
};

class probe_table : public simulation::named_table<probe_node>
{
public:
    void clear()
    {
        m_names.clear();
        m_items.clear();
    }
};
inline probe_table probe_nodes;

class probe_event final : public basic_event
{
public:
    struct launch
    {
        std::string name;
        TDynamicObject* activator;
        bool operator==(launch const&) const = default;
        friend std::ostream& operator<<(std::ostream& Output, launch const& Launch)
        {
            return Output << Launch.name << " by " << static_cast<void const*>(Launch.activator);
        }
    };
    static inline std::vector<launch> launches;

    std::vector<std::string> words;
    bool requeued{false}; // what queuing itself from its launch gave

    void init() override
    {
        if (has("bind"))
        {
            bind_targets(probe_nodes, "memory cell", true);
        }
    }
    bool is_instant() const override { return has("instant"); }
    std::string_view type_name() const override { return "probe"; }

protected:
    std::string deserialize_type(cParser& Input, scene::scratch_data&) override
    {
        auto token = Input.readString(true, event_delimiters);
        for (; !token.empty() && !is_event_part_end(token); token = Input.readString(true, event_delimiters))
        {
            words.push_back(token);
        }
        passive(has("passive"));
        return token;
    }
    void run_type() override
    {
        launches.push_back({name(), activator()});
        if (has("requeue"))
        {
            requeued = simulation::Events.add_to_queue(*this, activator());
        }
    }
    void export_type(std::ostream& Output) const override
    {
        for (auto const& word : words)
        {
            Output << word << ' ';
        }
    }

private:
    bool has(std::string_view Word) const
    {
        for (auto const& word : words)
        {
            if (word == Word)
            {
                return true;
            }
        }
        return false;
    }
};

// The tests register the kind next to those of the events.
inline void register_probe_kind()
{
    register_event_kind("probe", &make_kind<probe_event>);
}
