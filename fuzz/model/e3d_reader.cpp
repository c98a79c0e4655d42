// libFuzzer harness of the binary model reader: every input is the bytes of one ".e3d" file, read into a model of
// its own on a fresh null renderer. A file that reads must also set up (the tree walks of the initialisation meet
// whatever links it holds) and write out again into a file that reads back; a file that does not read must leave
// no model.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "fuzz/model/model_fuzz.h"
#include "model/model3d.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    fuzz::begin_model_input();
    {
        TModel3d model;
        bool read = false;
        try
        {
            model.ReadBinaryData(std::span(reinterpret_cast<char const*>(Data), Size), (Size & 1) != 0);
            read = true;
        }
        catch (model_file_error const&)
        {
            KQ29_FUZZ_CHECK(model.root == nullptr && model.subModelCount == 0);
        }
        if (read)
        {
            KQ29_FUZZ_CHECK(model.root != nullptr && model.subModelCount > 0);
            model.Init();
            model.FindSubModel("Light_On");
            model.WriteBinaryModel("written.e3d");
            TModel3d again;
            again.ReadBinaryModel("written.e3d", false);
            KQ29_FUZZ_CHECK(again.root != nullptr);
        }
    }
    current_renderer.reset();
    return 0;
}
