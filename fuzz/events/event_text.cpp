// Scenery text with the "event" directive: every input is read as a whole scenery, its event definitions made into
// events of every registered kind (and the tests' probe kind, whose part of the text is open-ended and which may be
// instant, passive, bound or queue itself), inserted into the scheduler with its duplicate-name rules and bound.
// Then a few simulation steps launch what is due, everything is exported, and the events are let go.

#include <sstream>

#include "core/timer.h"
#include "events/event_scheduler.h"
#include "scene/grouping_registry.h"
#include "tests/events/event_directive.h"
#include "tests/events/probe_kind.h"
#include "tests/support/scenery_text_fuzz.h"

namespace
{

scenery_text::after_input const events_released{[]()
                                                {
                                                    for (int step = 0; step < 4; ++step)
                                                    {
                                                        timer_set_delta_override(30.0);
                                                        timer_update(false);
                                                        simulation::Events.update();
                                                    }
                                                    std::ostringstream text;
                                                    scene::Groups.export_as_text(text, false);
                                                    simulation::Events.export_as_text(text);
                                                    // the groups point at the events: both go
                                                    scene::Groups = scene::grouping_registry();
                                                    simulation::Events = event_scheduler();
                                                    probe_event::launches.clear();
                                                    timer_reset();
                                                }};

} // namespace
