// The pantographs in the vehicle's update: what they carry, what they see of the line, and how their arms move.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/globals.h"
#include "track/traction.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/unit_walk.h"

namespace
{

// A head at least this high gets the line's voltage where there is no wire to follow and the line is not simulated.
constexpr double assumed_contact_height = 1.2;
// How far below the wire a head still touches it, and how close it keeps to it.
constexpr double contact_tolerance = 0.01;
constexpr double settle_tolerance = 0.001;
// The arms' motions: rad per second when lowered or folded, and the shares of a gap or an overshoot.
constexpr double lowering_rate = 0.15;
constexpr double folding_rate = 0.2;
constexpr double unfolding_rate = 0.5;
constexpr double rise_share = 0.55;
constexpr double press_share = 0.4;
// bar in the tank above which the air lifts the arms: multiple units' pantographs need less
constexpr double ezt_raise_pressure = 2.45;
constexpr double raise_pressure = 3.45;
constexpr double raise_rate_factor = 0.015;
constexpr double seconds_per_hour_kilo = 3600000.0; // W·s to kWh

// The current the vehicle draws from the line: its traction current, signed by the way the induction motors feed,
// none while the electric brake burns it in the resistors, and what the auxiliaries take.
double line_current(TVehicleParameters const& Physics)
{
    double current = 0.0;
    if (!(Physics.DynamicBrakeFlag && Physics.ResistorsInCircuit))
    {
        current = std::abs(Physics.LineCurrent);
        if (Physics.InductionMotorLineCurrent() < 0.0)
        {
            current = -current;
        }
    }
    return current + Physics.TotalCurrent;
}

} // namespace

void TDynamicObject::UpdatePantographs(double StepTime)
{
    auto& physics = *Physics;
    int const count = PantographAnims != nullptr ? AnimationCounts[anim_kind::pantograph] : 0;
    double const max_voltage = physics.EnginePowerSource.MaxVoltage;
    if (count > 0)
    {
        if (Pantographs.size() < static_cast<std::size_t>(count))
        {
            Pantographs.resize(static_cast<std::size_t>(count));
        }
        auto const pant_of = [&](int I) { return PantographAnims[I].Pantograph.get(); };
        for (int i = 0; i < count; ++i)
        {
            // a wire hanging too low for the raised head broke it: it folds away for good
            auto* pant = pant_of(i);
            double const recorded = Pantographs[static_cast<std::size_t>(i)].working_height;
            if (pant != nullptr && recorded < 0.0 && pant->WorkingHeight >= 0.0)
            {
                pant->WorkingHeight = recorded;
            }
        }
        // the physics knows a front and a rear pantograph; further ones of the model stay folded
        auto const raised = [&](int I) { return I < 2 && physics.Pantographs[static_cast<std::size_t>(I)].IsUp; };
        auto const touching = [&](int I, TAnimPant const& Pant)
        {
            auto const& contact = Pantographs[static_cast<std::size_t>(I)];
            return contact.wire != nullptr && contact.wire_height - Pant.WorkingHeight < contact_tolerance;
        };

        // the current shared by the pantographs in contact
        int contacts = 0;
        for (int i = 0; i < count; ++i)
        {
            auto const* pant = pant_of(i);
            if (pant == nullptr)
            {
                continue;
            }
            if (!Global.livetraction ? pant->WorkingHeight >= assumed_contact_height : raised(i) && touching(i, *pant))
            {
                ++contacts;
            }
        }
        double const share = line_current(physics) / std::max(contacts, 1);

        double const threshold = physics.TrainType == trainkind_ezt ? ezt_raise_pressure : raise_pressure;
        bool const powered = physics.Power24vIsAvailable || physics.Power110vIsAvailable;
        PantographRaiseRate =
            (physics.PantPress > threshold && powered) ? raise_rate_factor * physics.PantPress * StepTime : 0.0;

        for (int i = 0; i < count; ++i)
        {
            auto* pant = PantographAnims[i].Pantograph.get();
            if (pant == nullptr)
            {
                continue;
            }
            auto const& contact = Pantographs[static_cast<std::size_t>(i)];
            double dummy_voltage = 0.0;
            double& voltage = i < 2 ? PantographVoltages[static_cast<std::size_t>(i)] : dummy_voltage;
            if (pant->WorkingHeight < 0.0)
            {
                // folded away: the arms fold flat
                pant->LowerAngle = std::max(pant->LowerRestAngle, pant->LowerAngle - folding_rate * StepTime);
                pant->UpperAngle = std::min(std::numbers::pi, pant->UpperAngle + unfolding_rate * StepTime);
                voltage = 0.0;
                continue;
            }
            double const previous = voltage;
            if (!Global.livetraction && contact.wire == nullptr)
            {
                voltage = pant->WorkingHeight >= assumed_contact_height ? 0.95 * max_voltage : 0.0;
            }
            else if (raised(i) && touching(i, *pant))
            {
                voltage = contact.wire->PantographVoltage(physics.PantographVoltage,
                                                          physics.PantographVoltage != 0.0 ? share : 0.0);
                if (previous == 0.0 && voltage != 0.0 && static_cast<std::size_t>(i) < PantographSounds.size())
                {
                    // the arc as the head meets the live wire
                    PantographSounds[static_cast<std::size_t>(i)].raise.play(sound_source::exclusive);
                }
            }
            else
            {
                voltage = 0.0;
            }

            double lower = pant->LowerAngle;
            if (PantographRaiseRate == 0.0 || !raised(i))
            {
                lower = std::max(pant->LowerRestAngle, lower - lowering_rate * StepTime);
                lower = std::min(lower, pant->LowerAngle); // an arm below its rest stays where it is
            }
            else
            {
                double const gap = contact.wire_height - pant->WorkingHeight;
                if (gap < settle_tolerance)
                {
                    if (-gap > settle_tolerance)
                    {
                        lower -= press_share * -gap;
                    }
                }
                else
                {
                    lower += std::min(PantographRaiseRate, rise_share * gap);
                }
            }
            if (lower != pant->LowerAngle)
            {
                double const upper = pant->UpperAngleFor(lower);
                if (lower < std::numbers::pi && upper < std::numbers::pi)
                {
                    pant->LowerAngle = lower;
                    pant->UpperAngle = upper;
                    pant->WorkingHeight = pant->HeadHeightFor(lower, upper);
                }
            }
        }

        double const energy =
            share * (PantographVoltages[0] + PantographVoltages[1]) * StepTime / seconds_per_hour_kilo;
        (share > 0.0 ? physics.EnergyDrawn : physics.EnergyReturned) += energy;

        // what the wire searches of the next step look with: from each base across the head, and how high it stands
        for (int i = 0; i < count; ++i)
        {
            if (auto const* pant = pant_of(i); pant != nullptr)
            {
                auto& contact = Pantographs[static_cast<std::size_t>(i)];
                contact.position = {pant->BaseAlong, pant->BaseHeight, pant->BaseAcross};
                contact.half_width = pant->HalfWidth;
                contact.side_reach = pant->StepFactors[0];
                contact.working_height = pant->WorkingHeight;
            }
        }
    }

    // the lowering sounds of the pantographs that went down
    for (std::size_t i = 0; i < PantographWasUp.size(); ++i)
    {
        bool const up = physics.Pantographs[i].IsUp;
        if (PantographWasUp[i] && !up && i < PantographSounds.size())
        {
            PantographSounds[i].lower.play(sound_source::exclusive);
        }
        PantographWasUp[i] = up;
    }

    if (physics.EnginePowerSource.SourceType == powersupply_current_collector &&
        physics.EnginePowerSource.CollectorParameters.FakePower)
    {
        PantographVoltages = {0.95 * max_voltage, 0.95 * max_voltage};
    }
}

void TDynamicObject::HoldUnitPantographs()
{
    auto& physics = *Physics;
    if (!physics.PantographHoldRequest)
    {
        return;
    }
    physics.PantographHoldRequest = false;
    auto const unit = unit_walk::unit_of(physics, 1);
    bool const any_up = std::any_of(unit.begin(), unit.end(),
                                    [](TVehicleParameters const* Vehicle)
                                    { return Vehicle->Pantographs[0].IsUp || Vehicle->Pantographs[1].IsUp; });
    if (!any_up)
    {
        return;
    }
    constexpr int set_raise = 3;
    for (auto* vehicle : unit)
    {
        vehicle->OperatePantographValve(0, set_raise, 0);
        vehicle->OperatePantographValve(1, set_raise, 0);
    }
}
