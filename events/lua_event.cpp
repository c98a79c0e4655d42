/*
 * Calls a script's function as an event's action, under the handler time budget, and logs its
 * failure.
 */
#include "events/lua_event.h"

#include "core/log.h"
#include "core/parser.h"
#include "events/lua_host.h"

lua_event::lua_event(std::string Name, double Delay, double Random_delay, handler_type Handler,
                     std::uint64_t Generation)
    : m_handler(Handler), m_generation(Generation)
{
    name(std::move(Name));
    delay(Delay);
    random_delay(Random_delay);
}

std::string lua_event::deserialize_type(cParser& Input, scene::scratch_data&)
{
    return Input.readString(true, event_delimiters);
}

void lua_event::run_type()
{
    // a handler of a state that has been reset is gone with it
    if (m_handler == nullptr || m_generation != Lua.generation())
    {
        return;
    }
    Lua.take_handler_failure();
    // Must precede the budget scope: it does nothing while a call is counted.
    Lua.prepare_handler_call();
    {
        lua_host::budget_scope const budget(Lua, Lua.call_budgets().handler);
        m_handler(this, activator());
    }
    if (Lua.take_handler_failure())
    {
        // Stops don't arrive here; run_handler reports those itself.
        write_error_log(Lua.get_last_error(), log_type::generic);
    }
    // Needs the scope closed, and may reset the state, making m_generation stale.
    Lua.settle();
}
