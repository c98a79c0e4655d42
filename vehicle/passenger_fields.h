#pragma once

// Passenger exchange and announcements at stops. The announcement sounds, their queue and the departure signals
// are among the vehicle's sounds.

// The slots of the vehicle's announcement sounds; slot 0 stays empty.
enum announcement_slot : int
{
    announcement_near_stop = 1,   // "near_stop:"
    announcement_stop = 2,        // "stop:"
    announcement_next_stop = 3,   // "next_stop:"
    announcement_destination = 4, // "destination:"
    announcement_chime = 5,       // "chime:"
};

struct passenger_fields
{
};
