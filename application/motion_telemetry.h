#pragma once

// Streams the driven vehicle's motion to a motion platform: accelerations in g, the attitude angles and the speed,
// as one 48-byte record of little-endian floats over a TCP connection or as a UDP datagram, at most once per the
// configured interval. The settings come from the "motiontelemetry" key; the driving mode makes the client when the
// key is given and updates it once a frame.
//
// The record: simulation time (s), speed (m/s), vertical, longitudinal and lateral acceleration (g), pitch, roll and
// yaw (degrees), yaw rate (rad/s), 1.0, and 8 zero bytes. Driven from the rear cab, every value but the time, the
// vertical acceleration and the constant is negated.

#include "core/globals.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include <glm/vec3.hpp>

class motion_telemetry
{
public:
    static constexpr std::size_t record_size = 48;

    // Copies the settings and connects; a failure is logged and leaves the client without a socket, sending nothing.
    motion_telemetry();
    ~motion_telemetry();
    motion_telemetry(motion_telemetry const&) = delete;
    motion_telemetry& operator=(motion_telemetry const&) = delete;

    // Once a frame: sends at most one record.
    void update();

    bool connected() const { return m_socket >= 0; }

private:
    void connect();
    void send(std::array<float, 10> const& values);

    motiontelemetry_config m_config;
    int m_socket = -1;
    std::optional<std::int64_t> m_lastrecord; // timer clock, nanoseconds
    // the motion at the previous record; each is taken as known only once it was measured, so that the first
    // records after the start show no jump from rest at the origin
    bool m_hasposition = false;
    bool m_hasvelocity = false;
    glm::dvec3 m_position{0.0};
    glm::dvec3 m_velocity{0.0};
    double m_yaw = 0.0;
};

// The attitude of a vehicle from its forward and up vectors (world axes, y up), in radians.
struct vehicle_attitude
{
    double pitch = 0.0;
    double roll = 0.0;
    double yaw = 0.0;
};
vehicle_attitude attitude_of(glm::dvec3 const& forward, glm::dvec3 const& up);
