// The brake assembly and the air of a definition: the input up to its first NUL byte is "fuzz.fiz", read by two
// vehicles made afresh for each input, one assembled released and one braked, coupled with their brake and main
// hoses and stepped for two seconds with the handle moved through its notches; the brake force and its estimate are
// asked for on the way.
#include <cmath>

#include "core/coupling_flags.h"
#include "fuzz/support/fuzz_support.h"
#include "physics/vehicle_parameters.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    fuzz::quiet_log();
    fuzz::write_files(fuzz::text(Data, Size), {"fuzz.fiz"});
    TVehicleParameters front(0.0, "fuzz", "front", 1);
    TVehicleParameters rear(0.0, "fuzz", "rear", 0);
    KQ29_FUZZ_CHECK(front.ReadFizDefinition(""));
    KQ29_FUZZ_CHECK(rear.ReadFizDefinition(""));
    for (auto* vehicle : {&front, &rear})
    {
        vehicle->ComputeTotalMass();
    }
    front.ActiveCab = 1;
    front.ValidateAfterLoad(true);
    rear.ValidateAfterLoad(false);
    int const hoses = coupling_coupler | coupling_brakehose | coupling_mainhose | coupling_control;
    front.Couplers[1].Connected = &rear;
    front.Couplers[1].CouplingFlags = hoses;
    rear.Couplers[0].Connected = &front;
    rear.Couplers[0].CouplingFlags = hoses;
    front.Mains = rear.Mains = true;
    front.Power24vIsAvailable = front.Power110vIsAvailable = true;

    constexpr double dt = 0.01;
    for (int step = 0; step < 200; ++step)
    {
        if (step % 25 == 0)
        {
            front.BrakeCtrlPosR = front.Handle->PositionOf(step / 25 % 8);
            front.BrakeCtrlPosNo = static_cast<int>(std::floor(front.BrakeCtrlPosR));
        }
        for (auto* vehicle : {&front, &rear})
        {
            vehicle->ActiveTime += dt;
            vehicle->UpdateDevices(dt);
            vehicle->ComputeBrakeForce();
        }
    }
    front.BrakeForce(0.5, 60.0);
    rear.BrakeForce(0.0, 10.0);
    return 0;
}
