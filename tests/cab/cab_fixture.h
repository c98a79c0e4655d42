// Helpers of the cab tests: a vehicle with a cab model built in code, in a scratch folder with short wave files
// under sounds/, heard through the recording audio renderer; the simulation step and the feedback bits are the
// test's and come back afterwards.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "application/pokeys.h"
#include "cab/install.h"
#include "core/globals.h"
#include "core/parser.h"
#include "core/timer.h"
#include "model/model3d.h"
#include "tests/support/fake_audio.h"
#include "tests/support/files.h"
#include "tests/support/model_tree.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wave_file.h"
#include "vehicle/dynamic_object.h"

// The sound files "a.wav" to "d.wav".
inline void write_cab_sounds()
{
    std::filesystem::create_directories("sounds");
    for (char const* name : {"a.wav", "b.wav", "c.wav", "d.wav"})
    {
        write_file(std::filesystem::path("sounds") / name, pcm_wave_file({0, 300, -300, 0}, 8000));
    }
}

class cab_test : public ::testing::Test
{
protected:
    cab_test() : m_sound(Global.soundenabled), m_logfilter(Global.logs_filter.load())
    {
        cab::install();
        write_cab_sounds();
        Global.soundenabled = true;
        timer_reset();
        vehicle.Name = "ep07";
        vehicle.CabModel = &cab_model;
    }
    ~cab_test() override
    {
        Global.soundenabled = m_sound;
        Global.logs_filter = m_logfilter;
        PoKeys::BitsClear(~0);
        timer_reset();
    }

    // One simulation step of dt seconds.
    static void step(double dt)
    {
        timer_set_delta_override(dt);
        timer_update(false);
    }

    // A node of the cab model below the root "cab".
    TSubModel& node(std::string const& Name, TSubModel* Parent = nullptr, glm::vec3 Offset = glm::vec3(0.f))
    {
        if (cab_model.root == nullptr)
        {
            add_model_node(cab_model, nullptr, "cab");
        }
        return add_model_node(cab_model, Parent != nullptr ? Parent : cab_model.root, Name, Offset);
    }

    scratch_folder folder;
    fake_audio_renderer audio;
    TModel3d cab_model;
    TDynamicObject vehicle;

private:
    bool m_sound;
    std::uint32_t m_logfilter;
};
