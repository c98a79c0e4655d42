// The load at stops: how it goes in and out through the open doors, and how it shows in the compartments.

#include <algorithm>
#include <cmath>
#include <random>
#include <string_view>

#include "core/globals.h"
#include "core/random.h"
#include "model/model3d.h"
#include "vehicle/door_hooks.h"
#include "vehicle/dynamic_object.h"

namespace
{

// The door sides of the physics object that the request's sides (1 and 2, as the train sees them) are.
int physics_side(int Side, bool Reversed)
{
    // Subtracting from 3 swaps the sides: 1 becomes 2 and 2 becomes 1.
    return Reversed ? 3 - Side : Side;
}

// Moves whole seconds' worth of load while there is time and something to move; the amount moved.
float move_load(float& Amount, float& Time, float PerSecond)
{
    float moved = 0.f;
    // Time below a full second stays in Time for the next call. With Amount 5, Time 2.5 and
    // PerSecond 2, two rounds move 4 and leave Amount 1 and Time 0.5.
    while (Amount > 0.01f && Time >= 1.f)
    {
        Time -= 1.f;
        float const step = std::min(PerSecond, Amount);
        Amount -= step;
        moved += step;
    }
    return moved;
}

bool starts_with(std::string_view Text, std::string_view Prefix)
{
    // substr() stops at the end of the text, so a text shorter than the prefix compares unequal
    // instead of failing.
    return Text.substr(0, Prefix.size()) == Prefix;
}

} // namespace

// Advances the pending exchange by one step: asks for the doors, unloads, then loads, and closes
// up in the update in which nothing is left to move. The pending amounts are the only record that
// an exchange is running.
void TDynamicObject::UpdateLoadExchange(double dt)
{
    if (Physics == nullptr)
    {
        return;
    }
    auto& physics = *Physics;
    if (physics.LoadMinOffset != 0.f)
    {
        // the load model sinks as the load goes; with no capacity it counts as empty
        float const share = physics.MaxLoad > 0.f ? std::min(1.f, physics.LoadAmount / physics.MaxLoad) : 0.f;
        // With 10 of 40 aboard the share is 0.25, so the offset is three quarters of
        // LoadMinOffset; at full load it is zero.
        LoadLevelOffset = physics.LoadMinOffset * (1.f - share);
    }
    // Besides saving work, this keeps the closing steps at the end from running again in each
    // update after the exchange is over.
    if (LoadExchangeUnload < 0.01f && LoadExchangeLoad < 0.01f)
    {
        return;
    }
    auto const& doors = vehicle_door_hooks::installed();
    if (physics.Speed < 2.0)
    {
        int const open = OpenDoorSides();
        // LoadExchangeSide is a bit mask, so 3 asks for both sides and 1 or 2 for a single one.
        int const asked = LoadExchangeSide == 3 ? 2 : 1;
        if (open < asked && doors.operate != nullptr)
        {
            for (int side : {1, 2})
            {
                if ((LoadExchangeSide & side) == 0)
                {
                    continue;
                }
                int const door = physics_side(side, DirectionFlag == 0);
                // A door already on its way is not commanded again, since this code runs each
                // update until the asked sides count as open.
                if (doors.open_or_opening == nullptr || !doors.open_or_opening(*this, door))
                {
                    doors.operate(*this, door, true);
                }
            }
        }
        if (open > 0)
        {
            // Time builds up only while an asked side is open, so waiting for the doors moves no
            // load.
            LoadExchangeTime += static_cast<float>(dt);
            if (LoadExchangeUnload > 0.01f)
            {
                // Each open side adds its own flow: an UnLoadSpeed of 3 with both sides open moves
                // 6 per second.
                float const moved = move_load(LoadExchangeUnload, LoadExchangeTime, open * physics.UnLoadSpeed);
                if (moved > 0.f)
                {
                    physics.LoadChangeState = 2;
                    physics.LoadAmount = std::max(0.f, physics.LoadAmount - moved);
                    // Mass and visible load both follow from LoadAmount, so they are refreshed
                    // after it has changed.
                    physics.ComputeTotalMass();
                    UpdateLoadVisibility();
                }
            }
            // Boarding waits until unloading is done, but may start in the same update with the
            // whole seconds that unloading left in LoadExchangeTime.
            if (LoadExchangeUnload <= 0.01f)
            {
                // The request is cut to the free room, so a full vehicle ends its exchange at
                // once: with 90 of 100 aboard, a request for 30 becomes 10.
                LoadExchangeLoad = std::min(LoadExchangeLoad, std::max(0.f, physics.MaxLoad - physics.LoadAmount));
                float const moved = move_load(LoadExchangeLoad, LoadExchangeTime, open * physics.LoadSpeed);
                if (moved > 0.f)
                {
                    physics.LoadChangeState = 1;
                    physics.LoadAmount = std::min(physics.MaxLoad, physics.LoadAmount + moved);
                    physics.ComputeTotalMass();
                    UpdateLoadVisibility();
                }
            }
        }
    }
    else if (physics.Speed > 2.0)
    {
        // the train has left: what was not moved stays where it is
        LoadExchangeUnload = 0.f;
        LoadExchangeLoad = 0.f;
    }
    // A cancelled exchange has both amounts at zero and so goes on to the closing steps, like a
    // completed one.
    if (LoadExchangeUnload >= 0.01f || LoadExchangeLoad >= 0.01f)
    {
        return;
    }
    physics.LoadChangeState = 4;
    // Without the hook the mode is -1, which matches neither case below and leaves the doors
    // alone.
    int const mode = doors.control_mode != nullptr ? doors.control_mode(*this) : -1;
    if ((mode == 0 || mode == 4) && doors.operate != nullptr)
    {
        double const chance = mode == 0 ? 0.75 : 0.5;
        // Above the speed limit the doors are closed without a draw. At a stop, a single draw
        // decides for both sides together.
        if (physics.Speed > 2.0 || random_between(0.0, 1.0) < chance)
        {
            doors.operate(*this, 1, false);
            doors.operate(*this, 2, false);
        }
    }
    if (physics.LoadAmount == 0.f)
    {
        physics.SetLoad("", 0.f);
    }
}

// Shares the load out over the slots as counts per section. The counts are zeroed before the
// checks, so a vehicle without capacity or slots shows no load.
void TDynamicObject::UpdateLoadVisibility()
{
    for (auto& section : Sections)
    {
        section.load_count = 0;
    }
    if (Physics == nullptr || Physics->MaxLoad <= 0.f || LoadSlots.empty())
    {
        return;
    }
    double const slots = static_cast<double>(LoadSlots.size());
    // A partly filled slot counts as full: 25 of 100 over 10 slots gives 2.5 and shows 3. The
    // small subtraction keeps rounding noise on a whole number from adding a slot.
    double const filled = std::ceil(slots * Physics->LoadAmount / Physics->MaxLoad - 0.001);
    auto const count = static_cast<std::size_t>(std::clamp(filled, 0.0, slots));
    for (std::size_t i = 0; i < count; ++i)
    {
        ++LoadSlots[i]->load_count;
    }
}

// Pairs the sections with the load model's submodels of the same name. LoadSlots keeps addresses
// of elements of Sections, so those elements must stay in place afterwards, and sections added
// later have no slots until this runs again.
void TDynamicObject::RebuildLoadSections()
{
    LoadSlots.clear();
    if (LoadModel == nullptr)
    {
        return;
    }
    bool const lit = Physics != nullptr && Physics->CompartmentLightsStart == 1;
    for (auto& section : Sections)
    {
        if (section.compartment == nullptr)
        {
            continue;
        }
        auto* load = LoadModel->FindSubModel(section.compartment->name);
        if (load == nullptr)
        {
            continue;
        }
        section.load = load;
        // The section is entered once per child of its load submodel, so one with 8 children takes
        // 8 slots and can reach a load_count of 8.
        LoadSlots.insert(LoadSlots.end(), static_cast<std::size_t>(load->ChildCount()), &section);
        if (lit)
        {
            load->SetSelfIllum(2.f, true, false);
        }
    }
    // the load spreads at random, filling the compartments before the corridors
    std::shuffle(LoadSlots.begin(), LoadSlots.end(), Global.simulation_random);
    // The partition must follow the shuffle and be stable: it brings the compartments to the front
    // while both groups keep their random order.
    std::stable_partition(LoadSlots.begin(), LoadSlots.end(),
                          [](SectionLight const* Slot)
                          {
                              auto const& name = Slot->compartment->name;
                              return starts_with(name, "compartment") || starts_with(name, "przedzial");
                          });
}

// Adds a section for each submodel named Base plus a number, counting upwards, and returns how
// many were found.
int TDynamicObject::AddCompartments(TModel3d const* Model, std::string const& Base, bool Illuminate)
{
    if (Model == nullptr)
    {
        return 0;
    }
    int added = 0;
    auto const add = [&](TSubModel* Compartment)
    {
        if (Compartment == nullptr)
        {
            return false;
        }
        Sections.push_back(SectionLight{Compartment});
        if (Illuminate)
        {
            Compartment->SetSelfIllum(2.f, true, false);
        }
        ++added;
        return true;
    };
    for (int i = 0;; ++i)
    {
        // the zero-padded form only stands in for a missing plain one
        bool found = add(Model->FindSubModel(Base + std::to_string(i)));
        if (!found && i <= 9)
        {
            found = add(Model->FindSubModel(Base + "0" + std::to_string(i)));
        }
        // Number 0 may be missing, as numbering can start at 1. From 1 on, the first gap ends the
        // search, so with 1, 2 and 4 present only 1 and 2 are added.
        if (!found && i >= 1)
        {
            break;
        }
    }
    return added;
}
