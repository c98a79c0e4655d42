// The bytes of small WAV files made in code, for tests and fuzz harnesses of sound decoding: a "fmt " chunk and the
// sample data as given.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The value's lowest bytes, least significant first.
inline std::string little_endian(std::uint32_t Value, int Bytes)
{
    std::string bytes;
    for (int i = 0; i < Bytes; ++i)
    {
        bytes += static_cast<char>((Value >> (8 * i)) & 0xff);
    }
    return bytes;
}

// Format 1 is integer PCM, 3 IEEE float; Data holds whole frames.
inline std::string wave_file(std::uint16_t Format, std::uint16_t Channels, std::uint32_t Rate, std::uint16_t Bits,
                             std::string const& Data)
{
    std::uint16_t const frame = Channels * Bits / 8;
    std::string const format = little_endian(Format, 2) + little_endian(Channels, 2) + little_endian(Rate, 4) +
                               little_endian(Rate * frame, 4) + little_endian(frame, 2) + little_endian(Bits, 2);
    std::string const body = "WAVEfmt " + little_endian(16, 4) + format + "data" +
                             little_endian(static_cast<std::uint32_t>(Data.size()), 4) + Data;
    return "RIFF" + little_endian(static_cast<std::uint32_t>(body.size()), 4) + body;
}

// Mono 32-bit float samples, which may go beyond full scale.
inline std::string float_wave_file(std::vector<float> const& Samples, std::uint32_t Rate)
{
    std::string data;
    for (float const sample : Samples)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &sample, sizeof bits);
        data += little_endian(bits, 4);
    }
    return wave_file(3, 1, Rate, 32, data);
}

// Mono 16-bit samples.
inline std::string pcm_wave_file(std::vector<std::int16_t> const& Samples, std::uint32_t Rate)
{
    std::string data;
    for (std::int16_t const sample : Samples)
    {
        data += little_endian(static_cast<std::uint16_t>(sample), 2);
    }
    return wave_file(1, 1, Rate, 16, data);
}
