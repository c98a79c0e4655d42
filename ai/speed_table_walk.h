#pragma once

// What the speed table, its scan and the route helpers share about walking the track network and about where a
// vehicle stands on it.

#include <glm/vec3.hpp>

class TAxleTracker;
class TDynamicObject;
class TTrack;

namespace route_walk
{

// The least length a segment is made with; a shorter piece, or one of no finite length, ends a walk as an open end.
inline constexpr double shortest_track = 0.01;

// The length of the track's current segment; 0 without one or when it is not finite.
double length_of(TTrack const* Track);
// Whether a walk goes on along the track.
bool walkable(TTrack const* Track);
// Bit 8 of the "debuglog" setting: the speed table's lines are written.
bool table_log_on();
// The axle whose track and distance stand for the vehicle's position on the network.
TAxleTracker const& reference_axle(TDynamicObject const& Vehicle);
// The unit vector the vehicle heads along when its train moves forward, and its end points in that sense.
glm::dvec3 heading(TDynamicObject const& Vehicle);
glm::dvec3 const& front_end(TDynamicObject const& Vehicle);
glm::dvec3 const& rear_end(TDynamicObject const& Vehicle);

} // namespace route_walk
