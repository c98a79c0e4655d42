// The exported script functions. Handles are plain pointers to the simulation's objects; every function takes a null
// handle or a null text and then does nothing or answers none.

#include <memory>
#include <string>

#include <glm/vec3.hpp>

#include "core/log.h"
#include "core/random.h"
#include "events/event_hooks.h"
#include "events/event_scheduler.h"
#include "events/lua_event.h"
#include "events/lua_host.h"
#include "events/memcell.h"
#include "events/script_api.h"
#include "track/isolated.h"
#include "track/track.h"

namespace
{

// Building a std::string from a null pointer is undefined, so every text from a script passes
// through here first. A null text and an empty one are the same to the functions below.
std::string text_of(char const* Text)
{
    return Text != nullptr ? std::string(Text) : std::string();
}

// What a lookup by name found; a miss is logged with the kind of object asked for.
template <typename Object>
Object* reported_if_missing(Object* Found, char const* Kind, std::string const& Name)
{
    // The null still goes back to the caller; the log line is the only extra effect, so a script
    // has to test the handle itself.
    if (Found == nullptr)
    {
        write_log(std::string("lua: missing ") + Kind + ": " + Name, log_type::generic);
    }
    return Found;
}

} // namespace

KQ29_SCRIPT_API basic_event* scriptapi_event_create(char const* Name, double Delay, double Randomdelay,
                                                    lua_event::handler_type Handler)
{
    // The event takes the script host's generation at the moment of creation, together with the
    // handler that belongs to it.
    auto event = std::make_unique<lua_event>(text_of(Name), Delay, Randomdelay, Handler, Lua.generation());
    // Ownership goes to the scheduler, and the script gets a plain pointer that it must not free.
    // When the scheduler refuses the event, the answer is null and the script has nothing to
    // dispatch.
    return simulation::Events.insert(std::move(event));
}

KQ29_SCRIPT_API basic_event* scriptapi_event_find(char const* Name)
{
    // Kept in a local because the lookup and the log line both need it.
    auto const name = text_of(Name);
    return reported_if_missing(simulation::Events.find_event(name), "event", name);
}

KQ29_SCRIPT_API char const* scriptapi_event_getname(basic_event* Event)
{
    // The pointer leads into the event's own string, so it must not be used once the event is
    // gone.
    return Event != nullptr ? Event->name().c_str() : nullptr;
}

KQ29_SCRIPT_API void scriptapi_event_dispatch(basic_event* Event, TDynamicObject* Activator, double Delay)
{
    if (Event != nullptr)
    {
        // The activator is passed on even when null, which stands for an event without a vehicle.
        // A null event is dropped without a log line.
        simulation::Events.add_to_queue(*Event, Activator, Delay);
    }
}

KQ29_SCRIPT_API TTrack* scriptapi_track_find(char const* Name)
{
    auto const name = text_of(Name);
    return reported_if_missing(simulation::path_table.find(name), "track", name);
}

KQ29_SCRIPT_API bool scriptapi_track_isoccupied(TTrack* Track)
{
    // A null track answers false just as an empty one does, so a script that must tell them apart
    // has to check the handle.
    return Track != nullptr && !Track->occupants.empty();
}

KQ29_SCRIPT_API TIsolated* scriptapi_isolated_find(char const* Name)
{
    // This lookup does not go through reported_if_missing, because an unknown name creates a
    // section. A mistyped name therefore gives no log line, but a section that reads as
    // unoccupied.
    return TIsolated::FindOrCreate(text_of(Name));
}

KQ29_SCRIPT_API bool scriptapi_isolated_isoccupied(TIsolated* Isolated)
{
    return Isolated != nullptr && Isolated->occupancy > 0;
}

KQ29_SCRIPT_API char const* scriptapi_train_getname(TDynamicObject* Vehicle)
{
    // The answer needs two hooks from different modules: one finds the vehicle's driver, the other
    // the driver's train name. Either may be unset, and calling an unset one would be a call
    // through a null pointer.
    auto const own_driver = event_hooks::installed().own_driver;
    auto const train_name = track_hooks::installed().train_name;
    if (Vehicle == nullptr || own_driver == nullptr || train_name == nullptr)
    {
        return nullptr;
    }
    auto const* driver = own_driver(*Vehicle);
    return driver != nullptr ? train_name(*driver).c_str() : nullptr;
}

KQ29_SCRIPT_API void scriptapi_dynobj_putvalues(TDynamicObject* Vehicle, char const* Text, double Num1, double Num2)
{
    if (Vehicle == nullptr)
    {
        return;
    }
    auto const& hooks = event_hooks::installed();
    glm::dvec3 const location{0.0};
    // Without the driver hook the vehicle counts as having no driver, and the command takes the
    // physics path below.
    auto* const driver = hooks.own_driver != nullptr ? hooks.own_driver(*Vehicle) : nullptr;
    if (driver != nullptr)
    {
        // Tested inside the driver branch on purpose of order: a vehicle with a driver but no
        // command hook gets nothing, and the command does not fall through to the physics.
        if (hooks.handle_external_command != nullptr)
        {
            hooks.handle_external_command(*driver, text_of(Text), Num1, Num2, location, driver_reason_command);
        }
    }
    else if (hooks.post_command != nullptr)
    {
        hooks.post_command(*Vehicle, text_of(Text), Num1, Num2, location);
    }
}

KQ29_SCRIPT_API TMemCell* scriptapi_memcell_find(char const* Name)
{
    auto const name = text_of(Name);
    return reported_if_missing(simulation::Memory.find(name), "memcell", name);
}

KQ29_SCRIPT_API memcell_values scriptapi_memcell_read(TMemCell* Cell)
{
    if (Cell == nullptr)
    {
        return {nullptr, 0.0, 0.0};
    }
    // The numbers are copies, while the text is a pointer into the cell. After a later update the
    // numbers still show the old state, but the old text pointer must no longer be used.
    return {Cell->Text().c_str(), Cell->Value1(), Cell->Value2()};
}

KQ29_SCRIPT_API void scriptapi_memcell_update(TMemCell* Cell, char const* Text, double Num1, double Num2)
{
    if (Cell != nullptr)
    {
        // All three parts are selected and mask_add is left out, so the values replace the old
        // ones. A null text arrives as an empty text and replaces the cell's text as well.
        Cell->UpdateValues(text_of(Text), Num1, Num2, mask_text | mask_value_1 | mask_value_2);
    }
}

KQ29_SCRIPT_API double scriptapi_random(double A, double B)
{
    return random_between(A, B);
}

KQ29_SCRIPT_API void scriptapi_writelog(char const* Text)
{
    write_log("lua: log: " + text_of(Text), log_type::lua);
}

KQ29_SCRIPT_API void scriptapi_writeerrorlog(char const* Text)
{
    write_error_log("lua: log: " + text_of(Text), log_type::lua);
}

std::span<script_function const> script_functions()
{
    // The table is static because the returned span only points at it. A function missing here is
    // not handed to the script host, even if it is exported. The casts drop the signatures, so
    // nothing checks that the C declarations on the script side match; a changed parameter list
    // must be changed there too.
    static script_function const functions[] = {
        {"scriptapi_event_create", reinterpret_cast<void const*>(&scriptapi_event_create)},
        {"scriptapi_event_find", reinterpret_cast<void const*>(&scriptapi_event_find)},
        {"scriptapi_event_getname", reinterpret_cast<void const*>(&scriptapi_event_getname)},
        {"scriptapi_event_dispatch", reinterpret_cast<void const*>(&scriptapi_event_dispatch)},
        {"scriptapi_track_find", reinterpret_cast<void const*>(&scriptapi_track_find)},
        {"scriptapi_track_isoccupied", reinterpret_cast<void const*>(&scriptapi_track_isoccupied)},
        {"scriptapi_isolated_find", reinterpret_cast<void const*>(&scriptapi_isolated_find)},
        {"scriptapi_isolated_isoccupied", reinterpret_cast<void const*>(&scriptapi_isolated_isoccupied)},
        {"scriptapi_train_getname", reinterpret_cast<void const*>(&scriptapi_train_getname)},
        {"scriptapi_dynobj_putvalues", reinterpret_cast<void const*>(&scriptapi_dynobj_putvalues)},
        {"scriptapi_memcell_find", reinterpret_cast<void const*>(&scriptapi_memcell_find)},
        {"scriptapi_memcell_read", reinterpret_cast<void const*>(&scriptapi_memcell_read)},
        {"scriptapi_memcell_update", reinterpret_cast<void const*>(&scriptapi_memcell_update)},
        {"scriptapi_random", reinterpret_cast<void const*>(&scriptapi_random)},
        {"scriptapi_writelog", reinterpret_cast<void const*>(&scriptapi_writelog)},
        {"scriptapi_writeerrorlog", reinterpret_cast<void const*>(&scriptapi_writeerrorlog)},
    };
    return functions;
}
