// State of the brake operations: handle positions, releaser, load setting and the universal buttons.
#pragma once

struct brake_operation_fields
{
    double BrakeCtrlPosReq = -2.0; // the train brake handle position last asked for
    double BrakeCtrlPosR = 0.0;    // the train brake handle position, within the handle's range
    int BrakeCtrlPosNo = -2;       // its notch
    double LocalBrakePosA = 0.0;   // independent brake 0..1
    int ManualBrakePos = 0;        // hand brake notch 0..20
    int BrakeOpModeFlag = 0;       // the brake operation mode in force, one bit of BrakeOpModes
    bool EpBrakeControl = true;    // the EP brake's switch
};
