#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/globals.h"
#include "scene/kind_hooks.h"
#include "tests/scene/fake_kinds.h"
#include "tests/scene/sound_node_kind.h"
#include "tests/support/fake_audio.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;
using ::testing::ElementsAre;

namespace
{

// A scratch tree with a few sounds, the camera at the origin and the fake renderer.
class RegionSoundsTest : public ::testing::Test
{
protected:
    RegionSoundsTest() : m_camera(Global.camera.position), m_sound(Global.soundenabled)
    {
        for (auto const* name : {"sounds/horn.wav", "sounds/bell.wav", "sounds/birds.wav", "sounds/sub/wind.wav"})
        {
            fs::create_directories(fs::path(name).parent_path());
            fs::copy_file(fs::path(KQ29_SOURCE_DIR) / "tests/audio/data/click.wav", name);
        }
        Global.camera.position = glm::dvec3{0.0};
        Global.soundenabled = true;
        sound_nodes.clear();
    }
    ~RegionSoundsTest() override
    {
        sound_nodes.clear();
        simulation::Region.reset();
        Global.camera.position = m_camera;
        Global.soundenabled = m_sound;
    }

    static std::string exported()
    {
        std::ostringstream text;
        simulation::Region->export_sounds(text);
        return text.str();
    }

    scratch_folder scratch;
    fake_audio_renderer renderer;

private:
    glm::dvec3 m_camera;
    bool m_sound;
};

TEST_F(RegionSoundsTest, SoundNodesAreReadPlacedAndExported)
{
    auto const read = scenery_text::read("origin 1000 0 0\n"
                                         "node 300 0 Horn sound 10 2 -5 Horn.wav endsound\n"
                                         "endorigin\n"
                                         "node -1 0 none sound 20 0 30 sub\\wind endsound\n"
                                         "node 40 5 bell sound -3000 1 0 bell extra words endsound\n"
                                         "node 50 0 birds sound 10 0 10 birds endsound\n");
    EXPECT_EQ(read.nodes, 4);
    EXPECT_EQ(read.unexpected_tokens, 0);

    auto* horn = sound_nodes.find("horn");
    ASSERT_NE(horn, nullptr);
    EXPECT_EQ(horn->placement(), sound_placement::external);
    EXPECT_EQ(horn->get_range(), 300.f);
    EXPECT_EQ(horn->location(), glm::dvec3(1010, 2, -5));
    auto const& cell = simulation::Region->section_at(horn->location()).cell_at(horn->location());
    EXPECT_THAT(cell.sounds, ElementsAre(horn));

    // section by section in slot order (rows of z, then x), each as a node that reads back as it was
    std::string const text = exported();
    EXPECT_EQ(text, "node 300 0 horn sound 1010 2 -5 horn.wav endsound\n"
                    "node 40 0 bell sound -3000 1 0 bell.wav endsound\n"
                    "node -1 0 none sound 20 0 30 sub/wind.wav endsound\n"
                    "node 50 0 birds sound 10 0 10 birds.wav endsound\n");
    sound_nodes.clear();
    scenery_text::read(text);
    EXPECT_EQ(exported(), text);

    // a turned scenery turns the position about the vertical axis: z becomes x
    scenery_text::read("rotate 0 90 0\nnode -1 0 turned sound 0 0 100 bell endsound\n");
    auto* turned = sound_nodes.find("turned");
    ASSERT_NE(turned, nullptr);
    EXPECT_NEAR(turned->location().x, 100.0, 1e-4);
    EXPECT_NEAR(turned->location().z, 0.0, 1e-4);
}

TEST_F(RegionSoundsTest, UpdateKeepsTheEventLoopsNearTheCameraGoing)
{
    scenery_text::read("node -1 0 near sound 100 0 0 bell endsound\n"
                       "node -1 0 far sound 6000 0 0 horn endsound\n"
                       "node -1 0 plain sound 200 0 0 birds endsound\n");
    TTrack near_track({300, 0, 0}, 10.f);
    TTrack far_track({9000, 0, 0}, 10.f);
    simulation::Region->insert(&near_track, near_track, near_track.ends);
    simulation::Region->insert(&far_track, far_track, far_track.ends);
    static std::vector<TTrack*> updated;
    updated.clear();
    auto const previous = scene::kind_hooks::installed().update_vehicle_sounds;
    scene::kind_hooks::installed().update_vehicle_sounds = [](TTrack& Track) { updated.push_back(&Track); };

    // three looping sounds, two of them started by events, all of them cut off at once
    for (auto const* name : {"near", "far"})
    {
        sound_nodes.find(name)->play(sound_source::looping | sound_source::event);
    }
    sound_nodes.find("plain")->play(sound_source::looping);
    for (auto& emitter : renderer.emitters)
    {
        emitter.next_result = audio_emitter::no_source;
    }
    renderer.frame();
    ASSERT_TRUE(renderer.emitters.empty());

    // only the event loop near the camera starts again, and only the track near it updates its vehicles
    simulation::Region->update_sounds();
    ASSERT_EQ(renderer.emitters.size(), 1u);
    EXPECT_EQ(renderer.emitters.front().sound, sound_nodes.find("near"));
    EXPECT_THAT(updated, ElementsAre(&near_track));
    // once it plays, a second update starts nothing more
    simulation::Region->update_sounds();
    EXPECT_EQ(renderer.emitters.size(), 1u);
    scene::kind_hooks::installed().update_vehicle_sounds = previous;
}

} // namespace
