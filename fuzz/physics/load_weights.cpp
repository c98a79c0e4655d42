// The load weights file: "data/load_weights.txt" and a file it may include, cut from the input at its NUL byte in
// that order.
#include "physics/load_weights.h"
#include "fuzz/support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    fuzz::quiet_log();
    fuzz::write_files(fuzz::text(Data, Size), {"data/load_weights.txt", "a.inc"});
    read_load_weights();
    load_weights.clear();
    return 0;
}
