// State of the brake operations: handle positions, releaser, load setting and the universal buttons.
#pragma once

#include <array>

struct brake_operation_fields
{
    double BrakeCtrlPosReq = -2.0; // the train brake handle position last asked for
    double BrakeCtrlPosR = 0.0;    // the train brake handle position, within the handle's range
    int BrakeCtrlPosNo = -2;       // its notch
    double BrakeCtrlMemPress = 0.0; // brake pipe pressure taken as the handle left a releasing notch for a braking one
    double LocalBrakePosA = 0.0;    // independent brake 0..1
    int ManualBrakePos = 0;         // hand brake notch 0..20
    int BrakeOpModeFlag = 0;        // the brake operation mode in force, one bit of BrakeOpModes
    bool EpBrakeControl = true;     // the EP brake's switch
    std::array<bool, 3> UniversalButtons{}; // universal brake buttons 1 to 3 held down
};
