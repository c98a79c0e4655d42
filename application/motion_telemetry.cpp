/*
 * Derives motion cues from the driven vehicle's pose and sends them over one socket. The
 * constructor makes the only connection attempt; update() then waits out the interval, takes
 * velocity from the change of position and acceleration from the change of velocity, and passes
 * ten values to send(). Position, velocity and yaw carry over from one computed record to the
 * next, so a skipped call leaves them as they were.
 */
#include "application/motion_telemetry.h"

#include "application/player_cab.h"
#include "core/binary_stream.h"
#include "core/log.h"
#include "core/timer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <numbers>
#include <sstream>
#include <string>

#include <glm/geometric.hpp>

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

constexpr double gravity = 9.81;
constexpr double degrees_per_radian = 57.29577951308232;

// asin of a value that rounding may have carried just past ±1
double safe_asin(double value)
{
    return std::asin(std::clamp(value, -1.0, 1.0));
}

// An angle step taken the short way round, within (−π, π].
double angle_step(double from, double to)
{
    // std::remainder may return −π, which is moved to π. From 3.0 to −3.0 the raw difference of
    // −6.0 becomes about 0.283, so crossing ±π shows no spin.
    double step = std::remainder(to - from, 2.0 * std::numbers::pi);
    return step <= -std::numbers::pi ? step + 2.0 * std::numbers::pi : step;
}

} // namespace

// Roll comes from comparing the up vector made square to forward (g) with the one the same heading
// and pitch would have without roll (h).
vehicle_attitude attitude_of(glm::dvec3 const& forward, glm::dvec3 const& up)
{
    // the platform's frame has the z axis mirrored
    glm::dvec3 const f{forward.x, forward.y, -forward.z};
    glm::dvec3 const u{up.x, up.y, -up.z};

    vehicle_attitude result;
    result.pitch = safe_asin(-f.y);
    result.yaw = std::atan2(f.x, f.z);

    // Roll needs a horizontal heading and an up vector apart from the forward one: a vehicle pointing straight up
    // or down, or one whose vectors coincide, has no roll to tell.
    glm::dvec3 const across = glm::cross(u, f);
    // level, n and h hold their components in the order y, x, z: this is the horizontal side
    // vector (f.z, 0, −f.x), which is why z below pairs h.x with g.y.
    glm::dvec3 const level{0.0, f.z, -f.x};
    constexpr double smallest = 1e-9;
    if (glm::length(across) < smallest || glm::length(level) < smallest)
    {
        return result;
    }
    glm::dvec3 const c = glm::normalize(across);
    glm::dvec3 const g = glm::cross(f, c);
    glm::dvec3 const n = glm::normalize(level);
    glm::dvec3 const h{n.y * f.z - f.x * n.z, f.y * n.z - n.x * f.z, f.x * n.x - f.y * n.y};
    double const z = h.x * g.y + h.y * g.x + h.z * g.z;
    double const ax = std::abs(n.x), ay = std::abs(n.y), az = std::abs(n.z);
    double s = 0.0;
    // Dividing by the largest component of n keeps the divisor away from zero; a tie goes to the
    // last branch.
    if (ay > ax && ay > az)
    {
        s = (z * h.y - g.x) / n.y;
    }
    else if (ax > ay && ax > az)
    {
        s = (z * h.x - g.y) / n.x;
    }
    else
    {
        s = (z * h.z - g.z) / n.z;
    }
    // With forward (0, 0, −1) and up (−0.5, 0.866, 0), n.y is 1, h.y is 0 and g.x is −0.5, so s is
    // 0.5 and roll is 30 degrees.
    result.roll = safe_asin(s);
    return result;
}

motion_telemetry::motion_telemetry() : m_config(Global.motiontelemetry)
{
    connect();
}

motion_telemetry::~motion_telemetry()
{
    if (m_socket >= 0)
    {
        ::shutdown(m_socket, SHUT_RDWR);
        ::close(m_socket);
    }
}

void motion_telemetry::connect()
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = m_config.proto == "tcp" ? SOCK_STREAM : SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(m_config.address.c_str(), m_config.port.c_str(), &hints, &found) != 0 || found == nullptr)
    {
        write_error_log("motiontelemetry: getaddrinfo failed");
        return;
    }
    int const socket = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
    if (socket < 0)
    {
        ::freeaddrinfo(found);
        write_error_log("motiontelemetry: failed to create socket");
        return;
    }
    // for datagrams this fixes the peer
    bool const connected = ::connect(socket, found->ai_addr, found->ai_addrlen) == 0;
    ::freeaddrinfo(found);
    if (!connected)
    {
        ::close(socket);
        write_error_log("motiontelemetry: failed to connect socket");
        return;
    }
    // Set last, so that a non-negative descriptor means a connected socket.
    m_socket = socket;
    write_log("motiontelemetry: socket connected");
}

void motion_telemetry::update()
{
    auto const now = timer_clock_now();
    auto const interval = static_cast<std::int64_t>(static_cast<double>(m_config.updatetime) * 1e9);
    if (m_lastrecord && now - *m_lastrecord < interval)
    {
        return;
    }
    // Stamped before the checks below, so a call that sends nothing also uses up the interval.
    m_lastrecord = now;

    player_cab const* const cab = player_train();
    simulated_vehicle const* const vehicle = cab != nullptr ? cab->vehicle() : nullptr;
    if (m_socket < 0 || Global.pause_state != 0 || vehicle == nullptr)
    {
        return;
    }
    // a step in which no simulated time passed tells no motion (and would divide by zero)
    double const dt = timer_sim_delta();
    // Written as a negation so that NaN is refused too.
    if (!(dt > 0.0))
    {
        return;
    }

    auto const position = vehicle->position();
    auto const axes = vehicle->orientation();
    auto const state = vehicle->state();

    // The first record has neither value, the second a velocity but zero acceleration, the third
    // both.
    glm::dvec3 const velocity = m_hasposition ? (position - m_position) / dt : glm::dvec3(0.0);
    glm::dvec3 const acceleration = m_hasvelocity ? (velocity - m_velocity) / dt : glm::dvec3(0.0);

    double gU = 0.0, gF = 0.0, gS = 0.0;
    if (m_config.includegravity)
    {
        // At rest on level track up.y is 1, so vertical reads 1 g; a climb with forward.y = 0.02
        // adds 0.02 g to longitudinal.
        gU = gravity * axes.up.y;
        gF = gravity * axes.forward.y;
        gS = -gravity * axes.side.y;
    }
    double const lateral =
        (gS - (m_config.latposbased ? glm::dot(axes.side, acceleration) : state.lateral_acceleration)) / gravity;
    double const vertical =
        (glm::dot(axes.up, acceleration) + m_config.axlebumpscale * state.vertical_acceleration + gU) / gravity;
    double const longitudinal =
        (m_config.fwdposbased ? glm::dot(axes.forward, acceleration) + gF : gF + state.longitudinal_acceleration) /
        gravity;

    auto const attitude = attitude_of(axes.forward, axes.up);
    double const yaw_rate = m_hasposition ? angle_step(m_yaw, attitude.yaw) / dt : 0.0;

    // Takes the old flag before the next line sets it: reversed, the first record's assumed zero
    // would count as a measured velocity and the second record would show a jump.
    m_hasvelocity = m_hasposition;
    m_hasposition = true;
    m_position = position;
    m_velocity = velocity;
    m_yaw = attitude.yaw;

    double const sign = state.active_cab < 0 ? -1.0 : 1.0;
    send({static_cast<float>(timer_sim_total()), static_cast<float>(sign * state.speed), static_cast<float>(vertical),
          static_cast<float>(sign * longitudinal), static_cast<float>(sign * lateral),
          static_cast<float>(sign * attitude.pitch * degrees_per_radian),
          static_cast<float>(sign * attitude.roll * degrees_per_radian),
          static_cast<float>(sign * attitude.yaw * degrees_per_radian), static_cast<float>(sign * yaw_rate), 1.f});
}

void motion_telemetry::send(std::array<float, 10> const& values)
{
    std::ostringstream out(std::ios::binary);
    for (float const value : values)
    {
        stream_write_f32(out, value);
    }
    stream_write_u64(out, 0);
    auto const record = out.str();

    // a stream may take the record in pieces
    std::size_t done = 0;
    while (done < record.size())
    {
        // MSG_NOSIGNAL makes a stream closed by the peer an error return instead of a SIGPIPE,
        // which by default ends the process.
        ssize_t const sent = ::send(m_socket, record.data() + done, record.size() - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
        {
            continue;
        }
        if (sent <= 0)
        {
            // The rest of this record is dropped but the socket stays open, so the next record
            // tries again.
            write_log("motiontelemetry: socket send failed");
            return;
        }
        done += static_cast<std::size_t>(sent);
    }
}
