/*
 * Finds sound files by name, decodes them to mono 16-bit samples and keeps them in a bank that
 * hands out handles. A fetch turns the name into keys and tries them in order; a key already in
 * the index gives its handle at once, otherwise the file is located, decoded, uploaded through the
 * device and registered. Handles are positions in the deque of entries, so entries may be added at
 * the back but not removed or reordered. A file that cannot be decoded throws before anything is
 * registered.
 */
#include "audio/sound_buffer.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <vector>

#include <sndfile.h>

#include "core/globals.h"
#include "core/log.h"
#include "core/utilities.h"

namespace
{

constexpr char const* sounds_folder = "sounds/";
// samples decoded per read: the frames are gathered as they come, so that a header's claim never sizes a buffer
constexpr sf_count_t samples_per_read = 65536;
// the most 16-bit samples whose byte count a device buffer takes
constexpr sf_count_t max_frames = sf_count_t(1) << 30;

struct sndfile_closer
{
    void operator()(SNDFILE* File) const { sf_close(File); }
};

// The file's frames mixed to one channel: the mean of each frame's channels, scaled to 16 bits and kept clear of
// -32768 so that the wave stays symmetric. Sets the rate.
std::vector<std::int16_t> decode(std::string const& Path, std::int32_t& Rate)
{
    // libsndfile wants the structure zeroed before a file is opened for reading.
    SF_INFO info{};
    std::unique_ptr<SNDFILE, sndfile_closer> file(sf_open(resolve_path(Path).c_str(), SFM_READ, &info));
    if (file == nullptr || info.channels < 1)
    {
        throw std::runtime_error("sound: sf_open failed");
    }
    sf_command(file.get(), SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
    if (info.frames > max_frames)
    {
        throw std::runtime_error("sound: file too long");
    }

    // A stereo file is read 32768 frames at a time; the lower bound of 1 keeps the loop moving for
    // a file with more channels than samples_per_read.
    sf_count_t const frames_per_read = std::max<sf_count_t>(1, samples_per_read / info.channels);
    std::vector<std::int16_t> samples;
    std::vector<float> frames(static_cast<std::size_t>(frames_per_read * info.channels));
    sf_count_t total = 0;
    while (total < info.frames)
    {
        sf_count_t const wanted = std::min(frames_per_read, info.frames - total);
        sf_count_t const read = sf_readf_float(file.get(), frames.data(), wanted);
        // An early end or a read error leaves the total short of the header's count, which the
        // check after the loop turns into an exception.
        if (read <= 0)
        {
            break;
        }
        total += read;
        for (sf_count_t frame = 0; frame < read; ++frame)
        {
            float const* first = frames.data() + frame * info.channels;
            float sum = 0.f;
            for (int channel = 0; channel < info.channels; ++channel)
            {
                sum += first[channel];
            }
            // A stereo frame of 0.5 and 0.25 gives 0.375 x 32767 = 12287.6, stored as 12288. Float
            // files may go beyond 1, so the result is clamped before the cast.
            float const value = std::round(sum / info.channels * 32767.f);
            // a NaN sample of a broken float file is silence
            samples.push_back(
                static_cast<std::int16_t>(std::isnan(value) ? 0.f : std::clamp(value, -32767.f, 32767.f)));
        }
    }
    if (total < info.frames)
    {
        throw std::runtime_error("sound: incomplete file");
    }
    Rate = info.samplerate;
    if (info.channels > 1)
    {
        write_log("sound: warning: mixing multichannel file to mono", log_type::generic);
    }
    return samples;
}

// The transcript beside the sound: its path cut at the last '.', then "-", the language code and ".txt".
std::string read_transcript(std::string const& Path)
{
    // "sounds/horn.ogg" with the language "en" gives "sounds/horn-en.txt".
    std::string file = Path.substr(0, Path.rfind('.')) + "-" + Global.lang + ".txt";
    // a transcript that is a link leading out of the data tree is not read
    if (!file_exists(file) || !resolves_inside(resolve_path(file)))
    {
        return {};
    }
    std::ifstream input(resolve_path(file), std::ios::binary);
    return {std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
}

} // namespace

sound_buffer::sound_buffer(std::string Path, buffer_device* Device) : path(std::move(Path))
{
    write_log("sound: loading file: " + path, log_type::generic);
    auto const samples = decode(path, rate);
    if (Device != nullptr)
    {
        std::string error;
        id = Device->create_buffer(samples, rate, error);
        // A failed upload is logged but does not throw: the entry stays, without a device buffer,
        // and keeps its path and transcript.
        if (id == no_device_buffer)
        {
            write_error_log("sound: failed to create AL buffer: " + error, log_type::generic);
        }
    }
    transcript = read_transcript(path);
}

std::size_t sound_buffer_bank::key_hash::operator()(std::string_view Key) const noexcept
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char const byte : Key)
    {
        hash = (hash ^ byte) * 0x100000001b3ull;
    }
    return static_cast<std::size_t>(hash);
}

// The one element made here is the null entry, so real handles start at 1.
sound_buffer_bank::sound_buffer_bank(buffer_device* Device) : m_device(Device), m_buffers(1) {}

sound_buffer_bank::~sound_buffer_bank()
{
    detach();
}

void sound_buffer_bank::detach()
{
    // After an earlier detach the destructor finds no device here and deletes nothing twice.
    if (m_device == nullptr)
    {
        return;
    }
    for (auto& entry : m_buffers)
    {
        if (entry.id != sound_buffer::no_device_buffer)
        {
            m_device->delete_buffer(entry.id);
            entry.id = sound_buffer::no_device_buffer;
        }
    }
    m_device = nullptr;
}

buffer_handle sound_buffer_bank::find(std::string const& Key) const
{
    auto const entry = m_index.find(Key);
    return entry != m_index.end() ? entry->second : 0;
}

std::string sound_buffer_bank::locate(std::string const& Base)
{
    auto const [name, extension] = find_existing_file({Base}, {".ogg", ".flac", ".wav"});
    return name + extension;
}

buffer_handle sound_buffer_bank::emplace(std::string const& Path)
{
    // If decoding throws here, the deque is unchanged and the index has not been touched, so the
    // same key can be tried again later.
    m_buffers.emplace_back(Path, m_device);
    buffer_handle const handle = m_buffers.size() - 1;
    std::string key = Path;
    erase_extension(key);
    m_index[key] = handle;
    return handle;
}

std::optional<buffer_handle> sound_buffer_bank::find_or_load(std::string const& Key)
{
    if (auto const known = find(Key); known != 0)
    {
        return known;
    }
    auto const path = locate(Key);
    if (path.empty())
    {
        // Handle 0 sends fetch() on to its next candidate; the empty optional below ends the
        // search.
        return buffer_handle{0};
    }
    if (!resolves_inside(resolve_path(path)))
    {
        return std::nullopt;
    }
    return emplace(path);
}

buffer_handle sound_buffer_bank::fetch(std::string const& Name)
{
    std::string key = to_lower_copy(Name);
    replace_slashes(key);
    erase_extension(key);
    std::string const outside = "Bad file: audio file name leads out of the data folder \"" + Name + "\"";
    if (!inside_data_tree(key))
    {
        write_error_log(outside, log_type::file);
        return 0;
    }
    std::vector<std::string> keys;
    if (!Global.current_asset_path.empty())
    {
        // The asset path is joined as it stands, so it must bring its own trailing slash. With
        // "dynamic/x/" the name "Horn.WAV" gives the keys "dynamic/x/horn" and then "sounds/horn".
        keys.push_back(Global.current_asset_path + key);
    }
    if (key.find('/') != std::string::npos)
    {
        keys.push_back(key);
    }
    keys.push_back(sounds_folder + key);
    buffer_handle found = 0;
    for (auto const& candidate : keys)
    {
        auto const entry = find_or_load(candidate);
        if (!entry)
        {
            // the file of the tree is a link to one outside it
            write_error_log(outside, log_type::file);
            return 0;
        }
        found = *entry;
        if (found != 0)
        {
            break;
        }
    }
    // A miss is not remembered, so a later fetch of the same name searches the disk again.
    if (found == 0)
    {
        write_error_log("Bad file: failed to locate audio file \"" + Name + "\"", log_type::file);
    }
    return found;
}
