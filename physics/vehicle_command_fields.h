// The command slot of the vehicle and the commands exchanged with coupled vehicles.
#pragma once

#include <string>

#include <glm/vec3.hpp>

// A command word waiting for the vehicle to carry it out.
struct TVehicleCommand
{
    std::string Command; // empty: none
    double Value1 = 0.0; // for "Load=" and "UnLoad=": the amount still to move
    double Value2 = 0.0; // its sign selects the end through which the command travels on
    int Coupling = 0;    // coupling bits a coupling must hold for the command to pass
    glm::dvec3 Location{0.0};
};

struct vehicle_command_fields
{
    TVehicleCommand CommandIn;
    double CommandTimer = 0.0;        // s since the last command was posted; the time base of loading
    bool EmergencyBrakeLatch = false; // latched by the "Emergency_brake" command
};
