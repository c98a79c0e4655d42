#pragma once

// Messages to and from a companion program on the same desktop, which follows the occupancy of tracks and isolated
// sections and the trains, and may launch events and command AI drivers.
//
// Every record, in both directions, is one packed little-endian byte block that begins with the four characters
// "KQ29" and a signed 32-bit message code. The records travel as packets over Unix-domain sequenced-packet sockets in
// a folder only the user may enter, "kq29-messages" in $XDG_RUNTIME_DIR (in the working folder when that is not
// set): the companion listens on "TKQ29SRK", the simulator on "kq29window". A packet carries exactly one record.
//
// Sending is synchronous, bounded by a short time-out, and silently skipped when no companion listens. Received
// records reach `receive` on the main thread while the main loop polls the window's events. Most reports, and the
// requests that act on the simulation, are active only while the "multiplayer" setting is non-zero.

#include "application/player_cab.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace external_messaging
{

// "KQ29" read as a little-endian number: the first field of every record.
inline constexpr std::uint32_t record_magic = 0x3932514bu;
// The occupancy list always holds this many entries.
inline constexpr int occupancy_entries = 31;

// --- reports to the companion; each record goes out at once ---

// The header and the value; code 5 also carries the day angle / 360 and the pause state.
void send_code(int code, int value);
// A text record: the length byte, the text (at most 255 bytes) and a NUL.
void send_text(std::string_view text, int code);
// Code 2: a scenery event that ran, with the name of the vehicle that set it off (empty for none).
void send_texts(std::string_view event, std::string_view vehicle);
// Code 7: the vehicle's state.
void send_vehicle_state(simulated_vehicle const& vehicle);
// Code 12: the vehicles with an AI driver, their places and trains, always 31 entries.
void send_occupancy_list();
// Code 13: the vehicle's name and its fault bits.
void send_faults(std::string_view vehicle, std::uint8_t bits);

// Takes one record from the companion: checks it against its length, logs it and carries out its request. A
// record that does not hold what its code needs is dropped with a "Bad message: " line.
void receive(std::span<std::uint8_t const> record);

// --- where the records go ---

class transport
{
public:
    virtual ~transport() = default;
    // Hands the record to the companion; false when none took it.
    virtual bool deliver(std::span<std::uint8_t const> record) = 0;
};

// Replaces the socket link by another transport (null: the socket link again). Main thread.
void set_transport(transport* replacement);

// --- the socket link ---

inline constexpr char companion_socket_name[] = "TKQ29SRK";
inline constexpr char simulator_socket_name[] = "kq29window";

// The folder of the two sockets: "kq29-messages" in $XDG_RUNTIME_DIR, or in the working folder.
std::filesystem::path link_folder();
// Makes the folder (mode 0700) and starts receiving on the simulator's socket. False, with a line in the error log,
// when the folder or the socket cannot be had (another simulator already receives there, for one).
bool open_link();
// Takes the records that arrived since the last poll and hands each to `receive`.
void poll_link();
// Stops receiving, removes the simulator's socket and lets go of the connection to the companion.
void close_link();

// The driving mode's watch over the pause: every 0.02 s of frame time it looks whether the pause state changed since
// it last looked and, when it did while the link is on, sends code 5 with the value 3.
class pause_watch
{
public:
    void update(double frame_seconds);

private:
    double m_elapsed = 0.0;
    std::uint32_t m_seen = 0;
};

} // namespace external_messaging
