// The keyboard-binding reader over "kq29_input-keyboard.ini" and two files its lines may include (the input cut at
// its NUL bytes gives them in that order), over the driving mode's built-in bindings. The table read is saved and
// read again twice: reading lower-cases the descriptions of the built-in bindings once, and from then on a saved
// file must read back to itself.
#include "application/keyboard_input.h"
#include "fuzz/support/fuzz_support.h"

#include <fstream>
#include <iterator>
#include <string>

namespace
{

std::string saved(keyboard_input const& Input)
{
    Input.save_bindings();
    std::ifstream file(keyboard_bindings_file, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    fuzz::quiet_log();
    fuzz::write_files(fuzz::text(Data, Size), {keyboard_bindings_file, "a.ini", "b.ini"});
    driverkeyboard_input input;
    input.default_bindings();
    KQ29_FUZZ_CHECK(input.load_bindings());
    input.rebuild_lookup();
    for (auto const& [command, binding] : input.bindings())
    {
        input.binding_hint(command);
    }
    saved(input);
    driverkeyboard_input second;
    KQ29_FUZZ_CHECK(second.load_bindings());
    auto const once = saved(second);
    driverkeyboard_input third;
    KQ29_FUZZ_CHECK(third.load_bindings());
    KQ29_FUZZ_CHECK(saved(third) == once);
    return 0;
}
