#pragma once

// Serial ports for the cab panels. Ports of serial hardware go through libserialport; pseudo-terminals, which
// libserialport does not take (they have no device entry and no modem lines), go through the terminal interface
// directly, so that a panel made in software can stand at the other end.
//
// Every read and write is given a time limit; none of them blocks for longer.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class serial_port
{
public:
    virtual ~serial_port() = default; // closes the port when it is open

    // Opens the port for reading and writing.
    virtual bool open() = 0;
    // The rate, 8 data bits, 1 stop bit, no parity, no flow control.
    virtual bool configure(unsigned baud) = 0;
    // Drops what waits in both directions.
    virtual bool flush() = 0;
    // Bytes received and not read yet; negative on an error.
    virtual int input_waiting() = 0;
    // Bytes written and not sent yet; negative on an error.
    virtual int output_waiting() = 0;
    // Reads until the buffer is full or the time limit (milliseconds, above 0) has passed: the number of bytes read,
    // negative on an error.
    virtual int read(std::span<std::uint8_t> buffer, unsigned timeout_ms) = 0;
    // Writes until all is written or the time limit has passed: the number of bytes written, negative on an error.
    virtual int write(std::span<std::uint8_t const> bytes, unsigned timeout_ms) = 0;
};

// The names of the serial ports present, in the order libserialport gives them; nothing when they cannot be listed.
std::optional<std::vector<std::string>> list_serial_ports();
// The port of that name, not open yet; null when there is no such port.
std::unique_ptr<serial_port> find_serial_port(std::string const& name);
