// State of the per-step device update: supply, pantographs, converter, blowers and power over couplings.
#pragma once

struct device_step_fields
{
    double PantographVoltage = 0.0; // V at the current collectors
    double EnergyDrawn = 0.0;       // kWh taken from the overhead line through the pantographs
    double EnergyReturned = 0.0;    // kWh fed back into it
    double TotalCurrent = 0.0;      // A the heating draws from the high-voltage network this step
    bool HeatingActive = false;     // the heating is on and supplied
    double Voltage24 = 0.0;         // V of the 24 V network seen by the vehicle
    double LocalVoltage24 = 0.0;    // V of the vehicle's own sources this step
    double LocalVoltage110 = 0.0;
    double Current24 = 0.0; // A carried on the low-voltage networks for the neighbours
    double Current110 = 0.0;
    // the supply of the last step, read during this one
    bool Power24vIsAvailable = false;
    bool Power110vIsAvailable = false;
    bool ConverterAllowLocal = true; // the converter's local switch
    bool ConverterFlag = false;      // the converter runs
    double ConverterTimer = 0.0;     // s until the converter starts
    double PantPress = 0.0;          // bar in the pantograph air tank
    double PantVolume = 0.0;         // its air content
    bool PantCompressorFlag = false;
    bool PantCompressorValve = false; // the valve between the pantograph tank and the main pipe
    bool PantPressSwitch = false;     // armed above 4.6 bar
    bool PantPressLock = false;       // low pantograph pressure holds the converter off
    bool BrakeResistorFan = false;
    double BrakeResistorFanTimer = 0.0; // s since the braking current last ran high
    bool CompartmentLightsOn = false;
    float CompartmentLightsLevel = 0.f; // 1 on 110 V, 0.5 on 24 V alone
};
