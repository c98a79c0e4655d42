// The driver's order queue: its editing, the order taken at each move, the queue built from a timetable, the texts
// of orders for the log, the commands and the scenario panel, and the entry through which events and scripts give
// a driver commands.

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "ai/driver.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/translation.h"
#include "core/utilities.h"
#include "events/event_hooks.h"
#include "physics/vehicle_parameters.h"
#include "vehicle/dynamic_object.h"

namespace
{

// One row ties an order value to its two texts. The name goes to the log, and the description is
// the English text that is also the key for the translation.
struct order_text
{
    std::int32_t order;
    char const* name;
    char const* description;
};

// The size has to match the number of rows: a missing row would be filled with null pointers,
// which OrderName would then turn into a string.
constexpr std::array<order_text, 11> order_texts{{
    {Wait_for_orders, "Wait_for_orders", "Wait for orders"},
    {Prepare_engine, "Prepare_engine", "Start the engine"},
    {Release_engine, "Release_engine", "Shut down the engine"},
    {Change_direction, "Change_direction", "Change direction"},
    {Connect, "Connect", "Couple to consist ahead"},
    {Disconnect, "Disconnect", "Uncouple %s"},
    {Shunt, "Shunt", "Shunt according to signals"},
    {Loose_shunt, "Loose_shunt", "Loose shunt according to signals"},
    {Obey_train, "Obey_train", "Drive according to signals and timetable"},
    {Bank, "Bank", "Bank consist ahead"},
    {Jump_to_first_order, "Jump_to_first_order", ""},
}};

order_text const* text_of(std::int32_t Order)
{
    // Compares the whole value, so an order combined with Change_direction is not found and gives
    // null. Callers split off that bit first or handle the null.
    auto const found = std::find_if(order_texts.begin(), order_texts.end(),
                                    [Order](order_text const& Text) { return Text.order == Order; });
    return found != order_texts.end() ? &*found : nullptr;
}

// The orders are bits, so one mask can ask whether an order is any of these, even when
// Change_direction is combined with it.
constexpr std::int32_t driving_orders = Connect | Shunt | Loose_shunt | Obey_train | Bank;

void log_queue_full(std::string const& Vehicle)
{
    write_error_log("Bad orders: the order queue of [" + Vehicle + "] is full, the order is not taken");
}

// The translation of the text; formats only with the conversions of the English one.
char const* translated(char const* Text)
{
    return translation_table_instance().lookup_cstr(Text, true);
}
char const* translated_format(char const* Format)
{
    return translation_table_instance().lookup_format(Format, true);
}

} // namespace


// Slot 0 is the resting place that holds Wait_for_orders, and real orders start at slot 1. That is
// why the top starts at 1 while the position is 0.
void TAIDriver::OrdersClear()
{
    OrderTop = 1;
    OrderPos = 0;
    Orders.fill(Wait_for_orders);
    LogOrders("OrdersClear", false);
}

// Puts an order in from the current position on, instead of at the end as OrderPush does. An order
// that is already current changes nothing.
void TAIDriver::OrderNext(std::int32_t Order)
{
    if (CurrentOrder() == Order)
    {
        return;
    }
    // Slot 0 is skipped, so a resting driver gets the order in slot 1.
    int const position = std::max(OrderPos, 1);
    int i = position;
    // Walks past the waiting orders with values below Shunt, so that they are carried out first.
    // The walk ends at an empty slot, at a value from Shunt upwards or, for an order below Shunt,
    // at the same order, which is thus not queued twice.
    while (i < order_count && Orders[i] != 0 && Orders[i] < Shunt && (Order >= Shunt || Orders[i] != Order))
    {
        ++i;
    }
    if (i >= order_count)
    {
        log_queue_full(VehicleName);
        return;
    }
    // The position is written only after the check for a full queue, so a refused order leaves the
    // queue as it was.
    OrderPos = position;
    Orders[i] = Order;
    OrderTop = i + 1;
    LogOrders("OrderNext", true);
}

// Appends an order at the top of the queue; OrdersInit builds its whole plan with it.
void TAIDriver::OrderPush(std::int32_t Order)
{
    if (OrderTop >= order_count || (OrderPos == OrderTop && Orders[OrderTop] < Shunt && OrderTop + 1 >= order_count))
    {
        log_queue_full(VehicleName);
        return;
    }
    // When the driver stands at the top slot and the order there is below Shunt, the top moves up
    // one, so that the order being carried out is not overwritten. The check above reserves room
    // for this extra slot.
    if (OrderPos == OrderTop && Orders[OrderTop] < Shunt)
    {
        ++OrderTop;
    }
    if (Orders[OrderTop] != Order)
    {
        Orders[OrderTop] = Order;
        ++OrderTop;
    }
    if (OrderTop >= order_count)
    {
        log_queue_full(VehicleName);
    }
    LogOrders("OrderPush: [" + OrderName(Order) + "]", true);
}

void TAIDriver::JumpToFirstOrder()
{
    // Slot 0 is the resting slot, so the first order is at 1, and the top must not lie below it.
    OrderPos = 1;
    if (OrderTop == 0)
    {
        OrderTop = 1;
    }
    OrderCheck();
    LogOrders("JumpToFirstOrder", true);
}

// Ends the current order and starts the next. OrderCheck runs on each path, since it applies the
// side effects of the order that has become current.
void TAIDriver::JumpToNextOrder(bool KeepCombined)
{
    auto const current = CurrentOrder();
    if ((current & Change_direction) != 0 && current != Change_direction && !KeepCombined)
    {
        // A combined order is done in two parts: the turn is struck off and the rest stays in the
        // same slot. Change_direction + Shunt becomes Shunt, and the position does not move.
        Orders[OrderPos] = current & ~Change_direction;
        OrderCheck();
        return;
    }
    if (current != Wait_for_orders)
    {
        // Wraps to the resting slot 0 after the last slot. A waiting driver stays where it is.
        OrderPos = (OrderPos + 1) % order_count;
    }
    OrderCheck();
    LogOrders("JumpToNextOrder", true);
}

// Applies what the current order needs on becoming current: lights, consist, coupling and
// timetable flags, and the direction. It works from one reading of the order, taken before the
// queue can be cleared below.
void TAIDriver::OrderCheck()
{
    auto const order = CurrentOrder();
    if (order != Obey_train)
    {
        LightsFront = -1;
        LightsRear = -1;
    }
    if ((order & driving_orders) != 0)
    {
        CheckConsist(0);
    }
    if ((order & (Connect | Shunt | Loose_shunt)) != 0)
    {
        DriveFlags |= drive_flag::coupling;
    }
    // The turn comes first, and the switch below is skipped. For a combined order it is reached
    // later, when JumpToNextOrder removes the bit and calls this method again.
    if ((order & Change_direction) != 0)
    {
        DirectionOrder = -Direction;
        return;
    }
    switch (order)
    {
    case Wait_for_orders:
        // Running into an empty slot resets the whole queue, so after the last order the position
        // is 0 again and the next push lands in slot 1.
        OrdersClear();
        break;
    case Connect:
        DriveFlags &= ~drive_flag::obey_timetable;
        break;
    case Disconnect:
        UncoupleCount = std::max(UncoupleCount, 0);
        break;
    case Obey_train:
        DriveFlags |= drive_flag::obey_timetable;
        break;
    default:
        break;
    }
}

// Builds the queue from the timetable and then starts it according to Value: 0 leaves the driver
// standing, 1 or more lets it go with that speed allowed, and the values between prepare a start
// with speed 0. For example, one turning point on the way, a train driven from both ends and no
// shunting start give Prepare_engine, Obey_train, Change_direction, Obey_train, Shunt.
void TAIDriver::OrdersInit(double Value)
{
    OrdersClear();
    OrderPush(Prepare_engine);
    auto const& timetable = Timetable;
    if (timetable.station_count != 0)
    {
        bool const shunting = (Value > 0.0 && Value < 0.02) ||
                              (timetable.CurrentEntryHasMark() && (DriveFlags & drive_flag::driven_from_both_ends) != 0 &&
                               timetable.entries[1].station_name == timetable.relation_from);
        OrderPush(shunting ? Shunt : Obey_train);
        if (debugmode)
        {
            write_log("/* Timetable: " + timetable.RelationText());
        }
        int const last = std::min(timetable.station_count, TTimetable::max_stations);
        for (int i = 0; i <= last; ++i)
        {
            auto const& entry = timetable.entries[i];
            if (debugmode)
            {
                write_log(entry.station_name + " " + std::to_string(entry.arrival_hour) + ":" +
                          format_string("%f", entry.arrival_minute) + ", " + std::to_string(entry.departure_hour) +
                          ":" + format_string("%f", entry.departure_minute) + " " + entry.station_info);
            }
            // The @ in the remarks marks a station where the train turns. A train not driven from
            // both ends uncouples there and shunts instead.
            if (!contains_char(entry.station_info, '@'))
            {
                continue;
            }
            if ((DriveFlags & drive_flag::driven_from_both_ends) != 0)
            {
                OrderPush(Change_direction);
            }
            else
            {
                OrderPush(Disconnect);
                OrderPush(Shunt);
            }
            // After a turn at the last station there is no further run, so no Obey_train follows.
            if (i < timetable.station_count)
            {
                OrderPush(Obey_train);
            }
        }
        if (debugmode)
        {
            write_log("*/");
        }
    }
    OrderPush(Shunt);
    if (Value != 0.0)
    {
        // For example, 0.01 selects start_mode and clears start_mode_other, while 0.5 adds
        // start_mode_other.
        if (Value >= 1.0 || Value < 0.02)
        {
            DriveFlags = (DriveFlags | drive_flag::start_mode) & ~drive_flag::start_mode_other;
        }
        else
        {
            DriveFlags |= drive_flag::start_mode_other;
        }
        JumpToFirstOrder();
        WaitTimer = -WaitTime;
        if (Value >= 1.0)
        {
            StopReason = stop_none;
            bool const rail = OccupiedPhysics != nullptr && (OccupiedPhysics->Category & 1) != 0;
            // The mask test passes only with bit 0x100 set and both 0x400 and 0x10 clear.
            if (rail && (CurrentOrder() & (Prepare_engine | driving_orders)) != 0 && (DriveFlags & 0x510) == 0x100 &&
                OccupiedPhysics->Speed < 1.0)
            {
                DriveFlags |= 0x200;
            }
            VelocityNext = -1.0;
        }
        else
        {
            VelocityNext = 0.0;
            StopReason = stop_off;
            Value = 0.0;
        }
    }
    else
    {
        WaitTimer = -WaitTime;
        VelocityNext = 0.0;
        StopReason = stop_off;
    }
    VelocityAllowed = Value;
    LogOrders("OrdersInit", debugmode);
}

void TAIDriver::LogOrders(std::string const& Title, bool ListAll) const
{
    write_log("New order for [" + VehicleName + "]: " + Title, log_type::generic);
    if (!ListAll)
    {
        return;
    }
    for (int i = 0; i < order_count; ++i)
    {
        write_log((i == OrderPos ? ">" : " ") + std::to_string(i) + ": " + OrderName(Orders[i]), log_type::generic);
        // Slot 0 normally holds Wait_for_orders, so only a later one ends the listing.
        if (i > 0 && Orders[i] == Wait_for_orders)
        {
            break;
        }
    }
}

std::string TAIDriver::OrderName(std::int32_t Order)
{
    if (auto const* text = text_of(Order); text != nullptr)
    {
        return text->name;
    }
    // The call with the bit removed cannot recurse again. Change_direction alone was already found
    // in the table.
    if ((Order & Change_direction) != 0)
    {
        return std::string("Change_direction") + " + " + OrderName(Order & ~Change_direction);
    }
    return "Undefined";
}

std::string TAIDriver::OrderDescription() const
{
    auto const current = CurrentOrder();
    if ((current & Change_direction) != 0 && (DriveFlags & drive_flag::hide_direction_change) == 0)
    {
        return translated("Change direction");
    }
    auto const order = current & ~Change_direction;
    if (order == Disconnect)
    {
        // A negative count means there is nothing to uncouple, and the text is that of waiting.
        // With 3, the English text is "Uncouple the engine plus 3 next vehicles".
        if (UncoupleCount < 0)
        {
            return translated("Wait for orders");
        }
        std::array<char, 64> part{};
        if (UncoupleCount == 0)
        {
            std::snprintf(part.data(), part.size(), "%s", translated("the engine"));
        }
        else if (UncoupleCount == 1)
        {
            std::snprintf(part.data(), part.size(), "%s", translated("the engine plus the next vehicle"));
        }
        else
        {
            std::snprintf(part.data(), part.size(), translated_format("the engine plus %d next vehicles"),
                          UncoupleCount);
        }
        // snprintf cuts a translation that is too long for the buffer, so the text stays
        // terminated.
        std::array<char, 64> text{};
        std::snprintf(text.data(), text.size(), translated_format("Uncouple %s"), part.data());
        return text.data();
    }
    auto const* text = text_of(order);
    return text != nullptr ? translated(text->description) : std::string();
}

std::string TAIDriver::TimetableText() const
{
    if (NextStationName == "[End of route]")
    {
        return {};
    }
    std::string text = ascii_transliterate(NextStationName, true);
    // Only the name is given when no valid current entry exists; this also keeps a negative index
    // away from the entries.
    if (Timetable.RouteFinished() || Timetable.current_index < 0)
    {
        return text;
    }
    auto const& entry = Timetable.entries[Timetable.current_index];
    // A negative hour means the time is not given, so arrival and departure are left out
    // independently.
    if (entry.arrival_hour >= 0)
    {
        text += "  przyj." + std::to_string(entry.arrival_hour) + ":" +
                format_minutes_fraction(entry.arrival_minute, true, 3);
    }
    if (entry.departure_hour >= 0)
    {
        text += " odj." + std::to_string(entry.departure_hour) + ":" +
                format_minutes_fraction(entry.departure_minute, true, 3);
    }
    return text;
}

void TAIDriver::HandleExternalCommand(std::string const& Command, double Value1, double Value2,
                                      glm::dvec3 const& Location, std::int32_t Reason)
{
    // the events give the location in the vehicle axes (-x, z, y); the swap is its own inverse
    glm::dvec3 const scenery{-Location.x, Location.z, Location.y};
    auto const handle = event_hooks::installed().handle_command;
    // The installed handler has the first say, and a command it takes goes no further.
    if (handle != nullptr && handle(*this, Command, Value1, Value2, &scenery, Reason))
    {
        return;
    }
    if (OccupiedPhysics != nullptr)
    {
        // The vehicle gets Location as it came in, not the swapped copy. Without a vehicle the
        // command is dropped.
        OccupiedPhysics->PostCommand(Command, Value1, Value2, Location);
    }
}
