#pragma once

// The multiple event launches other events: without a condition every event it lists; with one, the events before
// "else" when the condition holds and, when it has an "else" list, those after it when it fails. Its own targets
// are the memory cells and tracks its condition tests.
//
//     event <name> multiple <delay> <cells|tracks|none> <event> ... [else <event> ...] [condition ...] ... endevent
//
// Names beginning with "none_" are dropped as they are read. An event that lists itself is queued again only when
// its delay is at least 5 s.

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "events/basic_event.h"
#include "events/event_conditions.h"

class multi_event final : public basic_event
{
public:
    // One event launched, in text order.
    struct child
    {
        bool main_list;              // launched when the condition holds; false for the "else" list
        basic_event* event{nullptr}; // not owned; null until bound, and when no event has the name
        std::string name;
    };

    std::string_view type_name() const override { return "multiple"; }
    void init() override;

    // The names of the events of both lists, in text order.
    std::vector<std::string> child_names() const;
    std::vector<child> const& children() const { return m_children; }
    bool has_else() const { return m_has_else; }
    event_conditions const& conditions() const { return m_conditions; }

protected:
    std::string deserialize_type(cParser& Input, scene::scratch_data& Scratchpad) override;
    void run_type() override;
    void export_type(std::ostream& Output) const override;

private:
    std::vector<child> m_children;
    event_conditions m_conditions;
    bool m_has_else{false};
};
