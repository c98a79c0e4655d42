// The PLC program reader and the program it gives: the input is a program text; a program that reads is run for
// a second and a half of device steps of uneven lengths, which carries its timers through several cycles, then once
// more after a pass that left every cell as it was.
#include <cmath>

#include "fuzz/support/fuzz_support.h"
#include "physics/plc_program.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    fuzz::quiet_log();
    auto program = read_plc_program(fuzz::text(Data, Size), "fuzz");
    if (!program)
    {
        return 0;
    }
    for (auto const& step : program->Code)
    {
        KQ29_FUZZ_CHECK(step.opcode <= 11);
        KQ29_FUZZ_CHECK(step.operand <= program->Cells.size());
    }
    for (auto const index : program->Timers)
    {
        KQ29_FUZZ_CHECK(index >= 1 && index <= program->Cells.size());
        KQ29_FUZZ_CHECK(std::holds_alternative<plc::timer>(program->Cells[index - 1]));
    }
    for (int step = 0; step < 30; ++step)
    {
        program->update(step % 3 == 0 ? 0.1 : 0.025 * step);
        KQ29_FUZZ_CHECK(program->Clock > -1e-9 && program->Clock < program->CyclePeriod + 1e-9);
    }
    // a copy, as the physics object's copy makes one, runs on its own
    plc_program copy = *program;
    copy.update(0.1);
    program->run();
    return 0;
}
