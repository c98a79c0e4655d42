#pragma once

// The command mailbox: every user command travels from its poster to its recipient through it. Camera commands
// reach the camera's live queue at once; all others wait in the pending queues until the main loop takes them at the
// next simulation step (and exchanges them with the network peers) and delivers them to the live queues, from which
// each consumer pops its own. Held commands are remembered from press to release and repeated after every step.

#include "application/command.h"
#include "application/player_cab.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

// Actions of a command: the codes GLFW gives key and button events.
inline constexpr std::int32_t command_release = 0;
inline constexpr std::int32_t command_press = 1;
inline constexpr std::int32_t command_repeat = 2;

// One posted command. Copied whole wherever it goes.
struct queued_command
{
    command_id command{-1};
    std::int32_t action{command_press};
    double param1{0.0};
    double param2{0.0};
    double time{0.0};    // the simulation time step of the frame in which the record was made
    bool freefly{false}; // whether the user's camera was the free camera
    glm::vec3 location{0.f};
    std::string text; // optional argument, such as the event that "queueevent" runs
    // when the input that made the record happened, on the timer clock (application/input_moments.h); 0 when not
    // known. Not sent to network peers: a server's frame records carry the steps the moments cut.
    std::int64_t moment{0};

    bool operator==(queued_command const&) const = default;
};

// Address of a recipient: its kind in the upper 16 bits, or'ed with a 16-bit index (for vehicles the network id of
// the cab that executes the command; 0 for the camera and the simulation).
using command_recipient = std::uint32_t;

constexpr command_recipient make_recipient(command_recipient_kind kind, std::uint16_t index = 0)
{
    return static_cast<command_recipient>(kind) | index;
}
constexpr command_recipient_kind recipient_kind(command_recipient recipient)
{
    return static_cast<command_recipient_kind>(recipient & 0xffff0000u);
}
constexpr std::uint16_t recipient_index(command_recipient recipient)
{
    return static_cast<std::uint16_t>(recipient & 0xffffu);
}

// Commands grouped by recipient, each group in posting order. The main loop takes one from the pending queues, the
// network exchanges them, and the mailbox delivers one to the live queues.
using command_batch = std::unordered_map<command_recipient, std::deque<queued_command>>;

class command_mailbox
{
public:
    // Builds a record from the arguments and queues it, as `post_command` does for the program's mailbox. Main
    // thread only.
    void post(command_id command, double param1, double param2, std::int32_t action, std::uint16_t recipient_index,
              glm::vec3 location, std::string_view text = {});

    // Queues a ready record as it stands: camera records go live at once, all others wait in the pending queues.
    // Safe to call from any thread.
    void push(queued_command const& record, command_recipient recipient);
    // The pending queues as one batch, leaving them empty.
    command_batch take_pending();
    // Delivers every record of a batch, each recipient's records in their order.
    void push_batch(command_batch const& batch);
    // Keeps track of held commands, then appends the record to the recipient's live queue. A repeat of a held command
    // is dropped: the mailbox makes those itself.
    void deliver(queued_command const& record, command_recipient recipient);
    // Appends one repeat to the live queue of every held command's recipient. Called after every simulation step.
    void repeat_held();
    // Moves the recipient's oldest live record into `record`; false, leaving `record` as it was, when there is none.
    bool pop(command_recipient recipient, queued_command& record);

private:
    struct held_command
    {
        command_id command;
        command_recipient recipient;
        bool operator==(held_command const&) const = default;
    };
    struct held_command_hash
    {
        std::size_t operator()(held_command const& held) const noexcept
        {
            return std::hash<std::uint64_t>{}(
                static_cast<std::uint64_t>(static_cast<std::uint32_t>(held.command)) << 32 | held.recipient);
        }
    };

    void push_locked(queued_command const& record, command_recipient recipient);
    void deliver_locked(queued_command const& record, command_recipient recipient);

    std::mutex lock_; // guards everything below, for every operation's whole duration
    command_batch live_;
    command_batch pending_;
    std::unordered_set<held_command, held_command_hash> held_;
};

// The program's one mailbox.
command_mailbox& command_mailbox_instance();

// Posts a command to the program's mailbox. The recipient kind comes from the command table; a vehicle command with
// index 0 goes to the train the user drives (and nowhere while the user drives none). A location of (0, 0, 0) means
// the camera position. The record takes the frame's simulation time step and the free-camera switch. Main thread
// only: other threads push ready records.
void post_command(command_id command, double param1, double param2, std::int32_t action, std::uint16_t recipient_index,
                  glm::vec3 location, std::string_view text = {});

// The main window gained (true) or lost the input focus: pauses or resumes the simulation through "focuspauseset"
// when the "inactivepause" setting is on, unless this process is a network client.
void post_focus_change(bool focused, bool network_client);
