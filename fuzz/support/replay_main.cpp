// Runs a fuzz harness over saved inputs without the fuzzer, as the tests do: every file named on the command line,
// and every file in a folder named there, goes to LLVMFuzzerTestOneInput once, in name order. A path that does not
// exist is passed over (a harness need not have findings yet), but a run that finds no input at all fails, so that
// every harness keeps seeds. A crash, a sanitizer report or a failed check in the harness ends the program.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* Argc, char*** Argv);

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    // the paths are taken before the harness starts: it may change the working folder
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i)
    {
        fs::path const path = fs::absolute(argv[i]);
        if (fs::is_directory(path))
        {
            std::vector<fs::path> files;
            for (auto const& entry : fs::directory_iterator(path))
            {
                if (entry.is_regular_file())
                {
                    files.push_back(entry.path());
                }
            }
            std::sort(files.begin(), files.end());
            inputs.insert(inputs.end(), files.begin(), files.end());
        }
        else if (fs::is_regular_file(path))
        {
            inputs.push_back(path);
        }
    }
    if (inputs.empty())
    {
        std::fprintf(stderr, "fuzz replay: no inputs found\n");
        return 1;
    }
    if (LLVMFuzzerInitialize != nullptr)
    {
        LLVMFuzzerInitialize(&argc, &argv);
    }
    for (auto const& input : inputs)
    {
        std::ifstream file(input, std::ios::binary);
        // exactly the input's bytes on the heap, so that a read past their end is caught as under the fuzzer
        std::vector<std::uint8_t> const data{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        if (file.bad())
        {
            std::fprintf(stderr, "fuzz replay: cannot read %s\n", input.c_str());
            return 1;
        }
        std::fprintf(stderr, "fuzz replay: %s (%zu bytes)\n", input.c_str(), data.size());
        LLVMFuzzerTestOneInput(data.data(), data.size());
    }
    std::fprintf(stderr, "fuzz replay: %zu inputs, no failure\n", inputs.size());
    return 0;
}
