/*
 * Turns the state of one joystick into posted commands, in two phases. Start-up sizes the button
 * and axis tables from the device and then fills them from the binding file, so a line can only
 * bind a control the device has. After that, each poll with a device compares the buttons with
 * their stored states, posts changes and repeats, copies the axis positions and ends with the axis
 * step. Both halves share the current mode, the index of a held mode button or -1, which picks the
 * binding of each axis. Buttons run first, so a mode change reaches the axes in the same poll.
 */
#include "application/gamepad_input.h"

#include "application/command_queue.h"
#include "core/log.h"
#include "core/parser.h"
#include "core/timer.h"
#include "core/utilities.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>

namespace
{

constexpr command_id none = -1;
constexpr command_id viewturn = command_named("viewturn");
constexpr command_id movehorizontal = command_named("movehorizontal");
constexpr command_id movehorizontalfast = command_named("movehorizontalfast");

void post(command_id command, std::int32_t action, double param1 = 0.0, double param2 = 0.0)
{
    // A control may have no command, such as a button that only switches the mode or a 3state axis
    // with one unknown name. Dropping the post here means callers need not check first.
    if (command != none)
    {
        post_command(command, param1, param2, action, 0, glm::vec3(0.f));
    }
}

// A name such as "axis3" or "mode2" split into its word and number; nothing when the number cannot be read (a lone
// "-", too many digits).
std::optional<std::pair<std::string, int>> split_control(std::string const& token)
{
    try
    {
        return split_name_number(token);
    }
    catch (std::invalid_argument const&)
    {
    }
    catch (std::out_of_range const&)
    {
    }
    return std::nullopt;
}

} // namespace

bool gamepad_handler::init()
{
    axes_.clear();
    buttons_.clear();
    joystick_ = -1;

    auto const name = devices_->name(0);
    if (!name)
    {
        write_log("No gamepad detected");
        return false;
    }
    write_log("Connected gamepad: " + *name);
    joystick_ = 0;

    // The tables need their size before the bindings are read, because load_line drops an index
    // outside them. A device that reports no array gets an empty table, and the lines for that
    // kind of control are then skipped.
    auto const axes = devices_->axes(joystick_);
    axes_.resize(axes ? axes->size() : 0);
    auto const buttons = devices_->buttons(joystick_);
    buttons_.resize(buttons ? buttons->size() : 0);

    load_bindings();
    return true;
}

bool gamepad_handler::load_bindings()
{
    cParser file(gamepad_bindings_file, cParser::buffer_FILE);
    if (file.fail())
    {
        return false; // the tokenizer has said so in the error log
    }
    for (std::string line = file.readString(true, "\n\r"); !line.empty(); line = file.readString(true, "\n\r"))
    {
        load_line(line, file);
    }
    return true;
}

void gamepad_handler::load_line(std::string const& line, cParser& file)
{
    cParser tokens(line, cParser::buffer_TEXT);
    tokens.joinReading(file);
    char const* const separators = "\n\r\t ";
    char const* const name_separators = "\n\r\t ;";

    std::string const control = tokens.readString(false, separators);
    auto const named = split_control(control);
    if (!named)
    {
        return; // no control this device could have
    }
    auto const& [word, index] = *named;

    auto const read_command = [&]() -> command_id
    {
        std::string const name = tokens.readString(false, name_separators);
        if (name.empty())
        {
            write_log("Gamepad binding for " + control + " didn't specify associated command(s)");
            return none;
        }
        command_id const command = binding_command(name);
        if (command == none)
        {
            write_log("Gamepad binding for " + control + " specified unknown command, \"" + name + "\"");
        }
        return command;
    };

    if (word == "axis")
    {
        if (index < 0 || static_cast<std::size_t>(index) >= axes_.size())
        {
            return;
        }
        auto& axis = axes_[static_cast<std::size_t>(index)];
        std::int32_t mode = -1;
        for (std::string token = tokens.readString(false, separators); !token.empty();
             token = tokens.readString(false, separators))
        {
            if (auto const selector = split_control(token); selector && selector->first == "mode")
            {
                // The selector holds for the bindings after it on this line, until another one
                // replaces it. In "axis0 value a x mode2 value b y", a is bound for mode -1 (no
                // mode button held) and b for while button 2 is held.
                mode = selector->second;
            }
            else if (token == "3state")
            {
                // The file names the positive side first, while axis_binding stores the negative
                // side first. "3state up down" gives command = up and second = down. The two reads
                // must stay separate statements in this order, as each takes the next token.
                command_id const positive = read_command();
                command_id const negative = read_command();
                axis.bindings[mode] = axis_binding{negative, positive, axis_type::three_state};
            }
            else if (token == "value" || token == "value_invert")
            {
                command_id const command = read_command();
                // The token after the command is taken as the parameter whatever it is: "y" or "2"
                // picks the second parameter, anything else, or nothing, the first. Further
                // bindings on the line must therefore come after a parameter.
                std::string const parameter = tokens.readString(false, name_separators);
                std::int32_t const second = parameter == "y" || parameter == "2" ? 1 : 0;
                axis.bindings[mode] =
                    axis_binding{second, command, token == "value" ? axis_type::value : axis_type::value_invert};
            }
            else
            {
                write_log("Gamepad binding for " + control + " specified unknown control type, \"" + token + "\"");
            }
        }
    }
    else if (word == "button")
    {
        if (index < 0 || static_cast<std::size_t>(index) >= buttons_.size())
        {
            return;
        }
        auto& button = buttons_[static_cast<std::size_t>(index)];
        // either "mode" and its number, or the name of the command the button posts
        std::string const next = tokens.readString(false, name_separators);
        if (next == "mode")
        {
            if (!tokens.fetchTokens(1, false, name_separators))
            {
                write_log("Gamepad binding for " + control + " didn't specify mode index");
                return;
            }
            // The number only has to be 0 or more to make this a mode button; axes are matched by
            // the button's index. After "button3 mode 0" the axis bindings under "mode3" apply
            // while it is held. The command stays as it was, so another line can give the same
            // button one.
            tokens.takeInt(button.mode);
            return;
        }
        if (next.empty())
        {
            write_log("Gamepad binding for " + control + " didn't specify associated command(s)");
            button.command = none;
            return;
        }
        button.command = binding_command(next);
        if (button.command == none)
        {
            write_log("Gamepad binding for " + control + " specified unknown command, \"" + next + "\"");
        }
    }
}

void gamepad_handler::poll()
{
    if (joystick_ == -1)
    {
        return;
    }
    // a device that reports fewer buttons or axes than it had at the start is read within what it reports now; when
    // it reports none (it is gone) the last states stand
    if (auto const reported = devices_->buttons(joystick_); reported && !reported->empty())
    {
        std::size_t const count = std::min(buttons_.size(), reported->size());
        for (std::size_t i = 0; i < count; ++i)
        {
            std::uint8_t const state = (*reported)[i] != 0 ? 1 : 0;
            auto& button = buttons_[i];
            if (state != button.state)
            {
                // Called before the new state is stored, and only on a change: the poll that sees
                // the press posts a press, and repeats begin with the next one.
                on_button(static_cast<int>(i), state == 1 ? command_press : command_release);
            }
            else if (state == 1)
            {
                // A held mode button claims the mode again at each poll. With buttons 2 and 5 both
                // held, 5 comes later in the loop and wins; when 5 is let go, 2 has already taken
                // the mode back by the time the release is handled.
                if (button.mode >= 0)
                {
                    current_mode_ = static_cast<int>(i);
                }
                post(button.command, command_repeat);
            }
            button.state = state;
        }
    }
    if (auto const reported = devices_->axes(joystick_); reported && !reported->empty())
    {
        std::size_t const count = std::min(axes_.size(), reported->size());
        for (std::size_t i = 0; i < count; ++i)
        {
            axes_[i].value = (*reported)[i];
        }
    }
    process_axes();
}

void gamepad_handler::on_button(int button, int action)
{
    auto const& pressed = buttons_[static_cast<std::size_t>(button)];
    if (pressed.mode >= 0)
    {
        if (action == command_press)
        {
            // Whatever was gathered under the old bindings must not count towards an impulse of
            // the commands bound in the new mode.
            for (auto& axis : axes_)
            {
                axis.accumulator = 0.f;
            }
            current_mode_ = button;
        }
        else if (action == command_release && current_mode_ == button)
        {
            current_mode_ = -1;
            for (auto& axis : axes_)
            {
                axis.accumulator = 0.f;
            }
        }
    }
    post(pressed.command, action);
}

void gamepad_handler::process_axes()
{
    struct frame_entry
    {
        std::int32_t action{command_press};
        double param1{0.0};
        double param2{0.0};
    };
    // the camera's horizontal movement always takes part, so that it stops once when its axes come to rest
    std::map<command_id, frame_entry> frame{{movehorizontal, frame_entry{}}};

    double const dead_zone = dead_zone_;
    for (auto& axis : axes_)
    {
        auto const found = axis.bindings.find(current_mode_);
        if (found == axis.bindings.end())
        {
            continue; // idle in this mode
        }
        auto const& binding = found->second;
        double const value = axis.value;
        switch (binding.type)
        {
        case axis_type::three_state:
        {
            command_id const positive = binding.command;
            command_id const negative = binding.second;
            // at full deflection 15 impulses per simulated second
            double const rate = timer_sim_delta() * 15.0;
            float& accumulator = axis.accumulator;
            if (value >= 0.0)
            {
                // Crossing straight to the other side skips the dead zone, so the old side's
                // command is released here. This comes before the check for a missing positive
                // command, which would otherwise leave the negative one pressed.
                if (accumulator < 0.f && negative != none)
                {
                    post(negative, command_release);
                    accumulator = 0.f;
                }
                if (positive == none)
                {
                    break;
                }
                if (value > dead_zone)
                {
                    // Deflection is rescaled so that it starts from 0 at the edge of the dead
                    // zone. With a dead zone of 0.15, a value of 0.575 gives 0.5, or 7.5 impulses
                    // per simulated second.
                    accumulator = static_cast<float>(accumulator + (value - dead_zone) / (1.0 - dead_zone) * rate);
                    // A long step can owe several impulses: a total of 3.3 posts three presses and
                    // carries 0.3 over, so the rate does not depend on the frame rate.
                    while (accumulator > 1.f)
                    {
                        post(positive, command_press);
                        accumulator -= 1.f;
                    }
                }
                else
                {
                    // An axis at rest comes through here at every poll, as 0 counts as the
                    // positive side, and so posts a release each time.
                    post(positive, command_release);
                    accumulator = 0.f;
                }
            }
            else
            {
                if (accumulator > 0.f)
                {
                    post(positive, command_release);
                    accumulator = 0.f;
                }
                if (negative == none)
                {
                    break;
                }
                if (value < -dead_zone)
                {
                    // Mirror of the positive side: the value is negative, so adding the dead zone
                    // shrinks it towards 0 and the accumulator runs down to -1.
                    accumulator = static_cast<float>(accumulator + (value + dead_zone) / (1.0 - dead_zone) * rate);
                    while (accumulator < -1.f)
                    {
                        post(negative, command_press);
                        accumulator += 1.f;
                    }
                }
                else
                {
                    post(negative, command_release);
                    accumulator = 0.f;
                }
            }
            break;
        }
        case axis_type::value:
        case axis_type::value_invert:
        {
            if (binding.command == none)
            {
                break;
            }
            double position = 0.0;
            if (std::abs(value) >= dead_zone)
            {
                position =
                    value > 0.0 ? (value - dead_zone) / (1.0 - dead_zone) : (value + dead_zone) / (1.0 - dead_zone);
            }
            // Leaving 0 alone keeps a resting axis from becoming -0.
            if (binding.type == axis_type::value_invert && position != 0.0)
            {
                position = -position;
            }
            if (binding.command == viewturn)
            {
                // The turn is an amount for this frame, scaled by real time: full deflection over
                // 0.02 s sends 12, which adds up to 600 a second at any frame rate.
                position = position * 600.0 * timer_real_delta();
            }
            else if (binding.command != movehorizontal && binding.command != movehorizontalfast)
            {
                position = position * 0.5 + 0.5; // -1 to 1 becomes 0 to 1: a centred axis sends 0.5
            }
            // Axes bound to the same command share one entry, so a stick's two axes go out as both
            // parameters of a single post. If two axes fill the same parameter, the one with the
            // higher index wins.
            auto& entry = frame[binding.command];
            (binding.second == 1 ? entry.param2 : entry.param1) = position;
            entry.action = command_press;
            break;
        }
        default:
            break;
        }
    }

    for (auto const& [command, entry] : frame)
    {
        auto& last = last_posted_[command]; // a command not posted before counts as posted with (0, 0)
        // Coming to rest posts (0, 0) once and then falls silent, while a non-zero pair is posted
        // at every poll, even unchanged. A centred axis that sends 0.5 is therefore never silent.
        if (entry.param1 == 0.0 && entry.param2 == 0.0 && last == std::pair(0.0, 0.0))
        {
            continue;
        }
        post(command, entry.action, entry.param1, entry.param2);
        last = {entry.param1, entry.param2};
    }
}
