// The keys of the definition file that its reader takes itself.
#pragma once

struct definition_file_fields
{
    int TurboPos = 0;                    // main controller position from which the turbocharger sounds
    int EmergencyBrakeWarningSignal = 0; // warning sounded while moving with the emergency brake on
};
