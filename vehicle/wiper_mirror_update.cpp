// The wipers and the mirrors in the vehicle's update.

#include <algorithm>
#include <cstddef>

#include "vehicle/dynamic_object.h"

namespace
{

// Whether bit Bit of the wiper mode's mask is set: the character's code, bit i for wiper i.
bool mask_bit(char Mask, int Bit)
{
    return Bit >= 0 && Bit < 8 && ((static_cast<unsigned char>(Mask) >> Bit) & 1u) != 0;
}

std::size_t wiper_mode(int Mode)
{
    return static_cast<std::size_t>(std::clamp(Mode, 0, static_cast<int>(wiperlist_capacity) - 1));
}

} // namespace

void TDynamicObject::UpdateWipers(double StepTime)
{
    auto const& physics = *Physics;
    int const count = static_cast<int>(WiperStates.size());
    Wipers.resize(WiperStates.size());
    std::size_t const selected = wiper_mode(physics.WiperSwitchPosition);
    char const mask = physics.WiperMask[selected];
    for (int i = 0; i < count; ++i)
    {
        auto& wiper = Wipers[static_cast<std::size_t>(i)];
        double& position = WiperStates[static_cast<std::size_t>(i)];
        // the rear cab sees the wipers the other way round
        bool const active = physics.BatterySwitch && ((physics.ActiveCab == 1 && mask_bit(mask, i)) ||
                                                      (physics.ActiveCab == -1 && mask_bit(mask, count - i - 1)));
        wiper.SinceTop += StepTime;
        wiper.SinceRest += StepTime;
        if (!active && position <= 0.0)
        {
            continue;
        }
        if (position <= 0.0)
        {
            // a wiper at rest runs its next stroke in the mode selected now
            wiper.Mode = static_cast<int>(selected);
        }
        std::size_t const mode = wiper_mode(wiper.Mode);
        double const period = physics.WipePeriod[mode];
        double const stroke = period > 0.0 ? StepTime / period : 1.0;
        // out after the pause at rest, back after the pause at the end of the stroke; a wiper switched off goes no
        // further out and finishes its way back
        if (active && position < 1.0 && !wiper.Returning && wiper.SinceTop > physics.WipePause1[mode])
        {
            position = std::min(1.0, position + stroke);
        }
        if (wiper.Returning && wiper.SinceRest > physics.WipePause2[mode])
        {
            position = std::max(0.0, position - stroke);
        }
        if (!active)
        {
            position = std::max(0.0, position - stroke);
        }
        if (position >= 1.0)
        {
            wiper.Returning = true;
            wiper.SinceTop = 0.0;
        }
        if (position <= 0.0)
        {
            wiper.Returning = false;
            wiper.SinceRest = 0.0;
            wiper.Mode = static_cast<int>(selected);
        }
    }
}

void TDynamicObject::UpdateMirrors(double StepTime)
{
    auto const& physics = *Physics;
    if (physics.Speed > physics.MirrorVelClose || physics.ActiveCab == 0 || physics.MirrorsClosed)
    {
        for (auto& position : MirrorPosition)
        {
            position = std::max(0.0, position - StepTime);
        }
        return;
    }
    for (std::size_t side = 0; side < MirrorPosition.size(); ++side)
    {
        if (physics.Doors[side].Permit)
        {
            MirrorPosition[side] = std::min(1.0, MirrorPosition[side] + StepTime);
        }
    }
}
