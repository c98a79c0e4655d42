// The user commands addressed to the simulation itself, one row per command: the row names the command, the actions
// it acts on and its handler. Vehicles, events, tracks and models are looked up by name; a command whose object is
// not found does nothing. A parameter that must be a number of the clock or the weather and is not finite drops the
// command.

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "application/application.h"
#include "application/command.h"
#include "application/command_queue.h"
#include "brakes/brake.h"
#include "cab/driver_hooks.h"
#include "cab/train_table.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/scenario_clock.h"
#include "events/event_launcher.h"
#include "events/event_scheduler.h"
#include "model/anim_model.h"
#include "physics/vehicle_parameters.h"
#include "scene/region.h"
#include "simulation/simulation_state.h"
#include "simulation/state_serializer.h"
#include "simulation/world_environment.h"
#include "track/track.h"
#include "vehicle/driver_hooks.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/vehicle_table.h"

namespace simulation
{

namespace
{

// The launcher that every model made by "insertmodel" gets beside it, under the model's name + "_snd".
constexpr char const* obstacle_launcher_text =
    "node -1 0 launcher eventlauncher 0 0 0 0.8 none -10000.0 obstacle_collision traintriggered end";
// How near the command's location the vehicle to enter may stand to be found there, m.
constexpr float enter_reach = 50.f;

// The text's two parts, split at the first separator; the second runs up to the next one.
std::pair<std::string, std::string> split_text(std::string const& Text, char Separator)
{
    // With ':' the text "ab:cde:f" has separators at 2 and 6, so the parts are "ab" and the 6 - 2
    // - 1 = 3 characters "cde"; the "f" is dropped. Without a separator the whole text is the
    // first part and the second is empty.
    auto const first = Text.find(Separator);
    if (first == std::string::npos)
    {
        return {Text, {}};
    }
    auto const second = Text.find(Separator, first + 1);
    return {Text.substr(0, first),
            Text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1)};
}

// Every vehicle of the consist from its first one ahead backwards, each once: a ring of coupled vehicles ends the
// walk where it began.
std::vector<TDynamicObject*> consist_of(TDynamicObject& Vehicle)
{
    // The first walk only looks for the front vehicle. The set holds the starting vehicle from the
    // outset, so in a ring the walk stops when it would step onto it again.
    std::unordered_set<TDynamicObject const*> seen{&Vehicle};
    TDynamicObject* first = &Vehicle;
    int outward = Vehicle.DirectionFlag;
    for (;;)
    {
        // NextInConsist takes the end to leave by and changes it to the end by which the next
        // vehicle is left in the same direction. A copy is passed so that outward still belongs to
        // first when the walk stops.
        int end = outward;
        auto* const next = first->NextInConsist(end);
        if (next == nullptr || !seen.insert(next).second)
        {
            break;
        }
        first = next;
        outward = end;
    }
    std::vector<TDynamicObject*> consist{first};
    // The set starts afresh, since the vehicles met on the way forward must now be collected. For
    // A-B-C asked from B, the first walk has seen B and A; the second starts from A alone and adds
    // B and C.
    seen = {first};
    // Ends are numbered 0 and 1, so this is the opposite end of the front vehicle, the one facing
    // the rest of the consist.
    int end = 1 - outward;
    for (auto* vehicle = first;;)
    {
        vehicle = vehicle->NextInConsist(end);
        if (vehicle == nullptr || !seen.insert(vehicle).second)
        {
            break;
        }
        consist.push_back(vehicle);
    }
    return consist;
}

// False for NaN and both infinities. Handlers test with it before they round or store a parameter,
// because converting such a value to an integer has no defined result and a stored one would
// spread through later sums.
bool finite(double Value)
{
    return std::isfinite(Value);
}

// The motion a consist put back on its feet starts from: standing (a hair forward), nothing moved, not derailed.
void reset_motion(TVehicleParameters& Physics)
{
    Physics.Odometer = 0.0;
    Physics.Acceleration = 0.0;
    Physics.SmoothedAcceleration = 0.0;
    Physics.LateralAcceleration = 0.0;
    Physics.VerticalAcceleration = 0.0;
    Physics.PendingDistance = 0.0;
    Physics.Velocity = 1e-6;
    // Only the derailed bit is cleared; other recorded damage stays.
    Physics.DamageFlags &= ~damage_derailed;
}

// --- the handlers ---

void release_brakes(queued_command const& Command)
{
    // The releaser is held open for as long as the command is: a press or repeat sets the flag on
    // each brake of the consist and the release clears it. This is why the row of this handler
    // lets every action through.
    if (auto* const vehicle = Vehicles.find(Command.text))
    {
        for (auto* member : consist_of(*vehicle))
        {
            if (member->Physics != nullptr && member->Physics->Brake != nullptr)
            {
                member->Physics->Brake->SetReleaserFlag(Command.action != command_release);
            }
        }
    }
}

void set_focus_pause(queued_command const& Command)
{
    // Exactly 1.0 lifts the focus pause and other values set it. Only this one bit changes, so a
    // pause by the user or at startup outlasts the return of the focus.
    if (Command.param1 != 1.0)
    {
        Global.pause_state |= pause_focus;
    }
    else
    {
        Global.pause_state &= ~pause_focus;
    }
}

// The vehicle the user asks to enter: the one nearest the command's location when it has the name, else the one of
// the name.
TDynamicObject* vehicle_to_enter(queued_command const& Command)
{
    if (Region)
    {
        auto const hit = Region->find_vehicle(glm::dvec3(Command.location), enter_reach, false, false);
        // The nearest vehicle counts only if its name matches. Otherwise the table is searched, so
        // a vehicle beyond the reach, or one with another vehicle standing nearer, can still be
        // entered.
        if (hit.vehicle != nullptr && hit.vehicle->Name == Command.text)
        {
            return hit.vehicle;
        }
    }
    return Vehicles.find(Command.text);
}

// The requesting train's cab moves within its consist, or its driver takes its old train back; true when the cab
// moved into the target.
bool move_requesting_cab(TDriverCab& Cab, TDynamicObject& Target)
{
    auto* const current = Cab.Vehicle;
    if (current == nullptr)
    {
        return false;
    }
    auto* const own = current->OwnDriver.get();
    // The null test comes first because own may be null too, and two missing drivers would
    // otherwise pass for a shared consist.
    bool const same_consist =
        Target.ControllingDriver != nullptr &&
        (Target.ControllingDriver == own || Target.ControllingDriver == current->ControllingDriver);
    if (same_consist)
    {
        // A cab whose own driver is in AI mode does not move. The false result lets enter_vehicle
        // go on to make a separate cab for the target.
        if (own == nullptr || !cab_driver::ai_mode(*own))
        {
            Cab.SwitchCab(&Target);
            // The vehicle is read again from the cab after the switch, and the driver found there
            // gives up control to the user.
            if (auto* const moved_to = Cab.Vehicle; moved_to != nullptr && moved_to->OwnDriver != nullptr)
            {
                cab_driver::set_ai_control(*moved_to->OwnDriver, false);
            }
            return true;
        }
        return false;
    }
    // The target is in another consist, so the vehicle being left goes back to the AI, but only if
    // its driver is a train driver. The cab itself has not moved, hence the false result.
    if (own != nullptr && driver::is_train_driver(*own))
    {
        cab_driver::set_ai_control(*own, true);
    }
    return false;
}

// Works in order of preference: keep the requesting train's cab if it is already in the target,
// move it within the consist, leave a target that already has a cab alone, and only then make a
// new cab. A request made outside free flight, or for "ghostview", does nothing.
void enter_vehicle(queued_command const& Command)
{
    if (Command.text == "ghostview" || !Command.freefly)
    {
        return;
    }
    auto* const target = vehicle_to_enter(Command);
    if (target == nullptr)
    {
        return;
    }
    // Parameter 2 carries the network id of the requesting train, cut to a whole number. When no
    // train has that id, the request goes on as one for a new cab.
    if (auto* const requesting = Trains.find_by_network_id(static_cast<std::uint16_t>(std::trunc(Command.param2))))
    {
        if (requesting->Vehicle == target || move_requesting_cab(*requesting, *target))
        {
            return;
        }
    }
    if (Trains.find(target->Name) != nullptr)
    {
        return;
    }
    // The cab is owned here until its set-up succeeds, so a failed one never reaches the train
    // table.
    auto cab = std::make_unique<TDriverCab>();
    if (cab->InitForVehicle(target, false))
    {
        // the id is taken as the cab is made, in the step every network peer makes it in, so that the peers number
        // their cabs alike whoever drives them
        cab->NetworkId();
        Trains.insert(std::move(cab), target->Name);
        return;
    }
    cab.reset();
    // Only a failure for the configured player vehicle is reported. The setting then becomes
    // "ghostview", a name that this handler ignores.
    if (target->Name == Global.humanctrlvehicle)
    {
        write_error_log("Failed to initialize player train, \"" + target->Name + "\"");
        Global.humanctrlvehicle = "ghostview";
    }
}

void queue_event(queued_command const& Command)
{
    run_queue_event(Command.text);
}

void set_light(queued_command const& Command)
{
    if (!finite(Command.param1) || !finite(Command.param2))
    {
        return;
    }
    if (auto* const model = Instances.find(Command.text))
    {
        // Parameter 1 is the light's number, rounded to the nearest whole one (1.6 gives light 2),
        // and parameter 2 is its state, which keeps its fraction.
        model->SetLightState(static_cast<int>(std::lround(Command.param1)), static_cast<float>(Command.param2));
    }
}

void set_date_and_time(queued_command const& Command)
{
    if (!finite(Command.param1) || !finite(Command.param2))
    {
        return;
    }
    auto& clock = scenario_clock_instance();
    int const days = scenario_clock::is_leap(clock.year) ? 366 : 365;
    // The day is held within the clock's current year: 400 becomes 365, or 366 in a leap year, and
    // 0 becomes 1. The minute is held to 0 to 1439, so 1440 gives 23:59 and does not roll over
    // into the next day.
    auto const day = static_cast<int>(std::clamp(std::round(Command.param1), 1.0, static_cast<double>(days)));
    auto const minute = static_cast<int>(std::clamp(std::round(Command.param2), 0.0, 1439.0));
    clock.set_day_and_minute(day, minute);
    // A copy of the keyword from before the season call, needed to tell afterwards whether that
    // call changed it.
    auto const weather = Global.weather;
    Environment.set_season_and_weather(day);
    if (Global.weather != weather)
    {
        Global.overcast = std::clamp(Global.overcast - 0.0001f, 0.f, 2.f);
    }
    Environment.update_moon();
}

// The setting takes parameter 1 and the overcast parameter 2; the weather keyword follows.
void set_with_overcast(float& Setting, queued_command const& Command)
{
    // Both values are checked before either is written, so a bad overcast cannot leave the setting
    // half applied. The keyword is updated last, after the new overcast is in place.
    if (!finite(Command.param1) || !finite(Command.param2))
    {
        return;
    }
    Setting = static_cast<float>(Command.param1);
    Global.overcast = static_cast<float>(Command.param2);
    Environment.update_weather_keyword();
}

void set_weather(queued_command const& Command)
{
    set_with_overcast(Global.fog_end, Command);
}

void set_temperature(queued_command const& Command)
{
    // The overcast is overwritten here as well, so a sender that means to change only the
    // temperature must repeat the present overcast in parameter 2.
    set_with_overcast(Global.scenario_weather_temperature, Command);
}

void insert_model(queued_command const& Command)
{
    // The text is "name:node text". The node text ends at the next ':', so it cannot contain one
    // itself.
    auto const [name, node_text] = split_text(Command.text, ':');
    glm::dvec3 const location(Command.location);
    if (insert_model_node(node_text, name, location) != nullptr)
    {
        // The launcher is made only once the model exists, at the same place. delete_model finds
        // it again by the "_snd" suffix, so the two must agree on it.
        Serializer.create_eventlauncher(obstacle_launcher_text, name + "_snd", location);
    }
}

void delete_model(queued_command const& Command)
{
    if (auto* const model = Instances.find(Command.text))
    {
        delete_model_instance(model);
    }
    // The launcher is looked up whether or not the model was found. It is disarmed and stays in
    // its table, while the model is destroyed.
    if (auto* const launcher = Events.basic_launchers().find(Command.text + "_snd"))
    {
        launcher->disarm();
    }
}

void radio_stop(queued_command const& Command)
{
    if (Region)
    {
        Region->radio_stop(glm::dvec3(Command.location));
    }
}

void reset_consist(queued_command const& Command)
{
    auto* const vehicle = Vehicles.find(Command.text);
    if (vehicle == nullptr)
    {
        return;
    }
    for (auto* member : consist_of(*vehicle))
    {
        if (member->Physics != nullptr)
        {
            reset_motion(*member->Physics);
        }
        for (auto& animation : member->Animations)
        {
            // Only pantographs with a negative working height are put back; the others keep their
            // present position.
            if (auto* const pantograph = animation.Pantograph.get();
                pantograph != nullptr && pantograph->WorkingHeight < 0.0)
            {
                pantograph->LowerAngle = pantograph->LowerRestAngle;
                pantograph->UpperAngle = pantograph->UpperRestAngle;
                // Worked out from the two angles just restored, so it must come after them.
                pantograph->WorkingHeight = pantograph->HeadHeightFor(pantograph->LowerAngle, pantograph->UpperAngle);
            }
        }
    }
}

void fill_main_reservoir(queued_command const& Command)
{
    // The reservoir holds an amount of air, not a pressure, so the target pressure is multiplied
    // by the vehicle's own Vv: with a Vv of 0.5 the amount is 4.0.
    if (auto* const vehicle = Vehicles.find(Command.text); vehicle != nullptr && vehicle->Physics != nullptr)
    {
        // 8 bar
        vehicle->Physics->MainResVolume = 8.0 * vehicle->Physics->Vv;
    }
}

void move_consist(queued_command const& Command)
{
    if (!finite(Command.param1))
    {
        return;
    }
    if (auto* const vehicle = Vehicles.find(Command.text))
    {
        vehicle->MoveConsist(Command.param1);
    }
}

void teleport_consist(queued_command const& Command)
{
    // The text is "vehicle%track". Both must be found before anything moves, so a wrong track name
    // leaves the consist where it is.
    auto const [vehicle_name, track_name] = split_text(Command.text, '%');
    auto* const vehicle = Vehicles.find(vehicle_name);
    auto* const track = path_table.find(track_name);
    if (vehicle == nullptr || track == nullptr)
    {
        return;
    }
    double offset = 0.0;
    for (auto* member : consist_of(*vehicle))
    {
        if (member->Physics == nullptr)
        {
            continue;
        }
        // The length is added before the vehicle is placed, so each one gets the running total
        // including itself: lengths of 20 and 15 give offsets of 20 and 35. A member without
        // physics is skipped and takes up no room.
        offset += member->Physics->L;
        member->PlaceOnTrack(track, offset, false);
    }
}

void pull_alarm_chain(queued_command const& Command)
{
    if (auto* const vehicle = Vehicles.find(Command.text); vehicle != nullptr && vehicle->Physics != nullptr)
    {
        // Letting go of the key does not put the chain back, as the row of this handler ignores
        // the release.
        vehicle->Physics->SetAlarmChain(true);
    }
}

void send_ai_command(queued_command const& Command)
{
    auto const [vehicle_name, ai_command] = split_text(Command.text, '%');
    auto* const vehicle = Vehicles.find(vehicle_name);
    if (vehicle == nullptr || vehicle->OwnDriver == nullptr)
    {
        return;
    }
    glm::dvec3 const location(Command.location);
    // The location is passed as a pointer to a local, so it holds only for the length of this
    // call.
    driver::handle_command(*vehicle->OwnDriver, ai_command, Command.param1, Command.param2, &location, 8);
}

void quit(queued_command const&)
{
    Application.request_quit(true);
}

// Shared by the three time jumps: the free one passes parameter 1, the fixed ones 1200 s (20
// minutes) and 300 s (5 minutes). Outside debug mode, or for a negative or non-finite value, the
// clock is left alone.
void jump_time(double Seconds)
{
    // the clock only goes forward
    if (debug_mode && finite(Seconds) && Seconds >= 0.0)
    {
        scenario_clock_instance().advance(Seconds);
    }
}

void toggle_debug_mode(queued_command const&)
{
    debug_mode = !debug_mode;
}

void toggle_pause(queued_command const&)
{
    // While the startup pause is on, the first toggle only lifts it and leaves the user's bit as
    // it was. From the next toggle on, the user's own pause flips.
    if ((Global.pause_state & pause_startup) != 0)
    {
        Global.pause_state &= ~pause_startup;
    }
    else
    {
        Global.pause_state ^= pause_user;
    }
}

// Which actions a row acts on.
enum class acts_on
{
    every_action,
    // Holding the key runs the handler again with each repeat, so a held time jump keeps jumping.
    press_and_repeat,
    // Runs once as the key is let go. The toggles use it, since acting on repeats would flip them
    // back and forth while the key is held.
    release,
};

// The action filter is kept in the row, so a handler need not test the action itself unless, like
// release_brakes, it tells a press from a release.
struct command_row
{
    command_id command;
    acts_on actions;
    void (*handle)(queued_command const& Command);
};

// "spawntrainset" and "destroytrainset" are addressed to the simulation, which does not act on them.
constexpr std::array command_rows{
    command_row{command_named("consistreleaser"), acts_on::every_action, &release_brakes},
    command_row{command_named("focuspauseset"), acts_on::press_and_repeat, &set_focus_pause},
    command_row{command_named("entervehicle"), acts_on::press_and_repeat, &enter_vehicle},
    command_row{command_named("queueevent"), acts_on::press_and_repeat, &queue_event},
    command_row{command_named("setlight"), acts_on::press_and_repeat, &set_light},
    command_row{command_named("setdatetime"), acts_on::press_and_repeat, &set_date_and_time},
    command_row{command_named("setweather"), acts_on::press_and_repeat, &set_weather},
    command_row{command_named("settemperature"), acts_on::press_and_repeat, &set_temperature},
    command_row{command_named("insertmodel"), acts_on::press_and_repeat, &insert_model},
    command_row{command_named("deletemodel"), acts_on::press_and_repeat, &delete_model},
    command_row{command_named("globalradiostop"), acts_on::press_and_repeat, &radio_stop},
    command_row{command_named("resetconsist"), acts_on::press_and_repeat, &reset_consist},
    command_row{command_named("fillcompressor"), acts_on::press_and_repeat, &fill_main_reservoir},
    command_row{command_named("trainsetmove"), acts_on::press_and_repeat, &move_consist},
    command_row{command_named("consistteleport"), acts_on::press_and_repeat, &teleport_consist},
    command_row{command_named("pullalarmchain"), acts_on::press_and_repeat, &pull_alarm_chain},
    command_row{command_named("sendaicommand"), acts_on::press_and_repeat, &send_ai_command},
    command_row{command_named("quitsimulation"), acts_on::press_and_repeat, &quit},
    command_row{command_named("timejump"), acts_on::press_and_repeat,
                [](queued_command const& Command) { jump_time(Command.param1); }},
    command_row{command_named("timejumplarge"), acts_on::press_and_repeat,
                [](queued_command const&) { jump_time(1200.0); }},
    command_row{command_named("timejumpsmall"), acts_on::press_and_repeat,
                [](queued_command const&) { jump_time(300.0); }},
    command_row{command_named("debugtoggle"), acts_on::release, &toggle_debug_mode},
    command_row{command_named("pausetoggle"), acts_on::release, &toggle_pause},
};

bool acts(acts_on Actions, std::int32_t Action)
{
    switch (Actions)
    {
    case acts_on::every_action:
        return true;
    case acts_on::press_and_repeat:
        return Action == command_press || Action == command_repeat;
    case acts_on::release:
        return Action == command_release;
    }
    // Reached only by a value outside the enumerators; such a row would never act.
    return false;
}

} // namespace

// Runs the handler of the first row with this command. A command without a row, or with an action
// its row does not act on, is dropped without a message.
void execute_command(queued_command const& Command)
{
    auto const row = std::find_if(command_rows.begin(), command_rows.end(),
                                  [&](command_row const& Row) { return Row.command == Command.command; });
    if (row != command_rows.end() && acts(row->actions, Command.action))
    {
        row->handle(Command);
    }
}

// Empties the simulation's mailbox, running the commands in the order they are popped. run_frame
// calls it after the world's step, and also when the time step is zero, so a pause can still be
// lifted by a command.
void process_commands()
{
    queued_command command;
    auto& mailbox = command_mailbox_instance();
    while (mailbox.pop(make_recipient(command_recipient_kind::simulation), command))
    {
        execute_command(command);
    }
}

} // namespace simulation
