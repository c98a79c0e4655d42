// The switches of electrical and auxiliary equipment, the motor blowers and
// the pantograph valves.
#pragma once

#include <array>

struct TMotorBlowers
{
    int Start = 0; // start mode
    bool Switch = false;
    bool SwitchOff = false;
    bool IsActive = false;
    float Speed = 0.f;          // positive: a factor of the engine speed; negative: fixed revolutions
    float SustainTime = 0.f;    // s the blowers keep running at standstill
    float StartVelocity = -1.f; // -1: no speed rule
    float Revolutions = 0.f;
    float StopTimer = 0.f;
};

// A pantograph valve: whether air may reach the pantographs behind it.
struct TPantValve
{
    int Start = 0; // start mode
    bool Raise = false;
    bool Lower = false;
    bool IsOpen = false;
    bool Solenoid = false;
    bool Spring = false;
};

// The valve of one pantograph and whether air reaches it.
struct TPantograph : TPantValve
{
    bool IsUp = false;
};

// Simulated faults the vehicle applies.
enum TFaultFlag : int
{
    fault_mainswitch = 1,     // the main switch does not close
    fault_converterrelay = 4, // the converter overload relay stays tripped
};

struct switch_fields
{
    // Read at every step, so kept in the step's own block (step_fields.h): Mains, MainInitTimer, BatterySwitch,
    // ConverterSwitch, HeatingSwitch, PantAllDown, Sanding, MotorBlowers, PantsValve, Pantographs, WiperSwitchPosition.
    bool DieselStartRequest = false;     // the engine is to be started; its start closes the main switch
    bool GroundRelay = true;             // the ground relay is closed
    bool ConverterOverloadRelay = false; // the converter overload relay has tripped
    int FaultFlags = 0;                  // TFaultFlag bits
    // latches and the source value of simulated faults, switched by the outside program's fault bits
    bool FaultLatch1 = false;
    bool FaultLatch2 = false;
    double FaultSource = 0.0;
    bool Radio = false; // the vehicle's radio is switched on
    bool CompartmentLightsSwitch = false;
    bool CompartmentLightsSwitchOff = false;
    bool FuelPumpSwitch = false;
    bool FuelPumpSwitchOff = false;
    bool FuelPumpActive = false;
    bool OilPumpSwitch = false;
    bool OilPumpSwitchOff = false;
    bool WaterPumpSwitch = false;
    bool WaterPumpSwitchOff = false;
    bool WaterPumpBreakerSwitch = false;
    bool WaterPumpActive = false;
    bool WaterHeaterSwitch = false;
    bool WaterHeaterBreakerSwitch = false;
    bool WaterCircuitsLinkSwitch = false;
    bool CoolingFans = false;         // the cab's cooling fans switch
    bool MotorConnectorsOpen = false; // the cab has opened the motor connectors
    bool BrakingIndicator = false;    // the cab's braking indicator is lit
    bool DepartureSignal = false;
    double SandAmount = 0.0; // sand left
    bool SandingManual = false;
    bool SandingAutoRequest = false; // the anti-slip control asks for sand
    bool SandingAuto = false;        // the anti-slip control may drop sand
};
