// The connections one coupler makes between two vehicles, as bits.
#pragma once

#include <cstdint>

enum TCouplingFlag : std::uint32_t
{
    coupling_faux = 0, // the vehicles touch but nothing is connected
    coupling_coupler = 1,
    coupling_brakehose = 2,
    coupling_control = 4,
    coupling_highvoltage = 8,
    coupling_gangway = 16,
    coupling_mainhose = 32,
    coupling_heating = 64,
    coupling_permanent = 128,
    coupling_power24v = 256,
    coupling_power110v = 512,
    coupling_power3x400v = 1024,
};
