// libFuzzer harness of the text model reader: the first byte of an input chooses the vehicle flag (bit 0) and the
// conversion settings (the other bits: folded transforms, one animated root, plain vertices, passes from the
// materials); the rest is read as one ".t3d" text into a model of its own on a fresh null renderer. Every text gives
// a model that sets up and converts as the "-e3d" command line does, and the binary file it writes reads back.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/globals.h"
#include "core/parser.h"
#include "fuzz/model/model_fuzz.h"
#include "model/model3d.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    if (Size == 0)
    {
        return 0;
    }
    bool const dynamic = (Data[0] & 1) != 0;
    Global.convertmodels = Data[0] & 0x1E;
    fuzz::begin_model_input();
    {
        cParser parser(std::string(fuzz::text(Data + 1, Size - 1)), cParser::buffer_TEXT);
        TModel3d model;
        model.ReadTextModel(parser, dynamic, "fuzz.t3d");
        if (model.root != nullptr)
        {
            model.Init();
            model.WriteBinaryModel("converted.e3d");
            TModel3d binary;
            binary.ReadBinaryModel("converted.e3d", dynamic);
            KQ29_FUZZ_CHECK(binary.root != nullptr);
        }
    }
    current_renderer.reset();
    Global.convertmodels = 0;
    return 0;
}
