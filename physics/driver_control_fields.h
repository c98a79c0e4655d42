// State of the driver's controls: controllers, reverser and cab activation.
#pragma once

struct driver_control_fields
{
    // Read at every step, so kept in the step's own block (step_fields.h): ActiveCab, PantographHoldRequest.
    int MainCtrlPos = 0;      // main controller position, 0..MCPN
    int ScndCtrlPos = 0;      // secondary controller position, 0..SCPN
    int ActiveDir = 0;        // reverser: -1 backward, 0 neutral, 1 forward, relative to the active cab
    int CabDir = 0;           // ActiveCab * ActiveDir: the direction relative to the vehicle
    int UCBrakePositions = 0; // the universal controller's brake positions below its power positions
    bool CabMaster = false;   // this vehicle's cab performed the activation
    double PedalForce = 0.0;  // N of the last push of a pedal-driven vehicle
    int PedalStrokes = 0;
    // Set as the cab is left; the vehicle update then keeps the pantographs of
    // the train up where any of them is up, and clears it.
    int SpeedCtrlEngagedPos = 0; // main controller position when the speed-control unit was switched on
    int WarningSignal = 0;       // the horns the cab sounds: 1 low horn, 2 high horn, 4 whistle
};
