/*
 * Checks how a TAIDriver keeps its queue of orders: how orders enter it, how the position moves
 * through it, and how it is named, logged, described and built from a timetable. The queue tests
 * use a driver with no vehicle, set its fields directly and read the result back. Orders start at
 * entry 1, OrderPos is the current entry and OrderTop the end of the filled part. The translation
 * table and the command hook are shared state, so guard objects reset or restore them.
 */
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ai/driver.h"
#include "core/globals.h"
#include "core/translation.h"
#include "events/event_hooks.h"
#include "physics/vehicle_parameters.h"
#include "tests/ai/ai_fixture.h"
#include "tests/support/log_lines.h"

namespace
{

// Entry 0 is copied even when it is zero; after it the copy ends with the first zero, which is
// kept. It goes by zeros and not by OrderTop, so entries left beyond OrderTop show up too.
std::vector<std::int32_t> queue_of(TAIDriver const& Driver)
{
    std::vector<std::int32_t> orders;
    for (int i = 0; i < TAIDriver::order_count; ++i)
    {
        orders.push_back(Driver.Orders[i]);
        if (i > 0 && Driver.Orders[i] == 0)
        {
            break;
        }
    }
    return orders;
}

// A driver outside any vehicle whose queue holds the orders from entry 1 on, the current one at Position.
struct queued_driver
{
    TAIDriver driver{true, nullptr, true};

    // Writes the entries directly, without OrderPush and its checks, so the orders must fit behind
    // entry 0. Three orders fill entries 1 to 3 and put OrderTop at 4.
    queued_driver(std::vector<std::int32_t> const& Orders, int Position)
    {
        for (std::size_t i = 0; i < Orders.size(); ++i)
        {
            driver.Orders[i + 1] = Orders[i];
        }
        driver.OrderTop = static_cast<int>(Orders.size()) + 1;
        driver.OrderPos = Position;
    }
};

std::size_t order_lines(log_lines const& Log)
{
    return Log.count_starting_with("New order for [");
}

TEST(OrderQueue, OrderNextReplacesTheDrivingModeOrPutsATaskAheadOfIt)
{
    {
        queued_driver d({Prepare_engine, Obey_train, Shunt}, 2);
        d.driver.OrderNext(Shunt);
        // The new Shunt replaces Obey_train at the current entry 2 and OrderTop drops from 4 to 3.
        // The old Shunt in entry 3 is not erased, which is why queue_of lists two.
        EXPECT_EQ(queue_of(d.driver), (std::vector<std::int32_t>{0, Prepare_engine, Shunt, Shunt, 0}));
        EXPECT_EQ(d.driver.OrderPos, 2);
        EXPECT_EQ(d.driver.OrderTop, 3);
        // the same order again does nothing, not even a log line
        log_lines log;
        d.driver.OrderNext(Shunt);
        EXPECT_EQ(d.driver.OrderTop, 3);
        EXPECT_EQ(order_lines(log), 0u);
    }
    {
        // at position 0 the order goes to entry 1
        TAIDriver driver(true, nullptr, false);
        driver.OrderNext(Prepare_engine);
        EXPECT_EQ(driver.OrderPos, 1);
        EXPECT_EQ(queue_of(driver), (std::vector<std::int32_t>{0, Prepare_engine, 0}));
        EXPECT_EQ(driver.OrderTop, 2);
    }
    {
        // a task steps over the pending tasks to an equal one or to the driving mode
        queued_driver d({Prepare_engine, Connect, Obey_train}, 1);
        d.driver.OrderNext(Connect);
        EXPECT_EQ(queue_of(d.driver), (std::vector<std::int32_t>{0, Prepare_engine, Connect, Obey_train, 0}));
        EXPECT_EQ(d.driver.OrderTop, 3);
        d.driver.OrderNext(Disconnect);
        // Disconnect passes over Connect in entry 2 and lands in entry 3, where it overwrites
        // Obey_train.
        EXPECT_EQ(queue_of(d.driver), (std::vector<std::int32_t>{0, Prepare_engine, Connect, Disconnect, 0}));
    }
}

TEST(OrderQueue, OrderPushAppendsOnceAndStopsAtAFullQueue)
{
    {
        // Shunt is already at OrderTop: not written again, but logged
        queued_driver d({Prepare_engine, Obey_train, Shunt}, 1);
        // The constructor left OrderTop at 4; with 3 it points at the Shunt already stored there,
        // the case in which the push finds its order in place.
        d.driver.OrderTop = 3;
        log_lines log;
        d.driver.OrderPush(Shunt);
        EXPECT_EQ(d.driver.OrderTop, 3);
        EXPECT_EQ(log.count_starting_with("New order for []: OrderPush: [Shunt]"), 1u);
    }
    {
        // pushing at the current task keeps the task
        queued_driver d({Prepare_engine}, 1);
        // With OrderTop equal to OrderPos a plain write at OrderTop would overwrite the current
        // Prepare_engine, so the push goes to entry 2 and OrderTop ends at 3.
        d.driver.OrderTop = 1;
        d.driver.OrderPush(Obey_train);
        EXPECT_EQ(queue_of(d.driver), (std::vector<std::int32_t>{0, Prepare_engine, Obey_train, 0}));
        EXPECT_EQ(d.driver.OrderTop, 3);
    }
    // tasks all the way: OrderNext of another task scans to the end too
    TAIDriver driver(true, nullptr, false);
    // With 64 entries this makes 62 pushes, into entries 1 to 62. The next push takes the last
    // entry, 63, moves OrderTop to 64 and already logs a bad order.
    for (int i = 1; i < TAIDriver::order_count - 1; ++i)
    {
        driver.OrderPush(i % 2 == 0 ? Prepare_engine : Release_engine);
    }
    {
        log_lines log;
        driver.OrderPush(Release_engine);
        EXPECT_EQ(driver.OrderTop, 64);
        EXPECT_EQ(driver.Orders[63], Release_engine);
        EXPECT_EQ(log.count_starting_with("Bad orders: "), 1u);
    }
    // From here on both calls must be refused, with a log line each and the queue untouched. The
    // second round shows that a refusal does not move OrderTop on past the end.
    auto const before = driver.Orders;
    for (int push = 64; push <= 65; ++push)
    {
        SCOPED_TRACE(push);
        log_lines log;
        driver.OrderPush(Bank);
        driver.OrderNext(Connect);
        EXPECT_EQ(driver.Orders, before);
        EXPECT_EQ(driver.OrderTop, 64);
        EXPECT_EQ(driver.OrderPos, 0);
        EXPECT_EQ(log.count_starting_with("Bad orders: the order queue of [] is full"), 2u);
    }
}

TEST(OrderQueue, JumpsMoveThePositionAndTakeTheOrder)
{
    queued_driver d({Change_direction | Shunt, Obey_train}, 1);
    d.driver.Direction = 1;
    // The false argument finishes only the Change_direction part of the combined entry: the
    // position stays at 1 and 4 + 32 becomes 32, Shunt, which is taken at once and sets the
    // coupling flag.
    d.driver.JumpToNextOrder(false);
    EXPECT_EQ(d.driver.OrderPos, 1);
    EXPECT_EQ(d.driver.Orders[1], Shunt);
    EXPECT_NE(d.driver.DriveFlags & drive_flag::coupling, 0);
    d.driver.Orders[1] = Change_direction | Shunt;
    d.driver.JumpToNextOrder(true);
    EXPECT_EQ(d.driver.OrderPos, 2);
    EXPECT_NE(d.driver.DriveFlags & drive_flag::obey_timetable, 0);
    d.driver.OrderPos = 63;
    d.driver.Orders[63] = Shunt;
    d.driver.JumpToNextOrder(true);
    // from the last entry on to entry 0, which clears the queue: the driver waits for orders
    EXPECT_EQ(d.driver.OrderPos, 0);
    EXPECT_EQ(d.driver.Orders[1], 0);
    EXPECT_EQ(d.driver.OrderTop, 1);

    queued_driver c({Change_direction, Disconnect}, 0);
    c.driver.Direction = -1;
    c.driver.LightsFront = 5;
    // Taking Change_direction asks for the opposite of the current Direction, here 1 from -1, and
    // resets LightsFront, which was set to 5 so that the reset to -1 shows.
    c.driver.JumpToFirstOrder();
    EXPECT_EQ(c.driver.OrderPos, 1);
    EXPECT_EQ(c.driver.DirectionOrder, 1);
    EXPECT_EQ(c.driver.LightsFront, -1);
    c.driver.JumpToNextOrder(false);
    EXPECT_EQ(c.driver.UncoupleCount, 0);
}

TEST(OrderQueue, NamesAndTheLogListing)
{
    struct
    {
        std::int32_t order;
        std::string name;
    } const cases[] = {{0, "Wait_for_orders"}, {32, "Shunt"}, {512, "Jump_to_first_order"},
                       {4 + 32, "Change_direction + Shunt"}, {4 + 128, "Change_direction + Obey_train"},
                       {3, "Undefined"}, {4 + 3, "Change_direction + Undefined"}, {1024, "Undefined"}};
    // The Change_direction bit, 4, becomes a prefix and the rest is looked up as one whole value,
    // not bit by bit: 7 leaves 3, which has no name, hence Change_direction + Undefined.
    for (auto const& c : cases)
    {
        EXPECT_EQ(TAIDriver::OrderName(c.order), c.name) << c.order;
    }

    queued_driver d({Prepare_engine, Obey_train, Shunt}, 2);
    d.driver.VehicleName = "KQ01-001";
    log_lines log;
    d.driver.LogOrders("Test", true);
    EXPECT_EQ(log.take(), (std::vector<std::string>{"New order for [KQ01-001]: Test", " 0: Wait_for_orders",
                                                    " 1: Prepare_engine", ">2: Obey_train", " 3: Shunt",
                                                    " 4: Wait_for_orders"}));
}

// A timetable of four stations, the third of which splits the train.
void four_stations(TTimetable& Timetable)
{
    Timetable.station_count = 4;
    Timetable.relation_from = "A";
    for (int i = 1; i <= 4; ++i)
    {
        Timetable.entries[i].station_name = std::string(1, static_cast<char>('A' + i - 1));
    }
    Timetable.entries[3].station_info = "@";
}

TEST(OrderQueue, OrdersInitBuildsTheQueueOfTheTimetable)
{
    TAIDriver driver(true, nullptr, true);
    four_stations(driver.Timetable);
    // The way to C is one Obey_train, the split there adds Disconnect, Shunt and a new Obey_train
    // towards D, and a last Shunt ends the queue. The speed of 30 becomes VelocityAllowed.
    driver.OrdersInit(30.0);
    EXPECT_EQ(queue_of(driver), (std::vector<std::int32_t>{0, Prepare_engine, Obey_train, Disconnect, Shunt,
                                                           Obey_train, Shunt, 0}));
    EXPECT_EQ(driver.OrderPos, 1);
    EXPECT_DOUBLE_EQ(driver.WaitTimer, -65.0);
    EXPECT_DOUBLE_EQ(driver.VelocityAllowed, 30.0);
    EXPECT_DOUBLE_EQ(driver.VelocityNext, -1.0);
    EXPECT_EQ(driver.StopReason, stop_none);
    EXPECT_NE(driver.DriveFlags & drive_flag::start_mode, 0);
    EXPECT_EQ(driver.DriveFlags & drive_flag::start_mode_other, 0);

    // a consist driven from either end changes direction there instead
    TAIDriver both(true, nullptr, true);
    // Set before OrdersInit, which then puts a single Change_direction where the first driver got
    // Disconnect and Shunt.
    both.DriveFlags |= drive_flag::driven_from_both_ends;
    four_stations(both.Timetable);
    both.OrdersInit(0.0);
    EXPECT_EQ(queue_of(both), (std::vector<std::int32_t>{0, Prepare_engine, Obey_train, Change_direction,
                                                         Obey_train, Shunt, 0}));
    // 0 waits for orders
    EXPECT_EQ(both.OrderPos, 0);
    EXPECT_EQ(both.StopReason, stop_off);
    EXPECT_DOUBLE_EQ(both.VelocityNext, 0.0);

    // a slow start shunts, and starts waiting
    TAIDriver slow(true, nullptr, true);
    four_stations(slow.Timetable);
    // The 0.01 only selects the mode: it does not become the allowed speed, which is 0 with
    // stop_off, yet the queue starts at entry 1, unlike after 0.
    slow.OrdersInit(0.01);
    EXPECT_EQ(slow.Orders[2], Shunt);
    EXPECT_EQ(slow.OrderPos, 1);
    EXPECT_DOUBLE_EQ(slow.VelocityAllowed, 0.0);
    EXPECT_EQ(slow.StopReason, stop_off);

    // without stations: the engine, then shunting
    TAIDriver none(true, nullptr, true);
    none.OrdersInit(0.5);
    EXPECT_EQ(queue_of(none), (std::vector<std::int32_t>{0, Prepare_engine, Shunt, 0}));
    EXPECT_NE(none.DriveFlags & drive_flag::start_mode_other, 0);
}

// Keeps the one translation table empty around a test that fills it.
class translations_guard
{
public:
    // Clearing on entry as well as on exit makes the test start from an empty table; a second
    // guard in the same scope drops what the first one added.
    translations_guard() { translation_table_instance() = translation_table{}; }
    ~translations_guard() { translation_table_instance() = translation_table{}; }
    translations_guard(translations_guard const&) = delete;
    translations_guard& operator=(translations_guard const&) = delete;

    void add(std::string const& Po)
    {
        std::istringstream input(Po);
        while (translation_table_instance().parse_po(input))
        {
        }
    }
};

TEST(OrderQueue, TheDescriptionTakesOnlyTranslationsOfTheSameFormat)
{
    translations_guard translations;
    queued_driver d({Disconnect}, 1);
    struct
    {
        int count;
        std::string text;
    } const english[] = {{-2, "Wait for orders"},
                         {0, "Uncouple the engine"},
                         {1, "Uncouple the engine plus the next vehicle"},
                         {3, "Uncouple the engine plus 3 next vehicles"}};
    for (auto const& c : english)
    {
        d.driver.UncoupleCount = c.count;
        EXPECT_EQ(d.driver.OrderDescription(), c.text);
    }
    d.driver.Orders[1] = Change_direction | Shunt;
    EXPECT_EQ(d.driver.OrderDescription(), "Change direction");
    d.driver.DriveFlags |= drive_flag::hide_direction_change;
    EXPECT_EQ(d.driver.OrderDescription(), "Shunt according to signals");
    d.driver.Orders[1] = 3;
    EXPECT_EQ(d.driver.OrderDescription(), "");

    translations_guard polish;
    // The plural's msgstr has %s where its msgid has %d, so it is refused and the English stays,
    // while Uncouple %s keeps its format and is translated. The description for 3 vehicles
    // therefore mixes both languages.
    polish.add("msgid \"Uncouple %s\"\nmsgstr \"Odczep %s\"\n\n"
               "msgid \"the engine plus %d next vehicles\"\nmsgstr \"lokomotywe i %s wagony\"\n\n"
               "msgid \"Shunt according to signals\"\nmsgstr \"Manewruj\"\n");
    d.driver.Orders[1] = Shunt;
    EXPECT_EQ(d.driver.OrderDescription(), "Manewruj");
    d.driver.Orders[1] = Disconnect;
    d.driver.UncoupleCount = 3;
    EXPECT_EQ(d.driver.OrderDescription(), "Odczep the engine plus 3 next vehicles");

    translations_guard longer;
    longer.add("msgid \"Uncouple %s\"\nmsgstr \"Prosze uprzejmie odczepic od skladu pociagu %s\"\n");
    d.driver.UncoupleCount = 12345;
    auto const cut = d.driver.OrderDescription();
    // The text is limited to 63 characters: the translated part takes 44, "the engine plus " 16,
    // and 3 digits of 12345 still fit, so it ends in 123.
    EXPECT_EQ(cut.size(), 63u);
    EXPECT_EQ(cut, std::string("Prosze uprzejmie odczepic od skladu pociagu the engine plus 12345 next vehicles")
                       .substr(0, 63));
}

TEST(OrderQueue, TheTimetableTextShowsTheNextStopWithItsTimes)
{
    TAIDriver driver(true, nullptr, true);
    auto& timetable = driver.Timetable;
    four_stations(timetable);
    timetable.current_index = 2;
    timetable.entries[2].station_name = "Gdynia_Gl.";
    timetable.entries[2].arrival_hour = 7;
    timetable.entries[2].arrival_minute = 5.f;
    timetable.entries[2].departure_hour = 7;
    timetable.entries[2].departure_minute = 6.5f;
    driver.NextStationName = "Gdynia_Gl.";
    // Underscores become blanks. Minute 6.5 is written as 06 with its tenths as a raised digit,
    // the three bytes of a superscript 5; minute 5.0 gets no such digit.
    EXPECT_EQ(driver.TimetableText(), "Gdynia Gl.  przyj.7:05  odj.7:06\xE2\x81\xB5");
    timetable.entries[2].arrival_hour = -1;
    EXPECT_EQ(driver.TimetableText(), "Gdynia Gl. odj.7:06\xE2\x81\xB5");
    driver.NextStationName = "[End of route]";
    EXPECT_EQ(driver.TimetableText(), "");
}

// Records what the command handler is offered while it lives; it takes the commands it is told to.
class offered_commands
{
public:
    // The hook is a plain function pointer, so the lambda can capture nothing and the record is
    // static. Without clearing it, offers from an earlier object would be counted too.
    explicit offered_commands(bool Take) : m_previous(event_hooks::installed().handle_command)
    {
        taken = Take;
        offers.clear();
        event_hooks::installed().handle_command = [](TAIDriver&, std::string const& Command, double, double,
                                                     glm::dvec3 const* Location, int Reason)
        {
            // A missing location is recorded as NaN, which compares unequal to everything, so a
            // comparison with an expected place fails instead of reading through null.
            offers.push_back({Command, Location != nullptr ? *Location : glm::dvec3(NAN), Reason});
            return taken;
        };
    }
    ~offered_commands() { event_hooks::installed().handle_command = m_previous; }
    offered_commands(offered_commands const&) = delete;
    offered_commands& operator=(offered_commands const&) = delete;

    struct offer
    {
        std::string command;
        glm::dvec3 location;
        int reason;
    };
    static inline std::vector<offer> offers;
    static inline bool taken{false};

private:
    bool (*m_previous)(TAIDriver&, std::string const&, double, double, glm::dvec3 const*, int);
};

using ExternalCommand = AiScenery;

TEST_F(ExternalCommand, IsOfferedInSceneryAxesAndPostedAsReceived)
{
    read(vehicle("v", "series", "1", -50.0));
    auto& v = find("v");
    auto& driver = *v.OwnDriver;
    {
        offered_commands handler(false);
        // The refused command is offered with its location turned from (1, 2, 3) to (-1, 3, 2), x
        // negated and y and z swapped, but lands in CommandIn with the location as given.
        event_hooks::installed().handle_external_command(driver, "SetVelocity", 40.0, 20.0, {1.0, 2.0, 3.0}, 2);
        ASSERT_EQ(offered_commands::offers.size(), 1u);
        EXPECT_EQ(offered_commands::offers[0].command, "SetVelocity");
        EXPECT_EQ(offered_commands::offers[0].location, glm::dvec3(-1.0, 3.0, 2.0));
        EXPECT_EQ(offered_commands::offers[0].reason, 2);
        EXPECT_EQ(v.Physics->CommandIn.Command, "SetVelocity");
        EXPECT_EQ(v.Physics->CommandIn.Location, glm::dvec3(1.0, 2.0, 3.0));
        EXPECT_DOUBLE_EQ(v.Physics->CommandIn.Value1, 40.0);
    }
    {
        // The first block left SetVelocity in CommandIn; emptied, it shows that a command the
        // handler takes is not posted.
        v.Physics->CommandIn = {};
        offered_commands handler(true);
        driver.HandleExternalCommand("Wait_for_orders", 0.0, 0.0, {1.0, 2.0, 3.0}, 2);
        EXPECT_EQ(offered_commands::offers.size(), 1u);
        EXPECT_EQ(v.Physics->CommandIn.Command, "");
    }
}

} // namespace
