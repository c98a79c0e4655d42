/*
 * Checks how sound_buffer_bank turns a sound name into a decoded mono buffer: where it looks, what
 * it refuses and what remains when loading fails. Tests put files in a scratch tree, fetch names
 * through a bank and compare its entries, the log and the uploads noted by a recording device. A
 * bank keeps a pointer to that device and deletes its buffers there when it is destroyed, so the
 * device has to outlive it. Handle 0 means "no sound" and belongs to an empty entry that counts in
 * the bank's size.
 */
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "audio/sound_buffer.h"
#include "core/globals.h"
#include "tests/support/files.h"
#include "tests/support/log_lines.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wave_file.h"

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace
{

// Records what the bank uploads and deletes.
class recording_device final : public buffer_device
{
public:
    // Ids are 100 plus the number of recorded uploads, so the first success gets 101 and the third
    // 103. The samples are copied because the span only borrows the caller's memory.
    std::uint32_t create_buffer(std::span<std::int16_t const> Samples, std::int32_t Rate, std::string& Error) override
    {
        // A failed upload records nothing and uses up no id: the next success after it still gets
        // 101.
        if (fail)
        {
            Error = "AL_OUT_OF_MEMORY";
            return sound_buffer::no_device_buffer;
        }
        samples.emplace_back(Samples.begin(), Samples.end());
        rates.push_back(Rate);
        return 100 + static_cast<std::uint32_t>(samples.size());
    }
    void delete_buffer(std::uint32_t Id) override { deleted.push_back(Id); }

    bool fail{false};
    // Grows together with rates, one entry per successful upload, so an index into one fits the
    // other.
    std::vector<std::vector<std::int16_t>> samples;
    std::vector<std::int32_t> rates;
    std::vector<std::uint32_t> deleted;
};

// A scratch data tree with a "sounds/" folder and the settings the lookup reads, restored afterwards.
class SoundBufferTest : public ::testing::Test
{
protected:
    // The initializers save both settings before the body clears the asset path. The scratch
    // folder member is already built by then, so the relative "sounds" lands inside it.
    SoundBufferTest() : m_asset(Global.current_asset_path), m_lang(Global.lang)
    {
        fs::create_directories("sounds");
        Global.current_asset_path.clear();
    }
    ~SoundBufferTest() override
    {
        Global.current_asset_path = m_asset;
        Global.lang = m_lang;
    }

    // A copy of a test sound in the scratch tree.
    static void put(std::string const& Data, fs::path const& Target)
    {
        // copy_file does not create missing folders, and tests use targets such as
        // "dynamic/ep07/horn.ogg".
        fs::create_directories(Target.parent_path());
        fs::copy_file(fs::path(KQ29_TEST_DATA_DIR) / Data, Target, fs::copy_options::overwrite_existing);
    }

    scratch_folder m_scratch;
    recording_device m_device;

private:
    std::string m_asset;
    std::string m_lang;
};

TEST_F(SoundBufferTest, DecodesEveryFormatToAveragedMono)
{
    put("stereo.wav", "sounds/stereo.wav");
    put("stereo.flac", "sounds/lossless.flac");
    put("tone.ogg", "sounds/tone.ogg");
    put("click.wav", "sounds/click.wav");
    sound_buffer_bank bank(&m_device);
    log_lines log;

    // each frame's mean times 32767/32768, rounded; a full-scale negative sample gives -32767, never -32768
    std::vector<std::int16_t> const mixed{-32767, 32766, 0, 200, -16384, 0};
    auto const wav = bank.fetch("stereo");
    auto const flac = bank.fetch("lossless");
    auto const ogg = bank.fetch("tone");
    auto const mono = bank.fetch("click");
    // Handles count up from 1 in the order of first fetches. Uploads follow the same order, so
    // handle n has its samples at index n - 1 below.
    ASSERT_THAT((std::vector<buffer_handle>{wav, flac, ogg, mono}), ElementsAre(1u, 2u, 3u, 4u));
    EXPECT_THAT(m_device.samples[0], ElementsAreArray(mixed));
    EXPECT_THAT(m_device.samples[1], ElementsAreArray(mixed));
    EXPECT_THAT(m_device.rates, ElementsAre(8000, 8000, 22050, 11025));

    // the lossy tone: a quarter second of a half-scale sine, the same on both channels
    auto const& tone = m_device.samples[2];
    // Counts mixed frames, not the samples of both channels: 22050 / 4 = 5512.5, cut to 5512.
    EXPECT_EQ(tone.size(), 5512u);
    auto const [low, high] = std::minmax_element(tone.begin(), tone.end());
    EXPECT_NEAR(*high, 16384, 1000);
    EXPECT_NEAR(*low, -16384, 1000);
    EXPECT_EQ(m_device.samples[3].size(), 400u);
    EXPECT_EQ(m_device.samples[3][399], 3990);

    EXPECT_EQ(bank.buffer(ogg).path, "sounds/tone.ogg");
    EXPECT_EQ(bank.buffer(ogg).rate, 22050);
    EXPECT_EQ(bank.buffer(ogg).id, 103u);
    // the three two-channel files warn, the mono one does not
    EXPECT_EQ(log.count_starting_with("sound: warning: mixing multichannel file to mono"), 3u);
    EXPECT_EQ(log.count_starting_with("sound: loading file: sounds/"), 4u);
}

TEST_F(SoundBufferTest, SamplesBeyondFullScaleAreClampedSymmetrically)
{
    write_file("sounds/hot.wav", float_wave_file({-1.5f, 1.5f, -1.f, 0.5f, 0.f}, 8000));
    sound_buffer_bank bank(&m_device);
    ASSERT_NE(bank.fetch("hot"), 0u);
    // Full scale is 32767 on both sides: -1.5 and -1 both end at -32767, while 0.5 gives 16383.5,
    // rounded to 16384.
    EXPECT_THAT(m_device.samples[0], ElementsAre(-32767, 32767, -32767, 16384, 0));
}

TEST_F(SoundBufferTest, FindsAnyFormOfTheNameOnce)
{
    // The file on disk has capitals, so on a case-sensitive file system the search itself has to
    // ignore case.
    put("click.wav", "sounds/Horn.WAV");
    sound_buffer_bank bank(&m_device);
    auto const handle = bank.fetch("HORN");
    ASSERT_NE(handle, 0u);
    // An extension in the name does not bind the search: "horn.OGG" and "horn.x" both lead to the
    // wav.
    for (auto const* name : {"horn", "Horn.wav", "horn.OGG", "sounds/horn", "horn.x"})
    {
        EXPECT_EQ(bank.fetch(name), handle) << name;
    }
    // find takes the key an entry is registered under: lower case, with its folder and without
    // extension.
    EXPECT_EQ(bank.find("sounds/horn"), handle);
    EXPECT_EQ(bank.buffer(handle).path, "sounds/horn.wav");
    EXPECT_EQ(m_device.samples.size(), 1u); // decoded once
}

TEST_F(SoundBufferTest, PrefersOggThenFlacThenWav)
{
    put("click.wav", "sounds/horn.wav");
    put("stereo.flac", "sounds/horn.flac");
    put("tone.ogg", "sounds/horn.ogg");
    // locate takes a path without extension and needs no bank. Removing the winner each time
    // uncovers the next choice, until nothing is left and the result is empty.
    EXPECT_EQ(sound_buffer_bank::locate("sounds/horn"), "sounds/horn.ogg");
    fs::remove("sounds/horn.ogg");
    EXPECT_EQ(sound_buffer_bank::locate("sounds/horn"), "sounds/horn.flac");
    fs::remove("sounds/horn.flac");
    EXPECT_EQ(sound_buffer_bank::locate("sounds/horn"), "sounds/horn.wav");
    fs::remove("sounds/horn.wav");
    EXPECT_EQ(sound_buffer_bank::locate("sounds/horn"), "");
}

TEST_F(SoundBufferTest, SearchesTheAssetFolderThenThePathThenSounds)
{
    put("click.wav", "sounds/horn.wav");
    put("tone.ogg", "dynamic/ep07/horn.ogg");
    put("stereo.wav", "elsewhere/horn.wav");
    sound_buffer_bank bank(&m_device);

    // the folder of the vehicle being read wins
    Global.current_asset_path = "dynamic/ep07/";
    // Entries are registered under the folder they were found in, so "horn" can stand for two
    // sounds. This fetch does not hide sounds/horn.wav from the one made after the asset path is
    // cleared.
    auto const vehicle = bank.fetch("horn");
    EXPECT_EQ(bank.buffer(vehicle).path, "dynamic/ep07/horn.ogg");
    Global.current_asset_path.clear();
    auto const plain = bank.fetch("horn");
    EXPECT_EQ(bank.buffer(plain).path, "sounds/horn.wav");

    // a name with a folder is taken as a path first, and registered under it
    auto const given = bank.fetch("Elsewhere\\Horn.wav");
    // The backslash becomes a slash and the capitals are lowered before the entry gets its path.
    EXPECT_EQ(bank.buffer(given).path, "elsewhere/horn.wav");
    EXPECT_EQ(bank.find("elsewhere/horn"), given);
    EXPECT_EQ(bank.find("sounds/elsewhere/horn"), 0u);
    // Three loaded sounds and the null entry.
    EXPECT_EQ(bank.size(), 4u);
}

TEST_F(SoundBufferTest, ReportsWhatItCannotHave)
{
    sound_buffer_bank bank(&m_device);
    {
        log_lines log;
        EXPECT_EQ(bank.fetch("Nothing.wav"), 0u);
        EXPECT_EQ(bank.fetch("../outside/horn"), 0u);
        EXPECT_EQ(bank.fetch("/etc/horn"), 0u);
        // Names that are not found or lead outside give handle 0 and one line each instead of an
        // exception. The lines quote the name as it was given, capitals and extension included.
        EXPECT_THAT(log.take(),
                    ElementsAre("Bad file: failed to locate audio file \"Nothing.wav\"",
                                "Bad file: audio file name leads out of the data folder \"../outside/horn\"",
                                "Bad file: audio file name leads out of the data folder \"/etc/horn\""));
    }

    // a file that is no sound, and one cut short, throw and leave the bank as it was
    write_file("sounds/broken.wav", "RIFF, but only in name");
    // EXPECT_THROW checks only the type, so the inner catch compares the message and rethrows for
    // the outer check.
    EXPECT_THROW(
        try { bank.fetch("broken"); } catch (std::runtime_error const& error) {
            EXPECT_STREQ(error.what(), "sound: sf_open failed");
            throw;
        },
        std::runtime_error);
    auto const flac = read_file(fs::path(KQ29_TEST_DATA_DIR) / "stereo.flac");
    // Losing the last 8 bytes leaves the header whole: the file still opens, and the shortage
    // shows only when its samples are read.
    write_file("sounds/cut.flac", flac.substr(0, flac.size() - 8));
    EXPECT_THROW(
        try { bank.fetch("cut"); } catch (std::runtime_error const& error) {
            EXPECT_STREQ(error.what(), "sound: incomplete file");
            throw;
        },
        std::runtime_error);
    // Only the null entry is left, and no samples reached the device: both errors come before
    // registration and upload.
    EXPECT_EQ(bank.size(), 1u);
    EXPECT_EQ(bank.find("sounds/broken"), 0u);
    EXPECT_TRUE(m_device.samples.empty());
}

TEST_F(SoundBufferTest, RefusesAFileThatLinksOutOfTheDataTreeAndTakesOneThatLinksInside)
{
    temp_folder outside{"kq29-sound-outside-"};
    fs::copy_file(fs::path(KQ29_TEST_DATA_DIR) / "click.wav", outside.path() / "secret.wav");
    put("click.wav", "sounds/parts/real.wav");
    fs::create_symlink(outside.path() / "secret.wav", "sounds/out.wav");
    // A relative link target is resolved from the link's own folder, so this one leads to
    // sounds/parts/real.wav.
    fs::create_symlink("parts/real.wav", "sounds/in.wav");
    // Here the folder is the link. "away/secret" has neither ".." nor a leading slash, so only
    // resolving the link shows that it leads outside.
    fs::create_symlink(outside.path(), "sounds/away");
    struct link_case
    {
        char const* name;
        bool taken;
    };
    for (auto const& c : {link_case{"out", false}, link_case{"in", true}, link_case{"away/secret", false}})
    {
        SCOPED_TRACE(c.name);
        sound_buffer_bank bank(&m_device);
        log_lines log;
        EXPECT_EQ(bank.fetch(c.name) != 0u, c.taken);
        EXPECT_EQ(log.count_starting_with("Bad file: audio file name leads out of the data folder \"" +
                                          std::string(c.name) + "\""),
                  c.taken ? 0u : 1u);
    }
    // nor is a transcript beside a sound read through such a link
    write_file(outside.path() / "secret.txt", "[10][25]Secret\n");
    fs::create_symlink(outside.path() / "secret.txt", "sounds/in-" + Global.lang + ".txt");
    sound_buffer_bank bank(&m_device);
    // The sound itself still loads, as the "in" case above shows; only its transcript stays empty.
    EXPECT_EQ(bank.buffer(bank.fetch("in")).transcript, "");
}

TEST_F(SoundBufferTest, KeepsASoundWhoseDeviceBufferFailed)
{
    put("click.wav", "sounds/click.wav");
    m_device.fail = true;
    {
        sound_buffer_bank bank(&m_device);
        log_lines log;
        auto const handle = bank.fetch("click");
        ASSERT_NE(handle, 0u);
        EXPECT_EQ(bank.buffer(handle).id, sound_buffer::no_device_buffer);
        // The entry is found again and the upload is not retried, hence the single error line
        // expected next.
        EXPECT_EQ(bank.fetch("click"), handle);
        EXPECT_EQ(log.count_starting_with("sound: failed to create AL buffer: AL_OUT_OF_MEMORY"), 1u);
        m_device.fail = false;
        put("stereo.wav", "sounds/stereo.wav");
        // This upload succeeds and gets id 101. The bank deletes it at the end of the block, which
        // is why the deletions are checked after it.
        bank.fetch("stereo");
        // a handle the bank never gave is the null entry
        EXPECT_EQ(bank.buffer(99).path, "");
    }
    // only the buffer the device made is deleted
    EXPECT_THAT(m_device.deleted, ElementsAre(101u));
}

TEST_F(SoundBufferTest, ReadsTheTranscriptInTheUsersLanguage)
{
    put("click.wav", "sounds/radio/Call.wav");
    put("click.wav", "sounds/plain.wav");
    write_file("sounds/radio/call-pl.txt", "[10][25]Uwaga\n");
    write_file("sounds/radio/call-en.txt", "[10][25]Attention\n");
    Global.lang = "en";
    // Without a device the bank still loads sounds and their transcripts. The text file is found
    // by the lower-case name and the language, although the sound is called Call.wav.
    sound_buffer_bank bank;
    EXPECT_EQ(bank.buffer(bank.fetch("radio/call")).transcript, "[10][25]Attention\n");
    EXPECT_EQ(bank.buffer(bank.fetch("plain")).transcript, "");
    Global.lang = "pl";
    // A second bank is needed because the first already holds "radio/call" and would not load it
    // anew for the changed language.
    sound_buffer_bank other;
    EXPECT_EQ(other.buffer(other.fetch("radio/call")).transcript, "[10][25]Uwaga\n");
}

} // namespace
