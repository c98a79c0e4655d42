// State of the traction of series-motor vehicles: circuit, motors and their
// currents, the relays that step the resistors and the field, the resistor
// fan and the electrodynamic brake; with the engine speed and the force that
// every engine kind computes.
#pragma once

struct series_traction_fields
{
    // Read at every step, so kept in the step's own block (step_fields.h): MotorVoltage, LineCurrent, DynamicBrakeFlag.
    // every engine kind
    double EngineSpeed = 0.0;   // rev/s of the motor shaft or engine, signed for electric motors
    double EngineAngle = 0.0;   // rad of the shaft, 0..2π
    double MotorTorque = 0.0;   // N·m of one motor
    double WheelTorque = 0.0;   // N·m at the wheels of one axle
    double AxleForce = 0.0;     // N of one powered axle
    double TractionForce = 0.0; // N of the vehicle, of the last computation
    double EnginePower = 0.0;   // kW drawn or delivered
    double PedalTimer = 0.0;    // s a pedal push lasts; the push ends once it passes SCDelay

    // the circuit
    double MotorCurrent = 0.0; // A of one motor branch, negative while braking electrically
    int ResistorStepIndex = 0; // row of RList in use; 0 the circuit is open
    int FieldStepIndex = 0;    // row of MotorParamTable in use: the field-weakening step
    bool LineContactors = false;
    bool ResistorsInCircuit = false; // starting resistance in the circuit, or the automatic ED brake on

    // the relays
    double RelayTimer = 0.0;            // s since the last relay step
    bool AutoRelaySwitch = false;       // the automatic relay is on
    bool BranchChangePending = false;   // the first notch's delay runs, or an et22 changes its parallel branches
    bool MotorOverloadRelay = false;    // tripped
    double OverloadTimer = 0.0;         // s the motor current has stayed above ImaxActive
    bool PressureSwitchTripped = false; // the brake pressure switch keeps the circuit open
    // The voltage relays hold until the supply is found too low or too high,
    // so that a vehicle whose relays never work may close its main switch.
    bool NoVoltageRelay = true;
    bool OverVoltageRelay = true;

    double ResistorFanSpeed = 0.0; // rev/s

    // the electrodynamic brake
    double BrakeExcitationCurrent = 0.0; // A of the field excitation of the automatic ED brake
    bool BrakeStageChange = false;       // a change to DynBrakeRes2 waits for the excitation to fall
};
