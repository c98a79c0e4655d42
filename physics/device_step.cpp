// The device step of a vehicle, once per movement step. So far it runs the
// compressor and the brake block, so that the movement drives the air system.
#include "core/coupling_flags.h"
#include "physics/vehicle_parameters.h"

void TVehicleParameters::UpdateDevices(double dt)
{
    // the compressor
    if (Vv > 0.0)
    {
        MainResPress = MainResVolume / Vv;
        UpdateCompressor(dt);
    }
    else
    {
        CompressorFlag = false;
        MainResPress = 0.0;
    }

    // the brake block; the emergency valve's flow of the last step stays for
    // the handle's cut-off
    LocHandleFlow = 0.0;
    if (Brake)
    {
        Brake->ReleaseStep(dt * AirLeakRate * 0.25);
        BrakePress = Brake->CylinderPressure();
        AuxResPress = Brake->AuxiliaryReservoirPressure();
    }
    UpdateBrakePipe(dt);
    UpdateBattery(dt);
    UpdateMainPipe(dt);

    // the EP circuit runs through the control couplings
    for (int end = 0; end < 2; ++end)
    {
        auto const& coupler = Couplers[end];
        if ((CouplerCheck & (1 << end)) != 0 && (coupler.CouplingFlags & coupling_control) != 0 &&
            coupler.Connected != nullptr)
        {
            EpFuse = EpFuse && coupler.Connected->EpFuse;
        }
    }

    // the anti-slip brake lets go again
    if (ASBTimer > 0.8 && ASB != 128 && Brake)
    {
        Brake->SetAntiSlipState(0);
    }
    ASBTimer += dt;
}
