// Bits of the universal brake buttons: the word the vehicle passes to its
// brake valve and its handles (SetBrakeStatus), the OR of the masks of the
// buttons that are pressed.
#pragma once

namespace universal_brake
{
inline constexpr int release = 1;           // the valve releases as for the releaser
inline constexpr int extra_fill = 4;        // the handles' extra filling pressure
inline constexpr int overcharge = 8;        // the handles build up an overcharge
inline constexpr int antislip_minimum = 16; // AntiSlipPressure is a lower bound of the cylinder
} // namespace universal_brake
