#pragma once

// Event launchers: scenery nodes that queue one of two events when their trigger fires, a clock time, a repeating
// interval, a once-only start, a key pressed by the user or a radio call from the cab, optionally only while a
// memory cell holds given values and while the camera (or the player's train) is within a radius of them.
//
// The scheduler owns them in two tables, binds their names after loading, polls the clock launchers without a radius
// and serves radio calls; the region polls the others near the camera every step.

#include <cstdint>
#include <iosfwd>
#include <string>

#include "scene/scene_node.h"

class basic_event;
class cParser;
class TMemCell;
class event_scheduler;

// The key code of a launcher for a character or number given in its text: a capital letter is that key with
// Shift, a small letter the key without it, a code above 'z' is reported and gives no key (0), anything else is
// its low byte as a signed byte (the radio channel codes -1 and -3 stay as they are).
int launcher_key_code(int Code);

class TEventLauncher : public scene::basic_node
{
public:
    // Key bits above the key code's low byte.
    static constexpr int key_shift = 0x100;
    static constexpr int key_ctrl = 0x200;
    // The radio channel codes of "radio_call1" and "radio_call3".
    static constexpr int radio_call1 = -1;
    static constexpr int radio_call3 = -3;
    // The interval that fires once, on the first test.
    static constexpr double once = 10000.0;

    explicit TEventLauncher(scene::node_data const& Nodedata);

    // Reads the rest of an "eventlauncher" node after its location: radius, key, time, the two event names, an
    // optional memory-cell condition and an optional "traintriggered", up to "end". A clock time is moved by the
    // scenario's time offset and logged. True.
    bool ReadDefinition(cParser& Input);

    // The launcher's time has come, once per test: an interval when it has passed (the simulation step is added
    // otherwise), the once-only start on the first test, a clock time once in its minute.
    bool TimeTriggered();
    // The launcher's key is held, with Shift and Ctrl when its code asks for them.
    bool KeyTriggered() const;
    // The memory-cell condition holds, or there is none (also when its cell was not found).
    bool ConditionsMet() const;
    // A clock launcher without a radius, which the scheduler polls.
    bool IsGlobal() const;
    // Fired by radio calls of its channel.
    bool IsRadioDriven() const { return m_key < 0; }

    std::string const& first_event_name() const { return m_event_1_name; }
    std::string const& second_event_name() const { return m_event_2_name; }
    std::string const& cell_name() const { return m_cell_name; }
    basic_event* first_event() const { return m_event_1; }
    basic_event* second_event() const { return m_event_2; }
    // A launcher made while the simulation runs binds its first event at once.
    void bind_first_event(basic_event* Event) { m_event_1 = Event; }
    TMemCell* cell() const { return m_cell; }
    std::uint32_t condition_mask() const { return m_condition_mask; }
    // The square of the radius; negative: in range from anywhere.
    double squared_radius() const { return m_squared_radius; }
    // A radius of 0: the launcher is never in range again.
    void disarm() { m_squared_radius = 0.0; }
    bool train_triggered() const { return m_train_triggered; }
    int key() const { return m_key; }
    double interval() const { return m_interval; }
    int hour() const { return m_hour; }
    int minute() const { return m_minute; }
    glm::dvec3 const& location() const { return area.center; }

protected:
    // The radius; not a number without one.
    float compute_radius() override;
    // "eventlauncher", the location, radius, key, time, events, condition and "traintriggered" as the reader takes
    // them back, then "end".
    void export_text(std::ostream& Output) const override;

private:
    // the binding after loading
    friend class event_scheduler;

    std::string m_event_1_name;
    std::string m_event_2_name;
    std::string m_cell_name;
    basic_event* m_event_1{nullptr}; // not owned
    basic_event* m_event_2{nullptr}; // not owned
    TMemCell* m_cell{nullptr};       // not owned
    std::uint32_t m_condition_mask{0};
    double m_squared_radius{0.0};
    bool m_train_triggered{false};
    int m_key{0};
    double m_interval{-1.0};
    double m_elapsed{0.0};
    double m_condition_value_1{0.0};
    double m_condition_value_2{0.0};
    std::string m_condition_text;
    int m_hour{-1};
    int m_minute{-1};
};
