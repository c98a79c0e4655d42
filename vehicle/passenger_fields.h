#pragma once

// Passenger exchange and announcements at stops.

struct passenger_fields
{
};
