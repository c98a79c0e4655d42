// The "event" directive of the scenery-text harness, read as the scenario loader reads it; after reading, the
// scheduler binds the events.
#pragma once

#include "events/event_scheduler.h"
#include "events/scenery_records.h"
#include "tests/support/scenery_text.h"

inline scenery_text::directive const event_directive{"event", &read_event_record};
inline scenery_text::post_load_step const events_bound{scenery_text::step_events,
                                                       [](scene::scratch_data&) { simulation::Events.init(); }};
