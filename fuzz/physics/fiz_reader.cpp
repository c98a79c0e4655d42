// The vehicle definition reader: the input up to its first NUL byte is "fuzz.fiz", read by a vehicle made afresh for
// each input.
#include "fuzz/support/fuzz_support.h"
#include "physics/vehicle_parameters.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    fuzz::quiet_log();
    fuzz::write_files(fuzz::text(Data, Size), {"fuzz.fiz"});
    TVehicleParameters vehicle(0.0, "fuzz", "fuzz", 0);
    // the file is there, so the read succeeds whatever it holds
    KQ29_FUZZ_CHECK(vehicle.ReadFizDefinition(""));
    return 0;
}
