// State of the per-step device update: supply, pantographs, converter, blowers and power over couplings.
#pragma once

struct device_step_fields
{
    double PantographVoltage = 0.0; // V at the current collectors
    bool Power24vIsAvailable = false;
    bool Power110vIsAvailable = false;
    bool ConverterFlag = false; // the converter runs
    bool PantCompressorFlag = false;
    double PantPress = 0.0;  // bar in the pantograph air tank
    double PantVolume = 0.0; // its air content
};
