// Scenery text with the "model" node kind: every input is read as a whole scenery whose model nodes name the one
// model of the scratch folder (with four lights, the season variants, an arm and a smoke-source mark and its
// definition), a missing one or none. Each model read is animated and prepared over a few frames of every light
// state it was given, its lights asked for, its containers made, turned and shifted, its smoke updated, and it is
// exported; then the models and the smoke go.

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/timer.h"
#include "model/anim_model.h"
#include "model/model3d.h"
#include "model/particles.h"
#include "fuzz/model/model_fuzz.h"
#include "tests/support/instance_kind.h"
#include "tests/support/scenery_text_fuzz.h"

namespace
{

// A transform node of a text model, at an offset from its parent.
std::string node(std::string const& Name, std::string const& Parent, std::string const& Type = "transform",
                 char const* Offset = "0 0 0")
{
    std::string text = "parent: " + Parent + " type: " + Type + " name: " + Name + " anim: false\ndiffuse: 255 204 0\n"
                                                                                  "selfillum: false\n";
    if (Type == "freespotlight")
    {
        text += "nearattenstart: 10 nearattenend: 20 nearattenuse: true farattendecay: 2 farattenend: 300\n"
                "falloffangle: 60 hotspotangle: 0.5\n";
    }
    return text + "maxdistance: 100 mindistance: 0 transform:\n1 0 0 0 0 1 0 0 0 0 1 0 " + Offset + " 1\n\n";
}

void make_files()
{
    std::filesystem::create_directories("models");
    std::filesystem::create_directories("data");
    std::ofstream("models/signal.t3d")
        << node("body", "none") << node("Light_On00", "body", "freespotlight") << node("Light_Off00", "body")
        << node("Light_On02", "body") << node("Light_Off03", "body") << node("winter_variant", "none")
        << node("summer_variant", "none") << node("arm", "body") << node("smokesource_fuzz", "body", "transform", "1 2 3");
    std::ofstream("data/smokesource_fuzz.txt")
        << "spawn_rate: 40 initializer: { max_inclination: 20 max_velocity: 3 }\n"
           "size_change: { step: 0.5 max: 4 } opacity_change: { step: -0.5 }\n";
}

void work(TAnimModel& Model)
{
    static int frame = 0;
    for (auto const* name : {"", "arm", "Arm", "body", "nothing"})
    {
        if (auto const container = Model.ContainerFor(name))
        {
            container->StartRotation({0.0, 400.0, -90.0}, frame % 2 == 0 ? 90.0 : -90.0);
            container->StartTranslation({0.0, 1.0, 0.0}, 2.0);
        }
    }
    for (int step = 0; step < 4; ++step)
    {
        timer_set_delta_override(0.3 * step);
        timer_update(false);
        Model.Animate(++frame);
        Model.Prepare();
        TAnimModel::UpdateActiveContainers();
        simulation::Particles.update();
        for (int slot = -1; slot <= TAnimModel::light_slots; ++slot)
        {
            (void)Model.LightInfo(slot);
        }
    }
    (void)Model.RenderFlags();
    (void)Model.radius();
    std::ostringstream text;
    Model.export_as_text(text);
}

scenery_text::after_input const models_released{
    []()
    {
        for (auto const& model : simulation::Instances)
        {
            if (model != nullptr)
            {
                work(*model);
            }
        }
        simulation::Instances.clear();
        TAnimModel::UpdateActiveContainers();
        simulation::Particles.clear();
        TSubModel::currentInstance = nullptr;
        TSubModel::currentText = nullptr;
        timer_set_delta_override(-1.0);
        timer_reset();
    }};

// the models and the smoke definition are written before the first node is read
scenery_text::node_kind const fuzz_model_kind{"model", [](scenery_text::node_record& Record)
                                              {
                                                  static bool const ready = []()
                                                  {
                                                      fuzz::begin_model_input();
                                                      make_files();
                                                      return true;
                                                  }();
                                                  (void)ready;
                                                  read_model_node(Record);
                                              }};

} // namespace
