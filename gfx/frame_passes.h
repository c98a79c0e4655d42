#pragma once

// The passes of a frame as the renderers name them, for whoever measures frames (the frame benchmark): a renderer
// says where each of its passes begins, on the thread that issues the pass's draws; a pass lasts until the next one
// begins or the frame is presented. Without a listener a call costs one test.
#include <functional>
#include <string_view>

namespace frame_passes
{

using listener = std::function<void(std::string_view pass)>;

// The listener hears every pass that begins from now on; an empty one stops it.
void set_listener(listener heard);
// The named pass begins here.
void begin(std::string_view pass);

} // namespace frame_passes
