#include "track/switch_extension.h"

#include "track/segment.h"
#include "track/track.h"

TSwitchExtension::TSwitchExtension(TTrack& Owner, int Count)
{
    // set here rather than at their declarations, which come before the delay's
    blade_offset = -blade_delay;
    blade_target = -blade_delay;
    blade_offset_1 = -blade_delay;
    for (int branch = 0; branch < static_cast<int>(segments.size()); ++branch)
    {
        if (branch < 2 || branch < Count)
        {
            segments[branch] = std::make_shared<TSegment>(&Owner);
        }
    }
}
