#pragma once

// Decoded sounds, each held once for the whole run. A sound file is found by name (in the folder of the vehicle
// being read, at the path as given, or under "sounds/"), decoded with libsndfile, mixed down to one channel of
// 16-bit samples and handed to the audio device as one buffer. Sound sources keep only the handle of the entry.
// Beside each sound the bank keeps the text of its transcript file in the user's language, if there is one.
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

// Position of a sound in its bank; 0 is the null entry and means no sound.
using buffer_handle = std::uint64_t;

class buffer_device;

// One decoded sound.
struct sound_buffer
{
    static constexpr std::uint32_t no_device_buffer = 0xffffffffu;

    // Decodes the file at the path and uploads it through the device (none: the entry gets no device buffer).
    // Throws std::runtime_error "sound: sf_open failed" when the file cannot be opened as a sound, "sound:
    // incomplete file" when it ends before the frames its header announces and "sound: file too long" when it
    // announces more samples than a device buffer's 32-bit byte count holds.
    sound_buffer(std::string Path, buffer_device* Device);
    // The null entry.
    sound_buffer() = default;

    std::uint32_t id{no_device_buffer}; // the device's buffer
    std::int32_t rate{0};               // Hz
    std::string path;                   // as found, extension included, e.g. "sounds/horn.ogg"
    std::string transcript;             // the whole text of the transcript file; empty without one
};

// What the bank needs of the audio device: a buffer made from mono 16-bit samples, and its deletion.
class buffer_device
{
public:
    virtual ~buffer_device() = default;
    // The new buffer's id, or sound_buffer::no_device_buffer with the device's error text (possibly empty) in Error.
    virtual std::uint32_t create_buffer(std::span<std::int16_t const> Samples, std::int32_t Rate,
                                        std::string& Error) = 0;
    virtual void delete_buffer(std::uint32_t Id) = 0;
};

class sound_buffer_bank
{
public:
    // An empty bank with its null entry; its sounds go to the device when one is given.
    explicit sound_buffer_bank(buffer_device* Device = nullptr);
    // Deletes the device buffers.
    ~sound_buffer_bank();
    sound_buffer_bank(sound_buffer_bank const&) = delete;
    sound_buffer_bank& operator=(sound_buffer_bank const&) = delete;

    // The sound of the name, loaded on first use. The name is taken in any case, with either slash and with or
    // without its extension;
    // the folder of the vehicle being read (Global.current_asset_path) is searched first, then the name as a path
    // when it holds a '/', then "sounds/". 0, with a "Bad file: " line, when it is found nowhere or would lead out
    // of the data tree (by its name or by a link). A file that is found but cannot be decoded throws as the
    // sound_buffer constructor does and leaves the bank as it was.
    buffer_handle fetch(std::string const& Name);
    // The entry registered for the key (a path without extension, lower case), or 0.
    buffer_handle find(std::string const& Key) const;
    // The first existing file among Base + ".ogg", ".flac" and ".wav"; empty when none exists.
    static std::string locate(std::string const& Base);
    // A new entry decoded from the path, registered under the path without its extension.
    buffer_handle emplace(std::string const& Path);

    // The entry of a handle; the null entry for one that this bank did not give out.
    sound_buffer const& buffer(buffer_handle Handle) const
    {
        return Handle < m_buffers.size() ? m_buffers[Handle] : m_buffers.front();
    }
    std::size_t size() const { return m_buffers.size(); }

    // Sounds loaded from now on go to the device; those loaded before keep no device buffer.
    void attach(buffer_device* Device) { m_device = Device; }
    // Deletes the device buffers, which the entries then no longer have, and loads without a device from now on.
    void detach();

private:
    // 64-bit FNV-1a over the key's bytes.
    struct key_hash
    {
        std::size_t operator()(std::string_view Key) const noexcept;
    };

    // The entry of the key, looked up and, when absent, located and loaded; 0 when there is no such file, nothing
    // when the file is a link that leads out of the data tree.
    std::optional<buffer_handle> find_or_load(std::string const& Key);

    buffer_device* m_device;
    std::deque<sound_buffer> m_buffers; // entries never move, so references to them stay valid
    std::unordered_map<std::string, buffer_handle, key_hash> m_index;
};
