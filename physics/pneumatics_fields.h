// State of the per-step pneumatics: pipes, main reservoir, compressor,
// emergency valve, brake force and the battery.
#pragma once

struct pneumatics_fields
{
    // pressures of the last step, bar
    double PipePress = 0.0;            // brake pipe
    double ScndPipePress = 0.0;        // main pipe
    double BrakePress = 0.0;           // brake cylinder, read from the valve as the brake block begins
    double AuxResPress = 0.0;          // auxiliary reservoir, likewise
    double MeanPipePress = 0.0;        // length-weighted mean brake pipe of the train, written by the vehicle update
    double LocalBrakePress = 0.0;      // control pressure of the independent brake handle
    double LocalBrakeDemand = 0.0;     // a second independent brake demand 0..1, written by the vehicle update
    double HandlePressureOffset = 0.0; // offset of the train brake handle's target, written by the cab

    // main reservoir and compressor
    double MainResVolume = 0.0;   // air in the main reservoir, never negative
    double MainResPress = 0.0;    // MainResVolume / Vv
    bool CompressorFlag = false;  // the compressor runs
    bool CompressorAllow = false; // the compressor switch
    bool CompressorAllowLocal = true;
    bool CompressorGovernorLock = false; // the pressure governor holds the compressor off
    bool SafetyValveOpen = false;        // the main reservoir's safety valve
    int CompressorPreset = 0;            // the entry of the compressor list in force

    // flows of the step
    double HandleFlow = 0.0; // of the train brake handle and the emergency valve; scaled for display after the step
    double LocHandleFlow = 0.0;
    double EmergencyValveFlow = 0.0;

    // the handle's cut-off from the main pipe
    bool LowPipeCutOff = false;
    bool CutOffBypass = false; // set by the universal brake buttons: no cut-off

    // the electro-pneumatic brake
    double EpBrakeCommand = 0.0; // 0..1 from the handle
    int BrakeStage = 0;          // EpBrakeCommand truncated; the dynamic brake's stages use it too
    bool EpBrakeActive = false;
    bool EpFuse = true; // the EP circuit may act

    // brake force
    double RiggingForce = 0.0; // kN, the rigging's hysteresis
    double BlockForce = 0.0;   // N on one brake block, of the last computation
    double ASBTimer = 0.0;     // s since the anti-slip brake was last triggered

    // emergency requests
    bool EmergencyValveFlag = false;
    bool AlarmChainFlag = false;

    // the battery
    double BatteryVoltage = 0.0;       // V; the definition gives the starting value
    float BatteryNominalVoltage = 0.f; // V
};
