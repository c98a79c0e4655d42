// State of the per-step device update: supply, pantographs, converter, blowers and power over couplings.
#pragma once

struct device_step_fields
{
    // Read at every step, so kept in the step's own block (step_fields.h): PantographVoltage, TotalCurrent,
    // HeatingActive, Voltage24, LocalVoltage24, LocalVoltage110, Current24, Current110, Power24vIsAvailable,
    // Power110vIsAvailable, ConverterFlag, ConverterTimer, BrakeResistorFan, BrakeResistorFanTimer,
    // CompartmentLightsOn, CompartmentLightsLevel.
    double EnergyDrawn = 0.0;    // kWh taken from the overhead line through the pantographs
    double EnergyReturned = 0.0; // kWh fed back into it
    // the supply of the last step, read during this one
    bool ConverterAllowLocal = true; // the converter's local switch
    double PantPress = 0.0;          // bar in the pantograph air tank
    double PantVolume = 0.0;         // its air content
    bool PantCompressorFlag = false;
    bool PantCompressorValve = false; // the valve between the pantograph tank and the main pipe
    bool PantPressSwitch = false;     // armed above 4.6 bar
    bool PantPressLock = false;       // low pantograph pressure holds the converter off
};
