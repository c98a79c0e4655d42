/*
 * Picks between a one-shot model conversion and a full application run, and folds either outcome,
 * including running out of memory, into one exit code. Both paths then meet at the same flushing
 * steps.
 */
#include "application/entry.h"

#include "application/application.h"
#include "application/model_conversion.h"
#include "core/log.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <string_view>

namespace
{

// The end check refuses leftovers, and from_chars itself refuses overflow, a leading space or a
// plus sign: "-3" gives -3, while "12x", "+5" and "" give nothing.
std::optional<int> decimal(std::string_view text)
{
    int value = 0;
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool convert(char const* const* argv)
{
    auto const options = decimal(argv[4]);
    auto const vehicle = decimal(argv[5]);
    if (!options || !vehicle)
    {
        write_error_log(std::string("Bad model: the conversion options \"") + argv[4] + "\" and \"" + argv[5] +
                        "\" must be whole numbers");
        return false;
    }
    // Any non-zero number counts as true, so "2" acts like "1".
    return convert_model_to_e3d(argv[2], argv[3], *options, *vehicle != 0);
}

int start(int argc, char const* const* argv)
{
    // When init fails, neither run nor exit is called.
    if (Application.init(argc, argv) != 0)
        return EXIT_FAILURE;
    int const result = Application.run();
    Application.exit();
    return result == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}

} // namespace

int program_entry(int argc, char const* const* argv)
{
    int code = EXIT_FAILURE;
    try
    {
        // argc counts the program name, so 6 guarantees argv[1] to argv[5], which convert reads
        // unchecked.
        if (argc == 6 && std::string_view(argv[1]) == "-e3d")
        {
            log_service_start();
            code = convert(argv) ? EXIT_SUCCESS : EXIT_FAILURE;
        }
        else
        {
            code = start(argc, argv);
        }
    }
    catch (std::bad_alloc const& failure)
    {
        write_error_log(std::string("Critical error, memory allocation failure: ") + failure.what());
        code = EXIT_FAILURE;
    }

    std::cout.flush();
    // A null argument flushes every open C output stream.
    std::fflush(nullptr);
    log_service_drain();
    return code;
}
