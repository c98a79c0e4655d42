// The motion telemetry client against a loopback UDP receiver: the record's values for known motions and attitudes,
// the rear cab's signs, the pause, the interval, steps without time, the first records after the start, and the
// messages of a client that cannot connect.
#include "fake_simulation.h"
#include "main_loop_test_support.h"

#include "application/motion_telemetry.h"
#include "application/standin_modes.h"
#include "core/globals.h"
#include "core/timer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

using namespace loop_test;
using values = std::array<float, 10>;

// A socket on 127.0.0.1 with a port the system picked.
class loopback_socket
{
public:
    // The type picks UDP for the receiver or TCP for the port that refuses connections. The checks
    // are EXPECT, since a fatal ASSERT cannot be used in a constructor.
    explicit loopback_socket(int type) : fd(::socket(AF_INET, type | SOCK_CLOEXEC, 0))
    {
        // Zeroing leaves the port at 0, which tells the system to choose a free one; getsockname
        // then reads the choice back into the same structure.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr const*>(&address), sizeof(address)), 0);
        socklen_t size = sizeof(address);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
        // Kept as text because the telemetry settings take the port as a string.
        port = std::to_string(ntohs(address.sin_port));
    }
    ~loopback_socket() { ::close(fd); }

    // The next datagram's ten floats and its tail; none within the wait.
    std::optional<values> record(int milliseconds = 2000)
    {
        // poll gives 1 when a datagram waits, 0 at the timeout and -1 on an error; the last two
        // both come back as no record.
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, milliseconds) != 1)
        {
            return std::nullopt;
        }
        // Larger than the 48 bytes expected, so a datagram that is too long shows up as a wrong
        // size instead of being cut to fit.
        std::array<std::uint8_t, 64> data{};
        ssize_t const size = ::recv(fd, data.data(), data.size(), 0);
        EXPECT_EQ(size, 48);
        values result{};
        // The first 40 bytes are ten floats in the machine's own byte order; the loop below wants
        // the remaining 8 bytes to be zero.
        std::memcpy(result.data(), data.data(), sizeof(result));
        for (std::size_t i = 40; i < 48; ++i)
        {
            EXPECT_EQ(data[i], 0) << "byte " << i;
        }
        // The tenth float has no name in the field enum below; each record must carry 1 there.
        EXPECT_FLOAT_EQ(result[9], 1.f);
        return result;
    }
    // Waits 50 ms of real time, which the test clock does not shorten. A record that does arrive
    // is used up by the check.
    bool quiet() { return !record(50); }

    int fd;
    std::string port;
};

// Positions in the record's float array, so the order of the names is the order on the wire and
// must not be changed on its own.
enum field
{
    time_field,
    speed,
    vertical,
    longitudinal,
    lateral,
    pitch,
    roll,
    yaw,
    yaw_rate
};

// Points the telemetry settings at the receiver's port and makes the fake vehicle the driven one.
// A test that needs other settings changes them before it builds its client.
class motion_telemetry_test : public environment
{
protected:
    void SetUp() override
    {
        environment::SetUp();
        Global.pause_state = 0;
        // Filled by position, so the values must keep the order of the structure's members. The
        // interval of 0 lets each frame send, which the tests that read one record per frame
        // depend on.
        Global.motiontelemetry = {true, "udp", "127.0.0.1", receiver.port, 0.f, true, false, false, 1.f};
        driven_cab().driven = &vehicle;
    }
    void TearDown() override
    {
        Global.motiontelemetry = {};
        Global.pause_state = 0;
        // A negative override hands the time step back to the clock; a test that forced a step of
        // 0 would otherwise stop time for later ones.
        timer_set_delta_override(-1.0);
        environment::TearDown();
    }

    // one frame of 20 ms
    static void frame(motion_telemetry& client)
    {
        // The order matters: the clock moves, the timer measures the step, and only then does the
        // client look at it.
        test_clock::advance_ms(20.0);
        timer_update(Global.pause_state != 0);
        client.update();
    }

    loopback_socket receiver{SOCK_DGRAM};
    fake_vehicle vehicle{"ep07"};
};

TEST_F(motion_telemetry_test, a_level_vehicle_standing_with_gravity_reads_one_g_and_no_attitude)
{
    // Made before the client, so that it catches the message logged while the client connects.
    log_lines const log;
    motion_telemetry client;
    EXPECT_EQ(log.count_starting_with("motiontelemetry: socket connected"), 1u);
    log_service_start();
    ASSERT_TRUE(client.connected());
    for (int i = 0; i < 3; ++i)
    {
        frame(client);
        auto const record = receiver.record();
        ASSERT_TRUE(record);
        EXPECT_FLOAT_EQ((*record)[time_field], static_cast<float>(timer_sim_total()));
        // With gravity included, a vehicle at rest feels exactly 1 g upwards, so the field is in
        // units of g.
        EXPECT_FLOAT_EQ((*record)[vertical], 1.f);
        EXPECT_FLOAT_EQ((*record)[pitch], 0.f);
        EXPECT_FLOAT_EQ((*record)[roll], 0.f);
        EXPECT_FLOAT_EQ((*record)[longitudinal], 0.f);
        EXPECT_FLOAT_EQ((*record)[lateral], 0.f);
        EXPECT_FLOAT_EQ((*record)[speed], 0.f);
        EXPECT_FLOAT_EQ((*record)[yaw_rate], 0.f);
    }
}

TEST_F(motion_telemetry_test, the_rear_cab_flips_every_sign_but_the_vertical_one)
{
    // moving, pitched, rolled and turning, with the physics accelerations in the record
    Global.motiontelemetry.includegravity = true;
    double const t = 0.1;
    // A unit vector with a heading of 0.3 and a climb of 0.1 radians, so pitch, yaw and both parts
    // of the motion differ from zero.
    vehicle.axes.forward = {std::sin(0.3) * std::cos(t), std::sin(t), std::cos(0.3) * std::cos(t)};
    vehicle.axes.up = glm::normalize(glm::dvec3{0.05, 1.0, -0.1});
    vehicle.axes.side = glm::normalize(glm::cross(vehicle.axes.forward, vehicle.axes.up));
    vehicle.physics.speed = 15.0;
    vehicle.physics.longitudinal_acceleration = 0.6;
    vehicle.physics.lateral_acceleration = 0.4;
    vehicle.physics.vertical_acceleration = 0.2;

    // Runs the same three frames for either cab. The new client starts without motion history, and
    // the place and the forward axis are put back, so the active cab is the only difference
    // between the two runs.
    auto run = [&](int active_cab)
    {
        vehicle.physics.active_cab = active_cab;
        vehicle.place = {0.0, 0.0, 0.0};
        motion_telemetry client;
        std::vector<values> records;
        for (int i = 0; i < 3; ++i)
        {
            vehicle.place += glm::dvec3(0.3, 0.02, 0.2);
            vehicle.axes.forward = glm::normalize(vehicle.axes.forward + glm::dvec3(0.01, 0.0, 0.0));
            frame(client);
            auto record = receiver.record();
            EXPECT_TRUE(record);
            // A missing record becomes zeros, so the list keeps three entries and the comparison
            // below can still index it.
            records.push_back(record.value_or(values{}));
        }
        vehicle.axes.forward = {std::sin(0.3) * std::cos(t), std::sin(t), std::cos(0.3) * std::cos(t)};
        return records;
    };
    auto const front = run(1);
    auto const rear = run(-1);
    for (std::size_t i = 0; i < front.size(); ++i)
    {
        SCOPED_TRACE(i);
        // Time is left out because it runs on between the two runs; the vertical value is compared
        // separately since it keeps its sign.
        for (auto const f : {speed, longitudinal, lateral, pitch, roll, yaw, yaw_rate})
        {
            EXPECT_FLOAT_EQ(rear[i][f], -front[i][f]) << "field " << f;
        }
        EXPECT_FLOAT_EQ(rear[i][vertical], front[i][vertical]);
        // Zero equals minus zero, so without these checks the sign comparison would also pass for
        // fields that were never filled.
        EXPECT_NE(front[i][speed], 0.f);
        EXPECT_NE(front[i][pitch], 0.f);
        EXPECT_NE(front[i][roll], 0.f);
    }
    // Yaw rate needs an earlier heading to compare with, so the last record is the one checked.
    EXPECT_NE(front[2][yaw_rate], 0.f);
}

// The same client sends again at the end, which shows that the silence came from the pause and the
// missing vehicle and not from a dead connection.
TEST_F(motion_telemetry_test, nothing_is_sent_while_paused_or_without_a_driven_vehicle)
{
    motion_telemetry client;
    Global.pause_state = 1;
    frame(client);
    frame(client);
    EXPECT_TRUE(receiver.quiet());
    Global.pause_state = 0;
    driven_cab().driven = nullptr;
    frame(client);
    EXPECT_TRUE(receiver.quiet());
    driven_cab().driven = &vehicle;
    frame(client);
    EXPECT_TRUE(receiver.record());
}

TEST_F(motion_telemetry_test, an_interval_of_0_sends_every_frame_and_a_longer_one_at_most_once_in_it)
{
    {
        motion_telemetry client;
        for (int i = 0; i < 5; ++i)
        {
            frame(client);
            EXPECT_TRUE(receiver.record()) << "frame " << i;
        }
    }
    // Frames 1, 4 and 7 send: 40 ms after a record is still inside the 50 ms interval, 60 ms is
    // past it. Seven frames thus give three records.
    Global.motiontelemetry.updatetime = 0.05f; // 20 ms frames: the first, then every third
    motion_telemetry client;
    int received = 0;
    for (int i = 0; i < 7; ++i)
    {
        frame(client);
        received += receiver.record(50) ? 1 : 0;
    }
    EXPECT_EQ(received, 3);
}

TEST_F(motion_telemetry_test, a_step_without_simulated_time_sends_nothing)
{
    motion_telemetry client;
    // The clock still moves 20 ms in frame(), but the override makes the measured step 0, so there
    // is nothing to divide a change of motion by.
    timer_set_delta_override(0.0);
    frame(client);
    EXPECT_TRUE(receiver.quiet());
    timer_set_delta_override(-1.0);
    frame(client);
    EXPECT_TRUE(receiver.record());
}

TEST_F(motion_telemetry_test, the_first_records_of_a_moving_vehicle_show_no_jump_from_rest)
{
    // 10 m/s straight ahead, accelerations measured from the motion, no gravity
    Global.motiontelemetry.includegravity = false;
    Global.motiontelemetry.fwdposbased = true;
    Global.motiontelemetry.latposbased = true;
    Global.motiontelemetry.axlebumpscale = 0.f;
    // Far from the origin on purpose: a client that took the origin or a standstill as its earlier
    // state would report a huge acceleration in its first records.
    vehicle.place = {500.0, 10.0, -200.0};
    motion_telemetry client;
    for (int i = 0; i < 4; ++i)
    {
        vehicle.place.z += 10.0 * 0.02;
        frame(client);
        auto const record = receiver.record();
        ASSERT_TRUE(record);
        EXPECT_NEAR((*record)[longitudinal], 0.f, 1e-3) << "record " << i;
        EXPECT_NEAR((*record)[vertical], 0.f, 1e-3) << "record " << i;
        EXPECT_NEAR((*record)[lateral], 0.f, 1e-3) << "record " << i;
    }
    // a change of speed shows: 10 m/s to 10.981 m/s in 20 ms is 5 g
    vehicle.place.z += 10.981 * 0.02;
    frame(client);
    auto const record = receiver.record();
    ASSERT_TRUE(record);
    EXPECT_NEAR((*record)[longitudinal], 5.f, 1e-2);
}

TEST_F(motion_telemetry_test, attitude_of_rolled_pitched_and_upright_vehicles)
{
    double const ten = 10.0 / 57.29577951308232;
    // facing world z, rolled 10 degrees
    auto const rolled = attitude_of({0.0, 0.0, 1.0}, {std::sin(ten), std::cos(ten), 0.0});
    EXPECT_NEAR(rolled.roll, ten, 1e-9);
    EXPECT_NEAR(rolled.pitch, 0.0, 1e-9);
    // facing world x, nose up 10 degrees
    auto const pitched = attitude_of({std::cos(ten), std::sin(ten), 0.0}, {-std::sin(ten), std::cos(ten), 0.0});
    // Nose up gives a negative pitch, and the last line of the test agrees: straight up is minus a
    // quarter turn.
    EXPECT_NEAR(pitched.pitch, -ten, 1e-9);
    EXPECT_NEAR(pitched.roll, 0.0, 1e-9);
    EXPECT_NEAR(pitched.yaw, 3.14159265358979 / 2, 1e-9);
    // pointing straight up, and with the up vector along the forward one: no roll to tell, and no NaN
    for (auto const& [forward, up] :
         {std::pair{glm::dvec3{0, 1, 0}, glm::dvec3{1, 0, 0}}, std::pair{glm::dvec3{0, -1, 0}, glm::dvec3{0, 0, 1}},
          std::pair{glm::dvec3{0, 0, 1}, glm::dvec3{0, 0, 1}}})
    {
        auto const attitude = attitude_of(forward, up);
        EXPECT_TRUE(std::isfinite(attitude.pitch) && std::isfinite(attitude.roll) && std::isfinite(attitude.yaw));
        EXPECT_EQ(attitude.roll, 0.0);
    }
    EXPECT_NEAR(attitude_of({0, 1, 0}, {1, 0, 0}).pitch, -3.14159265358979 / 2, 1e-9);
}

// 179 and -179 degrees are two degrees apart, while their plain difference is 358. The rate has to
// come from the short way, about 0.0349 rad in 0.02 s or 1.745 rad/s; the sign is left open.
TEST_F(motion_telemetry_test, yaw_rate_turns_the_short_way_across_the_back)
{
    double const just_left = 179.0 / 57.29577951308232;
    vehicle.axes.forward = {std::sin(just_left), 0.0, -std::cos(just_left)};
    motion_telemetry client;
    frame(client);
    // Reading this record off matters: otherwise the next read would return it instead of the
    // second frame's.
    ASSERT_TRUE(receiver.record());
    double const just_right = -179.0 / 57.29577951308232;
    vehicle.axes.forward = {std::sin(just_right), 0.0, -std::cos(just_right)};
    frame(client);
    auto const record = receiver.record();
    ASSERT_TRUE(record);
    // two degrees in 20 ms
    EXPECT_NEAR(std::abs((*record)[yaw_rate]), 2.0 / 57.29577951308232 / 0.02, 1e-3);
}

TEST_F(motion_telemetry_test, a_client_that_cannot_connect_says_why_and_sends_nothing)
{
    loopback_socket unheard(SOCK_STREAM); // bound, never listening: a connection is refused
    struct case_
    {
        char const* proto;
        char const* port;
        char const* message;
    };
    for (auto const& c : {case_{"udp", "no-such-service", "motiontelemetry: getaddrinfo failed"},
                          case_{"tcp", unheard.port.c_str(), "motiontelemetry: failed to connect socket"}})
    {
        SCOPED_TRACE(c.message);
        Global.motiontelemetry.proto = c.proto;
        Global.motiontelemetry.port = c.port;
        // A new log for each case, so that the count of 1 covers this client alone.
        log_lines const log;
        motion_telemetry client;
        // A frame with a failed connection must pass without sending; the receiver is checked once
        // after both cases.
        frame(client);
        EXPECT_FALSE(client.connected());
        EXPECT_EQ(log.count_starting_with(c.message), 1u);
        log_service_start();
    }
    EXPECT_TRUE(receiver.quiet());
}

TEST_F(motion_telemetry_test, the_driving_mode_makes_the_client_when_configured_and_polls_it_every_frame)
{
    {
        Global.motiontelemetry.enable = false;
        standin::driver_mode without;
        without.on_event_poll();
        EXPECT_TRUE(receiver.quiet());
    }
    Global.motiontelemetry.enable = true;
    standin::driver_mode driving;
    for (int i = 0; i < 2; ++i)
    {
        test_clock::advance_ms(20.0);
        // The mode's update takes the place that timer_update has in frame(): it comes after the
        // clock has moved and before the poll that sends.
        driving.update();
        driving.on_event_poll();
        EXPECT_TRUE(receiver.record()) << "frame " << i;
    }
}

} // namespace
