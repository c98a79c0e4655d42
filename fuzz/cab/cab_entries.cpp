// Gauge and lamp entries of a cab definition: each input is a run of entries, each a key followed by its entry;
// keys beginning with "i-" are lamps, the others gauges. They load against a small cab model built in code, with
// short waves for their sounds, and then take values, lit states and steps.
#include <cmath>
#include <limits>
#include <string>

#include "cab/cab_gauge.h"
#include "core/parser.h"
#include "core/timer.h"
#include "fuzz/cab/cab_fuzz.h"
#include "fuzz/support/fuzz_support.h"
#include "model/model3d.h"
#include "tests/support/model_tree.h"
#include "vehicle/cab_switch.h"
#include "vehicle/dynamic_object.h"

namespace
{

// A needle, a lamp with both variants, a wiper with its arm and blade, a counter with digits, a lever that is lit.
void build_cab(TModel3d& Model)
{
    auto& root = add_model_node(Model, nullptr, "cab");
    add_model_node(Model, &root, "needle", {0.f, 1.f, 0.f});
    add_model_node(Model, &root, "lamp_on");
    add_model_node(Model, &root, "lamp_off");
    add_model_node(Model, &root, "lever_off");
    add_model_node(Model, &root, "lever_on");
    auto& wiper = add_model_node(Model, &root, "wiper");
    add_model_node(Model, &add_model_node(Model, &wiper, "arm"), "blade");
    auto& counter = add_model_node(Model, &root, "counter");
    for (char const* name : {"0a", "1b", "2c", "9d", "x"})
    {
        add_model_node(Model, &counter, name);
    }
}

void prepare()
{
    static bool const ready = []
    {
        fuzz::prepare_cab({"a.wav", "b.wav", "c.wav"});
        timer_set_delta_override(0.01);
        timer_update(false);
        return true;
    }();
    (void)ready;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    prepare();
    TModel3d model;
    build_cab(model);
    TDynamicObject vehicle;
    vehicle.Name = "v1";
    vehicle.CabModel = &model;
    cParser parser{std::string(fuzz::text(Data, Size))};
    bool lit = true;
    constexpr float values[] = {0.f, 0.5f, 1.f, 2.25f, -3.f, 305.7f, 1e30f, std::numeric_limits<float>::quiet_NaN()};
    for (int entry = 0; entry < 64; ++entry)
    {
        std::string const key = parser.readString();
        if (key.empty())
        {
            break;
        }
        if (key.rfind("i-", 0) == 0)
        {
            TCabSwitch lamp;
            lamp.Init(entry % 40 - 4);
            lamp.Load(parser, &vehicle);
            lamp.AssignState(&lit);
            lamp.Update(true);
            lamp.Turn(false);
            lamp.Update(false);
            KQ29_FUZZ_CHECK(!lamp.State);
        }
        else
        {
            TCabGauge gauge;
            gauge.Load(parser, &vehicle, entry % 2 == 0 ? 1.0 : 0.1);
            gauge.AssignLitState(&lit);
            for (float const value : values)
            {
                gauge.UpdateValue(value);
                gauge.Update(value > 0.f);
                KQ29_FUZZ_CHECK(gauge.PlayFlags() == 0 || gauge.PlayFlags() == 2);
            }
        }
    }
    return 0;
}
