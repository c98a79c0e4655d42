#include "application/external_messaging.h"

#include "application/command_queue.h"
#include "application/simulation_view.h"
#include "core/binary_stream.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/utilities.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <sstream>
#include <unordered_set>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace external_messaging
{
namespace
{

using record = std::vector<std::uint8_t>;

// The companion answers within this time or the record is dropped: the main loop must not stall on it.
constexpr int send_timeout_ms = 100;
// A poll takes at most this many records, so that a flood of requests cannot hold a frame.
constexpr int records_per_poll = 256;
// No request comes near this size; a longer packet is dropped.
constexpr std::size_t largest_record = 65536;
// Room for a text after its length byte.
constexpr std::size_t longest_text = 255;
// Room for a name in an occupancy entry, before its NUL.
constexpr std::size_t longest_entry_name = 15;

// --- writing records ---

// The bytes of a text that fit behind its length byte: up to the first NUL and at most `limit` bytes.
std::string_view cut_text(std::string_view text, std::size_t limit)
{
    return text.substr(0, std::min({text.find('\0'), text.size(), limit}));
}

class record_writer
{
public:
    explicit record_writer(int code)
    {
        stream_write_u32(m_out, record_magic);
        stream_write_i32(m_out, code);
    }
    record_writer& u8(std::uint8_t value)
    {
        stream_write_u8(m_out, value);
        return *this;
    }
    record_writer& i32(std::int32_t value)
    {
        stream_write_i32(m_out, value);
        return *this;
    }
    record_writer& u32(std::uint32_t value)
    {
        stream_write_u32(m_out, value);
        return *this;
    }
    record_writer& f32(double value)
    {
        stream_write_f32(m_out, static_cast<float>(value));
        return *this;
    }
    // the length byte, the text and its NUL
    record_writer& text(std::string_view text)
    {
        auto const cut = cut_text(text, longest_text);
        stream_write_u8(m_out, static_cast<std::uint8_t>(cut.size()));
        stream_write_cstring(m_out, cut);
        return *this;
    }
    // a NUL-terminated text of at most 15 characters in a field of 16 bytes
    record_writer& name_field(std::string_view text)
    {
        auto const cut = cut_text(text, longest_entry_name);
        m_out.write(cut.data(), static_cast<std::streamsize>(cut.size()));
        for (auto pad = cut.size(); pad <= longest_entry_name; ++pad)
        {
            m_out.put('\0');
        }
        return *this;
    }
    record bytes() const
    {
        auto const text = m_out.str();
        return record(text.begin(), text.end());
    }

private:
    std::ostringstream m_out{std::ios::binary};
};

float day_fraction()
{
    return static_cast<float>(Global.day_angle / 360.0);
}

// --- the transport ---

class socket_link : public transport
{
public:
    ~socket_link() override { close(); }

    bool open();
    void poll();
    void close();
    bool deliver(std::span<std::uint8_t const> record) override;

private:
    bool connect_companion();
    void drop_companion();

    int m_listener = -1;
    std::filesystem::path m_bound; // the socket file this process made
    std::vector<int> m_peers;      // connections of companions that send requests
    int m_companion = -1;          // the connection on which reports go out
    std::vector<std::uint8_t> m_buffer;
};

socket_link& the_link()
{
    static socket_link link;
    return link;
}

transport*& replacement_transport()
{
    static transport* replacement = nullptr;
    return replacement;
}

transport& current_transport()
{
    transport* const replacement = replacement_transport();
    return replacement != nullptr ? *replacement : the_link();
}

// Hands the record over; the main-log line says what went out, and is written only when the companion took it.
void send_record(record const& bytes, int code, std::string_view logged)
{
    if (!current_transport().deliver(bytes))
    {
        return;
    }
    if (!logged.empty())
    {
        write_log_generic(local_time_text() + " " + std::to_string(code) + " " + std::string(logged) + " sent");
    }
}

// --- reading records ---

// Reads the fields of one received record, each only after checking that the record holds it. The first failed
// check names what is missing; the reads after it give zeros and empty texts.
class record_reader
{
public:
    explicit record_reader(std::span<std::uint8_t const> bytes)
        : m_size(bytes.size()), m_in(std::string(bytes.begin(), bytes.end()), std::ios::binary)
    {
    }

    bool good() const { return m_failure.empty(); }
    std::string const& failure() const { return m_failure; }

    std::uint8_t u8(std::size_t offset) { return holds(offset, 1, "a byte") ? stream_read_u8(seek(offset)) : 0; }
    std::int32_t i32(std::size_t offset)
    {
        return holds(offset, 4, "a number") ? static_cast<std::int32_t>(stream_read_u32(seek(offset))) : 0;
    }
    float f32(std::size_t offset) { return holds(offset, 4, "a number") ? stream_read_f32(seek(offset)) : 0.f; }

    // The text whose length byte stands at `offset`; `end` becomes the offset after its terminating byte, which
    // must be a NUL when `nul` is set.
    std::string text(std::size_t offset, std::size_t& end, bool nul = true)
    {
        end = offset;
        auto const length = u8(offset);
        if (!good() || !holds(offset + 1, std::size_t{length} + 1, "the text of its length byte and its end"))
        {
            return {};
        }
        std::string characters(length, '\0');
        seek(offset + 1).read(characters.data(), length);
        auto const terminator = stream_read_u8(m_in);
        if (nul && terminator != 0)
        {
            fail("a text without its NUL at byte " + std::to_string(offset + 1 + length));
            return {};
        }
        end = offset + 2 + length;
        return characters;
    }
    std::string text(std::size_t offset)
    {
        std::size_t end = 0;
        return text(offset, end);
    }

private:
    bool holds(std::size_t offset, std::size_t size, char const* what)
    {
        if (!good())
        {
            return false;
        }
        if (offset + size > m_size)
        {
            fail(std::string(what) + " at byte " + std::to_string(offset) + " past its end");
            return false;
        }
        return true;
    }
    void fail(std::string why) { m_failure = std::move(why); }
    std::istream& seek(std::size_t offset)
    {
        m_in.clear();
        m_in.seekg(static_cast<std::streamoff>(offset));
        return m_in;
    }

    std::size_t m_size;
    std::istringstream m_in;
    std::string m_failure;
};

// One line for a record that is not read: what it is and what is wrong with it.
void drop_record(std::string const& what, std::string const& why)
{
    write_error_log("Bad message: " + what + ": " + why + "; dropped");
}

std::string request_text(int code, std::size_t size)
{
    return "request " + std::to_string(code) + " of " + std::to_string(size) + " bytes";
}

void log_received(int code, std::string const& text)
{
    write_log_generic(local_time_text() + " " + std::to_string(code) + " " + text + " rcvd");
}

// What the "rcvd" line tells of a request: a word for the requests without a name, the name for the others.
std::string received_text(int code, std::string const& name, std::int32_t flags)
{
    constexpr std::pair<int, char const*> words[] = {
        {0, "version"}, {1, "scenery"}, {8, "all busy track"}, {9, "all busy isolated"}, {12, "obsadzone"}};
    for (auto const& [request, word] : words)
    {
        if (request == code)
        {
            return word;
        }
    }
    return code == 5 ? "params " + std::to_string(flags) : name;
}

bool link_on()
{
    return Global.multiplayer != 0;
}

// The vehicle a request names: '*' first is the driven train's vehicle.
simulated_vehicle* named_vehicle(std::string const& name)
{
    if (name.starts_with('*'))
    {
        player_cab* const cab = player_train();
        return cab != nullptr ? cab->vehicle() : nullptr;
    }
    return simulation_tables().find_vehicle(name);
}

// The fault bits go to the vehicle and to every vehicle coupled to it, ahead first, then behind; a vehicle met again
// ends the walk, so a ring of couplings cannot hold the frame.
void apply_faults(simulated_vehicle& vehicle, std::uint8_t bits)
{
    std::unordered_set<simulated_vehicle const*> done{&vehicle};
    vehicle.apply_damage_flags(bits);
    for (auto const step : {&simulated_vehicle::coupled_ahead, &simulated_vehicle::coupled_behind})
    {
        for (simulated_vehicle* next = (vehicle.*step)(); next != nullptr && done.insert(next).second;
             next = (next->*step)())
        {
            next->apply_damage_flags(bits);
        }
    }
}

// The pause state the companion asks for; none for a value that is no 32-bit integer.
std::optional<std::uint32_t> pause_value(float value)
{
    // the range of a 32-bit integer, both ends exact in a float; a NaN fails both tests
    constexpr float lowest = -2147483648.f;
    constexpr float past_highest = 2147483648.f;
    if (!(value >= lowest && value < past_highest))
    {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
}

} // namespace

// --- reports ---

void send_code(int code, int value)
{
    record_writer writer(code);
    writer.i32(value);
    if (code == 5)
    {
        writer.f32(day_fraction()).u32(Global.pause_state);
    }
    send_record(writer.bytes(), code, {});
}

void send_text(std::string_view text, int code)
{
    send_record(record_writer(code).text(text).bytes(), code, cut_text(text, longest_text));
}

void send_texts(std::string_view event, std::string_view vehicle)
{
    send_record(record_writer(2).text(event).text(vehicle).bytes(), 2, cut_text(event, longest_text));
}

void send_vehicle_state(simulated_vehicle const& vehicle)
{
    auto const state = vehicle.state();
    auto const name = vehicle.name();
    auto const& controls = state.controls;

    std::uint32_t bits = 0;
    bool const flags[] = {state.starting_resistors,     state.converter_running,      state.compressor_running,
                          state.line_breaker_closed,    !state.doors[0].fully_closed, !state.doors[1].fully_closed,
                          state.overload_relay_tripped, state.door_commands_blocked};
    for (std::size_t bit = 0; bit < std::size(flags); ++bit)
    {
        bits |= flags[bit] ? 1u << bit : 0u;
    }

    record_writer writer(7);
    writer.u32(32)
        .f32(day_fraction())
        .f32(state.physics_position.x)
        .f32(state.physics_position.y)
        .f32(state.physics_position.z)
        .f32(state.speed)
        .f32(state.wheel_rotation_speed * std::numbers::pi * state.wheel_diameter)
        .u32(0)
        .f32(state.track_acceleration)
        .f32(state.lateral_acceleration)
        .f32(state.vertical_acceleration)
        .f32(state.odometer)
        .f32(state.brake_pipe_pressure)
        .f32(state.main_pipe_pressure)
        .f32(state.brake_cylinder_pressure)
        .f32(state.main_reservoir_pressure)
        .f32(state.motor_current)
        .i32(controls.main_controller_position)
        .i32(controls.second_controller_position)
        .i32(state.main_controller_actual)
        .i32(state.second_controller_actual)
        .i32(state.second_controller_actual)
        .u32(bits);
    auto const pantographs = vehicle.pantograph_heights();
    for (std::size_t i = 0; i < 4; ++i)
    {
        writer.f32(i < pantographs.size() ? pantographs[i] : -2.0);
    }
    writer.f32(state.current_indicators[1])
        .f32(state.current_indicators[2])
        .f32(state.current_indicators[3])
        .i32(state.horn)
        .f32(state.traction_voltage)
        .text(name);
    send_record(writer.bytes(), 7, cut_text(name, longest_text));
}

void send_occupancy_list()
{
    record_writer writer(12);
    int entries = 0;
    simulation_tables().for_each_vehicle(
        [&](simulated_vehicle& vehicle)
        {
            if (entries == occupancy_entries)
            {
                return;
            }
            auto const driver = vehicle.driver();
            if (!driver)
            {
                return;
            }
            auto const position = vehicle.position();
            writer.name_field(vehicle.name())
                .f32(position.x)
                .f32(position.y)
                .f32(position.z)
                .i32(driver->state_value)
                .name_field(vehicle.first_plain_isolated_name())
                .name_field(driver->train_name);
            ++entries;
        });
    for (; entries < occupancy_entries; ++entries)
    {
        writer.name_field("none").f32(1.0).f32(2.0).f32(3.0).i32(0).name_field("none").name_field("none");
    }
    send_record(writer.bytes(), 12, "obsadzone");
}

void send_faults(std::string_view vehicle, std::uint8_t bits)
{
    send_record(record_writer(13).u8(bits).text(vehicle).bytes(), 13, cut_text(vehicle, longest_text));
}

// --- requests ---

void receive(std::span<std::uint8_t const> bytes)
{
    if (bytes.size() < 8)
    {
        drop_record("a record of " + std::to_string(bytes.size()) + " bytes", "shorter than its 8-byte header");
        return;
    }
    record_reader in(bytes);
    if (static_cast<std::uint32_t>(in.i32(0)) != record_magic)
    {
        return;
    }
    int const code = in.i32(4);
    if (code < 0 || code > 13 || code == 7 || code == 11)
    {
        // no requests
        return;
    }

    // the fields of the request, each read only where the record holds it
    std::string name;
    std::string command;
    float value1 = 0.f;
    float value2 = 0.f;
    std::int32_t flags = 0;
    std::uint8_t bits = 0;
    switch (code)
    {
    case 2:
    case 4:
    case 6:
    case 10:
        name = in.text(8);
        break;
    case 3:
    {
        value1 = in.f32(8);
        value2 = in.f32(12);
        std::size_t end = 0;
        command = in.text(16, end, false);
        name = in.text(end);
        break;
    }
    case 5:
        flags = in.i32(8);
        value1 = in.f32(16);
        break;
    case 13:
        bits = in.u8(8);
        name = in.text(9);
        break;
    default:
        break;
    }
    bool const sets_pause = code == 5 && (flags & 2) != 0;
    auto const pause = pause_value(value1);
    if (!in.good() || (sets_pause && !pause))
    {
        drop_record(request_text(code, bytes.size()),
                    in.good() ? "a pause value that is no 32-bit integer" : in.failure());
        return;
    }

    // requests 3 and 6 are not even logged while the link is off
    if ((code == 3 || code == 6) && !link_on())
    {
        return;
    }
    log_received(code, received_text(code, name, flags));

    auto& simulation = simulation_tables();
    switch (code)
    {
    case 0:
        send_text(Global.version_text, 0);
        break;
    case 1:
        send_text(Global.sceneryfile, 1);
        break;
    case 2:
        if (auto const event = simulation.find_event(name);
            link_on() && event && (event->multi_or_lights || event->duplicated))
        {
            post_command(command_named("queueevent"), 0.0, 0.0, command_press, 0, glm::vec3(0.f), name);
        }
        break;
    case 3:
        if (simulated_vehicle* vehicle = simulation.find_vehicle(name); vehicle != nullptr && vehicle->driver())
        {
            vehicle->command_driver(command, value1, value2);
            write_log("AI command: " + command);
        }
        break;
    case 4:
        if (auto const occupied = simulation.track_occupied(name); occupied && !*occupied)
        {
            send_text(name, 4);
        }
        break;
    case 5:
        // replacing the pause acts on the simulation, which only a switched-on link may do
        if (sets_pause && link_on())
        {
            Global.pause_state = *pause;
        }
        break;
    case 6:
        if (name.empty())
        {
            simulation.report_vehicles(false);
        }
        else if (simulated_vehicle const* vehicle = named_vehicle(name); vehicle != nullptr)
        {
            send_vehicle_state(*vehicle);
        }
        break;
    case 8:
        simulation.report_occupied_tracks();
        break;
    case 9:
        simulation.report_all_isolated();
        break;
    case 10:
        simulation.report_isolated(name);
        break;
    case 12:
        send_occupancy_list();
        break;
    case 13:
        // so do faults
        if (simulated_vehicle* vehicle = named_vehicle(name); link_on() && vehicle != nullptr)
        {
            apply_faults(*vehicle, bits);
            send_faults(vehicle->name(), vehicle->state().fault_bits);
        }
        break;
    default:
        break;
    }
}

void set_transport(transport* replacement)
{
    replacement_transport() = replacement;
}

// --- the socket link ---

namespace
{

// Whether the other end of a connection runs as this user; root may reach the folder too, but gets nothing.
bool same_user(int socket)
{
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    return ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == ::getuid();
}

std::optional<sockaddr_un> socket_address(std::filesystem::path const& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    auto const& text = path.native();
    if (text.size() >= sizeof(address.sun_path))
    {
        return std::nullopt;
    }
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

int new_socket(int flags = 0)
{
    return ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | flags, 0);
}

bool connect_to(int socket, sockaddr_un const& address)
{
    return ::connect(socket, reinterpret_cast<sockaddr const*>(&address), sizeof(address)) == 0;
}

std::string error_text(int error)
{
    return std::strerror(error);
}

// The link's folder, made when missing; it must be a folder of this user that nobody else may enter (a wider mode
// of this user's own folder is narrowed).
bool make_private_folder(std::filesystem::path const& folder)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    {
        write_error_log("messages: cannot make the folder " + folder.string() + ": " + error_text(errno));
        return false;
    }
    struct stat status
    {
    };
    if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid())
    {
        write_error_log("messages: " + folder.string() + " is no folder of this user; the link stays closed");
        return false;
    }
    if ((status.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
    {
        write_error_log("messages: cannot close the folder " + folder.string() + " to others: " + error_text(errno));
        return false;
    }
    return true;
}

} // namespace

std::filesystem::path link_folder()
{
    char const* const runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    std::filesystem::path const base = runtime != nullptr && runtime[0] == '/' ? std::filesystem::path(runtime)
                                                                               : std::filesystem::current_path(ignored);
    return base / "kq29-messages";
}

bool socket_link::open()
{
    if (m_listener >= 0)
    {
        return true;
    }
    auto const folder = link_folder();
    auto const path = folder / simulator_socket_name;
    auto const address = socket_address(path);
    if (!address)
    {
        write_error_log("messages: the socket path " + path.string() + " is too long; the link stays closed");
        return false;
    }
    if (!make_private_folder(folder))
    {
        return false;
    }
    int const listener = new_socket(SOCK_NONBLOCK);
    if (listener < 0)
    {
        write_error_log("messages: cannot make a socket: " + error_text(errno));
        return false;
    }
    bool bound = ::bind(listener, reinterpret_cast<sockaddr const*>(&*address), sizeof(*address)) == 0;
    if (!bound && errno == EADDRINUSE)
    {
        // a socket file left by a simulator that ended without removing it is taken over; a live one is not
        int const probe = new_socket();
        bool const live = probe >= 0 && connect_to(probe, *address);
        if (probe >= 0)
        {
            ::close(probe);
        }
        if (live)
        {
            ::close(listener);
            write_error_log("messages: another simulator receives on " + path.string() + "; the link stays closed");
            return false;
        }
        ::unlink(path.c_str());
        bound = ::bind(listener, reinterpret_cast<sockaddr const*>(&*address), sizeof(*address)) == 0;
    }
    if (!bound || ::listen(listener, 16) != 0)
    {
        write_error_log("messages: cannot receive on " + path.string() + ": " + error_text(errno));
        ::close(listener);
        return false;
    }
    m_listener = listener;
    m_bound = path;
    m_buffer.resize(largest_record);
    write_log("messages: receiving on " + path.string());
    return true;
}

void socket_link::poll()
{
    if (m_listener < 0)
    {
        return;
    }
    for (int peer; (peer = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;)
    {
        if (!same_user(peer))
        {
            write_error_log("messages: a connection from another user refused");
            ::close(peer);
            continue;
        }
        m_peers.push_back(peer);
    }
    int budget = records_per_poll;
    for (std::size_t i = 0; i < m_peers.size() && budget > 0;)
    {
        int const peer = m_peers[i];
        ssize_t const size = ::recv(peer, m_buffer.data(), m_buffer.size(), MSG_DONTWAIT | MSG_TRUNC);
        if (size < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        {
            ++i;
            continue;
        }
        if (size <= 0)
        {
            // the companion closed its end, or the connection broke
            ::close(peer);
            m_peers.erase(m_peers.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        --budget;
        auto const length = static_cast<std::size_t>(size);
        if (length > m_buffer.size())
        {
            drop_record("a record of " + std::to_string(length) + " bytes", "longer than any request");
            continue;
        }
        receive(std::span<std::uint8_t const>(m_buffer.data(), length));
    }
}

void socket_link::close()
{
    for (int const peer : m_peers)
    {
        ::close(peer);
    }
    m_peers.clear();
    drop_companion();
    if (m_listener >= 0)
    {
        ::close(m_listener);
        m_listener = -1;
    }
    if (!m_bound.empty())
    {
        ::unlink(m_bound.c_str());
        m_bound.clear();
    }
}

bool socket_link::connect_companion()
{
    auto const address = socket_address(link_folder() / companion_socket_name);
    if (!address)
    {
        return false;
    }
    int const companion = new_socket();
    if (companion < 0)
    {
        return false;
    }
    // the time-out bounds the connection as well as each send
    timeval const timeout{0, send_timeout_ms * 1000};
    ::setsockopt(companion, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    if (!connect_to(companion, *address) || !same_user(companion))
    {
        ::close(companion);
        return false;
    }
    m_companion = companion;
    return true;
}

void socket_link::drop_companion()
{
    if (m_companion >= 0)
    {
        ::close(m_companion);
        m_companion = -1;
    }
}

bool socket_link::deliver(std::span<std::uint8_t const> record)
{
    // a companion that ended since the last record leaves a broken connection: one new connection is tried
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        if (m_companion < 0 && !connect_companion())
        {
            return false;
        }
        ssize_t const sent = ::send(m_companion, record.data(), record.size(), MSG_NOSIGNAL);
        if (sent == static_cast<ssize_t>(record.size()))
        {
            return true;
        }
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        {
            // the companion did not take it in time; the connection stays for the next record
            return false;
        }
        drop_companion();
    }
    return false;
}

bool open_link()
{
    return the_link().open();
}

void poll_link()
{
    the_link().poll();
}

void close_link()
{
    the_link().close();
}

// --- the pause watch ---

void pause_watch::update(double frame_seconds)
{
    m_elapsed += frame_seconds;
    if (m_elapsed < 0.02)
    {
        return;
    }
    m_elapsed = 0.0;
    if (Global.pause_state == m_seen)
    {
        return;
    }
    m_seen = Global.pause_state;
    if (link_on())
    {
        send_code(5, 3);
    }
}

} // namespace external_messaging
