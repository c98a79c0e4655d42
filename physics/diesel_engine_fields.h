// State of diesel engines, transmissions, retarder and the thermal model.
#pragma once

struct diesel_engine_fields
{
    // the engine and its governor; its fuel demand EngineFill is with the
    // diesel-electric traction
    double IdleSpeedSetpoint = 0.0;  // rev/s, the idle speed in force
    double SpeedLimitSetpoint = 0.0; // rev/s, the governor's limit
    double EngineTorque = 0.0;       // N·m, net of the step
    double DieselUsefulPower = 0.0;  // kW at the crankshaft
    double FuelRate = 0.0;
    double FuelUsed = 0.0;
    bool Starting = false; // the start sequence runs
    bool Starter = false;  // the starter motor turns the engine

    // the main clutch and the gearbox
    double ClutchDemand = 0.0;     // 0..1
    double ClutchEngagement = 0.0; // 0..1
    double ShiftRequest = 0.0;     // +1 or -1 while a gear change waits for the clutch to open
    double ShaftSpeed = 0.0;       // rev/s of the transmission input
    double ShaftSpeedPrev = 0.0;   // the same of the last step
    double ClutchSlip = 0.0;       // rev/s, engine less shaft

    // the torque converter
    double ConverterFill = 0.0;
    bool LockUp = false; // the lock-up clutch closes
    double ConverterRatio = 0.0;
    double ConverterTorqueOut = 0.0;
    double ConverterTorqueIn = 0.0;

    // the hydrodynamic retarder
    double RetarderFill = 0.0;
    double RetarderSpeed = 0.0;         // rev/min of the rotor
    double RetarderBrakingTorque = 0.0; // N·m of the last RetarderTorque
    bool RetarderEngaged = false;

    // auxiliaries; the fuel and water pumps are with the switches
    bool OilPumpActive = false;
    bool WaterHeaterOn = false;
    float OilPressure = 0.f; // MPa
    float OilPressureTarget = 0.f;

    // the thermal network, °C
    float AmbientTemperature = 0.f;
    float EngineTemperature = 0.f;
    float OilTemperature = 0.f;
    float WaterTemperature = 0.f;
    float WaterOutletTemperature = 0.f;
    float AuxWaterTemperature = 0.f;
    float AuxRadiatorTemperature = 0.f;
    float WaterWarnTemperature = 0.f;
    float AuxWaterWarnTemperature = 0.f;
    float WaterFan = 0.f; // rev/min of the radiator fans
    float WaterFanTarget = 0.f;
    float AuxWaterFan = 0.f;
    float AuxWaterFanTarget = 0.f;
    bool WaterFanOn = false;
    bool AuxWaterFanOn = false;
    bool ThermostatOpen = false;
    bool ShuttersOpen = false;
    bool AuxShuttersOpen = false;
    bool WaterTooCold = false;
    bool WaterTooHot = false;
    bool AuxWaterTooCold = false;
    bool AuxWaterTooHot = false;
    bool OilTooCold = false;
    bool OilTooHot = false;
    bool TemperatureAlarm = false;
};
