/*
 * Moves user commands through two maps of per-recipient queues, pending and live, with one mutex
 * over both and over the set of held commands. `post` builds a record and `push` takes a ready
 * one; `push_locked` then parks it or hands it to `deliver_locked`, which tracks held commands
 * before the record goes live. `take_pending` and `push_batch` carry parked records across,
 * `repeat_held` adds the repeats, and `pop` drains the result.
 */
#include "application/command_queue.h"

#include "application/input_moments.h"
#include "core/globals.h"
#include "core/timer.h"

#include <utility>

void command_mailbox::post(command_id command, double param1, double param2, std::int32_t action,
                           std::uint16_t recipient_index, glm::vec3 location, std::string_view text)
{
    // The id indexes `command_table` below, so anything that isn't a command must be turned away
    // before the lookup.
    if (!is_command(command))
    {
        return;
    }
    auto const kind = command_table[command].recipient;
    if (kind == command_recipient_kind::vehicle && recipient_index == 0)
    {
        player_cab* const train = player_train();
        if (train == nullptr)
        {
            return;
        }
        recipient_index = train->network_id();
    }
    if (location == glm::vec3(0.f))
    {
        location = glm::vec3(Global.camera.position);
    }
    queued_command record{command,  action,  param1,          param2, timer_sim_delta(), freefly,
                          location, std::string(text), input_moments::current()};

    // Locks only once the record is complete, and calls `push_locked` because `push` would lock
    // the non-recursive mutex a second time.
    std::lock_guard guard(lock_);
    push_locked(record, make_recipient(kind, recipient_index));
}

void command_mailbox::push(queued_command const& record, command_recipient recipient)
{
    std::lock_guard guard(lock_);
    push_locked(record, recipient);
}

void command_mailbox::push_locked(queued_command const& record, command_recipient recipient)
{
    if (!is_command(record.command))
    {
        return;
    }
    if (recipient_kind(recipient) == command_recipient_kind::camera)
    {
        deliver_locked(record, recipient);
    }
    else
    {
        pending_[recipient].push_back(record);
    }
}

command_batch command_mailbox::take_pending()
{
    std::lock_guard guard(lock_);
    command_batch batch;
    batch.swap(pending_);
    return batch;
}

void command_mailbox::push_batch(command_batch const& batch)
{
    std::lock_guard guard(lock_);
    for (auto const& [recipient, records] : batch)
    {
        for (auto const& record : records)
        {
            // `push_locked` here would put non-camera records back in the pending queues.
            deliver_locked(record, recipient);
        }
    }
}

void command_mailbox::deliver(queued_command const& record, command_recipient recipient)
{
    std::lock_guard guard(lock_);
    deliver_locked(record, recipient);
}

void command_mailbox::deliver_locked(queued_command const& record, command_recipient recipient)
{
    if (!is_command(record.command))
    {
        return;
    }
    if (command_table[record.command].type == command_type::held)
    {
        // The key pairs command with recipient, so one command held for two vehicles makes two
        // entries. A second press adds no entry and a release without a press erases none, yet
        // both records still reach the live queue below.
        held_command const held{record.command, recipient};
        switch (record.action)
        {
        case command_press:
            held_.insert(held);
            break;
        case command_release:
            held_.erase(held);
            break;
        case command_repeat:
            // the mailbox repeats held commands itself after every step
            return;
        default:
            break;
        }
    }
    live_[recipient].push_back(record);
}

void command_mailbox::repeat_held()
{
    std::lock_guard guard(lock_);
    // Only action, time and command get filled in; the parameters, location and text of the
    // original press aren't kept, so a repeat carries their defaults.
    queued_command repeat;
    repeat.action = command_repeat;
    repeat.time = timer_sim_delta();
    for (auto const& held : held_)
    {
        repeat.command = held.command;
        live_[held.recipient].push_back(repeat);
    }
}

bool command_mailbox::pop(command_recipient recipient, queued_command& record)
{
    std::lock_guard guard(lock_);
    auto queue = live_.find(recipient);
    // `pop_front` leaves an emptied queue in the map, so finding the recipient doesn't yet mean
    // there is a record.
    if (queue == live_.end() || queue->second.empty())
    {
        return false;
    }
    record = std::move(queue->second.front());
    queue->second.pop_front();
    return true;
}

command_mailbox& command_mailbox_instance()
{
    static command_mailbox mailbox;
    return mailbox;
}

void post_command(command_id command, double param1, double param2, std::int32_t action, std::uint16_t recipient_index,
                  glm::vec3 location, std::string_view text)
{
    command_mailbox_instance().post(command, param1, param2, action, recipient_index, location, text);
}

void post_focus_change(bool focused, bool network_client)
{
    if (!Global.inactivepause || network_client)
    {
        return;
    }
    // Both directions use the press action; the first parameter tells them apart.
    post_command(command_named("focuspauseset"), focused ? 1.0 : 0.0, 0.0, command_press, 0, glm::vec3(0.f));
}
