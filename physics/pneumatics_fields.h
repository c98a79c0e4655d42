// State of the per-step pneumatics: pipes, main reservoir, compressor,
// emergency valve, brake force and the battery.
#pragma once

struct pneumatics_fields
{
    // Read at every step, so kept in the step's own block (step_fields.h): PipePress, ScndPipePress, BrakePress,
    // AuxResPress, LocalBrakePress, MainResVolume, MainResPress, CompressorFlag, HandleFlow, LocHandleFlow,
    // EmergencyValveFlow, RiggingForce, BlockForce, ASBTimer, EmergencyValveFlag, AlarmChainFlag, BatteryVoltage,
    // BatteryNominalVoltage. pressures of the last step, bar
    double MeanPipePress = 0.0;        // length-weighted mean brake pipe of the train, written by the vehicle update
    double LocalBrakeDemand = 0.0;     // a second independent brake demand 0..1, written by the vehicle update
    double HandlePressureOffset = 0.0; // offset of the train brake handle's target, written by the cab

    // main reservoir and compressor
    bool CompressorAllow = false; // the compressor switch
    bool CompressorAllowLocal = true;
    bool CompressorGovernorLock = false; // the pressure governor holds the compressor off
    bool SafetyValveOpen = false;        // the main reservoir's safety valve
    int CompressorPreset = 0;            // the entry of the compressor list in force

    // the handle's cut-off from the main pipe
    bool LowPipeCutOff = false;
    bool CutOffBypass = false; // set by the universal brake buttons: no cut-off

    // the electro-pneumatic brake
    double EpBrakeCommand = 0.0; // 0..1 from the handle
    int BrakeStage = 0;          // EpBrakeCommand truncated; the dynamic brake's stages use it too
    bool EpBrakeActive = false;
    bool EpFuse = true; // the EP circuit may act
};
