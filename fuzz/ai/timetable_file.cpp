// The timetable file reader: the input is the file of a train number in a scratch "scenery/" folder, loaded with a
// time shift, as the driver's timetable command loads it. What was read must stay within the table and its times
// within a day.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "ai/timetable.h"
#include "fuzz/support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    static bool const ready = []
    {
        fuzz::quiet_log();
        fuzz::scratch_folder();
        return true;
    }();
    (void)ready;
    fuzz::write_files(fuzz::text(Data, Size), {"scenery/4711.txt"});
    TTimetable timetable("4711");
    int const code = timetable.LoadFile("scenery/", 45);
    KQ29_FUZZ_CHECK(code == 0 || code == -4 || code == -5);
    KQ29_FUZZ_CHECK(timetable.station_count >= 0 && timetable.station_count <= TTimetable::max_stations);
    for (int i = 1; i <= timetable.station_count; ++i)
    {
        auto const& entry = timetable.entries[i];
        KQ29_FUZZ_CHECK(entry.arrival_hour < 24 && entry.departure_hour < 24);
        KQ29_FUZZ_CHECK(std::isfinite(entry.arrival_minute) && std::isfinite(entry.departure_minute));
        KQ29_FUZZ_CHECK(std::isfinite(entry.km) && std::isfinite(entry.vmax));
    }
    return 0;
}
