#include "vehicle/axle_tracker.h"

#include <cmath>
#include <numbers>

#include "core/log.h"
#include "track/isolated.h"
#include "track/segment.h"
#include "track/track.h"
#include "vehicle/dynamic_object.h"

namespace
{

// --- the vehicle ---

double owner_speed(TDynamicObject const* Owner)
{
    return (Owner != nullptr && Owner->Physics != nullptr) ? Owner->Physics->Speed : 0.0;
}

// The vehicle's own driver when it was made as its train's driver: the "event" lists fire only for such vehicles.
bool carries_train_driver(TDynamicObject const* Owner)
{
    return Owner != nullptr && Owner->OwnDriver != nullptr && driver::is_train_driver(*Owner->OwnDriver);
}

double sign_of(double Value)
{
    return Value > 0.0 ? 1.0 : (Value < 0.0 ? -1.0 : 0.0);
}

} // namespace

bool TAxleTracker::Init(TTrack* NewTrack, TDynamicObject* NewOwner, double NewDirection)
{
    Owner = NewOwner;
    Direction = NewDirection;
    EnterTrack(NewTrack, 0);
    DriverEventArm = arm_both;
    AllEventArm = arm_both;
    return Segment != nullptr;
}

void TAxleTracker::Reset()
{
    Distance = 0.0;
}

double TAxleTracker::TravelSense(double X, bool FireEvents) const
{
    if (!FireEvents)
    {
        return 0.0;
    }
    if (Owner != nullptr && Owner->ControllingDriver != nullptr)
    {
        auto const& controlling = *Owner->ControllingDriver;
        // the driver's direction is its own vehicle's; turned when that vehicle stands the other way than the owner
        auto const* driven = driver::vehicle_of(controlling);
        double const same_way = (driven == nullptr || driven->DirectionFlag == Owner->DirectionFlag) ? 1.0 : -1.0;
        return driver::travel_direction(controlling) * same_way * sign_of(Direction);
    }
    return sign_of(X);
}

void TAxleTracker::FireTrackEvents(double X, double Speed, bool FireEvents)
{
    auto& track = *Track;
    bool const train_driver = carries_train_driver(Owner);
    if (Speed <= 0.01)
    {
        // standing: on every call, whichever axle it is
        if (train_driver)
        {
            track.QueueEvents(track.event0, Owner);
        }
        track.QueueEvents(track.eventall0, Owner);
        return;
    }
    double const sense = TravelSense(X, FireEvents);
    // each list of the sense of travel fires once for as long as the axle stays on the piece
    auto fire_once = [&](int& Arm, int Bit, track_event_list const& List, bool Allowed)
    {
        if ((Arm & Bit) == 0)
        {
            return;
        }
        Arm &= ~Bit;
        if (Allowed)
        {
            track.QueueEvents(List, Owner);
        }
    };
    if (X < 0.0 && sense < 0.0)
    {
        fire_once(DriverEventArm, arm_towards_start, track.event1, train_driver);
        fire_once(AllEventArm, arm_towards_start, track.eventall1, true);
    }
    else if (X > 0.0 && sense > 0.0)
    {
        fire_once(DriverEventArm, arm_towards_end, track.event2, train_driver);
        fire_once(AllEventArm, arm_towards_end, track.eventall2, true);
    }
}

void TAxleTracker::UpdatePosition()
{
    Segment->PositionAtDistance(Distance, Position, Angles);
    if (Direction < 0.0)
    {
        // the axle faces the other way along the curve
        Angles.x = -Angles.x;
        Angles.y = -Angles.y;
        Angles.z += (Angles.z >= std::numbers::pi) ? -std::numbers::pi : std::numbers::pi;
    }
}

bool TAxleTracker::Move(double Shift, bool FireEvents)
{
    double const speed = owner_speed(Owner);
    // along the current piece from here on
    double x = Shift * Direction;
    while (Track != nullptr)
    {
        if (Track->has_events)
        {
            FireTrackEvents(x, speed, FireEvents);
        }
        if (Segment == nullptr)
        {
            return false;
        }
        x += Distance;
        double const length = Segment->length();
        if (x >= 0.0 && x <= length)
        {
            if (FireEvents && Track->has_events)
            {
                // the events meant to run at once whenever a vehicle moves over the piece
                auto& track = *Track;
                if (Owner != nullptr && Owner->Physics != nullptr && Owner->Physics->CabOccupied != 0)
                {
                    track.QueueEventsBelow(track.event1, Owner, -1.0);
                    track.QueueEventsBelow(track.event2, Owner, -1.0);
                }
                track.QueueEventsBelow(track.eventall1, Owner, -1.0);
                track.QueueEventsBelow(track.eventall2, Owner, -1.0);
            }
            Distance = x;
            UpdatePosition();
            return true;
        }

        // over an end of the piece: the firing axle takes the vehicle along to the next one
        bool handover = false;
        if (FireEvents && Owner != nullptr && Track->HasOccupant(Owner))
        {
            if (Owner->CurrentTrack != nullptr)
            {
                Owner->CurrentTrack->RemoveOccupant(Owner);
            }
            handover = true;
        }
        bool const crossing = Track->type == track_crossing;
        double const direction_before = Direction;
        double base = 0.0;
        if (x < 0.0)
        {
            if (EnterTrack(Track->Neighbour(crossing ? CrossingRoute : -1, Direction), 0) == nullptr)
            {
                return false;
            }
            if (Direction != direction_before)
            {
                x = -x;
            }
            else
            {
                base = Segment != nullptr ? Segment->length() : 0.0;
            }
        }
        else
        {
            if (EnterTrack(Track->Neighbour(crossing ? CrossingRoute : 1, Direction), 1) == nullptr)
            {
                return false;
            }
            x -= length;
            if (Direction != direction_before)
            {
                x = -x;
                base = Segment != nullptr ? Segment->length() : 0.0;
            }
        }
        Distance = base;
        // every piece entered may fire its directional lists once more
        DriverEventArm = arm_both;
        AllEventArm = arm_both;
        if (handover)
        {
            Track->AddOccupant(Owner);
            if (Owner->CurrentTrack == nullptr)
            {
                return false;
            }
        }
    }
    return false;
}

TTrack* TAxleTracker::EnterTrack(TTrack* NewTrack, int End)
{
    TTrack* const left = Track;
    if (NewTrack == nullptr && left != nullptr)
    {
        NewTrack = TTrack::CreateAutoTrack(*left, End);
        if (NewTrack != nullptr && End == 0)
        {
            // the automatic piece starts at the open start of the one left, pointing away from it
            Direction = -Direction;
        }
    }
    if (NewTrack != nullptr)
    {
        if (NewTrack->type == track_switch)
        {
            // coming from a branch end the switch is not set to, the vehicle throws it
            if (left != nullptr)
            {
                int const code = End == 1 ? left->next_link : left->prev_link;
                if (code > 0)
                {
                    NewTrack->ForceSwitchByVehicle(code / 2, Owner);
                }
            }
        }
        else if (NewTrack->type == track_crossing)
        {
            int const route = Owner != nullptr ? Owner->SpeedTableEventState(*NewTrack) : 0;
            CrossingRoute = route != 0 ? route : 1;
            if ((End == 0 ? -CrossingRoute : CrossingRoute) < 0)
            {
                Direction = -Direction;
            }
            NewTrack->ForceSwitchByVehicle(std::abs(CrossingRoute) - 1, nullptr);
        }
        // into the sections of the new piece before out of those of the old one: a section both belong to stays busy
        for (auto* section : NewTrack->isolated_sections)
        {
            section->ChangeOccupancy(1, Owner);
        }
        if (left != nullptr)
        {
            for (auto* section : left->isolated_sections)
            {
                section->ChangeOccupancy(-1, Owner);
            }
        }
    }
    Track = NewTrack;
    Segment = NewTrack != nullptr ? NewTrack->segment : nullptr;
    if (Track == nullptr)
    {
        write_error_log((Owner != nullptr ? Owner->Name : std::string()) + " at NULL track", log_type::generic);
    }
    return Track;
}

double wrap_positive(double A, double B)
{
    double const remainder = std::fmod(A, B);
    return remainder < 0.0 ? remainder + B : remainder;
}
