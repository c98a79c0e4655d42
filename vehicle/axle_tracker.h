#pragma once

// One axle of a vehicle on the track network. It knows the track piece it is on, its distance along the piece's
// curve and its direction relative to the piece, and follows the chain of joined pieces when it is moved: on the
// way it hands its vehicle over from piece to piece, counts it in and out of isolated sections, runs through
// switches set the wrong way, takes the driver's route through crossings, fires the pieces' events and works out
// its position and orientation on the curve.
//
// A vehicle has two: axle 0 towards its end 0 and axle 1 towards its end 1. The trackers do not own the pieces; the
// curve is shared with its piece.

#include <memory>

#include <glm/vec3.hpp>

class TDynamicObject;
class TSegment;
class TTrack;

// Bits of the arm words: the directional lists of the current piece that may still fire for the axle.
enum axle_event_arm : int
{
    arm_towards_start = 1, // "event1" / "eventall1"
    arm_towards_end = 2,   // "event2" / "eventall2"
    arm_both = arm_towards_start | arm_towards_end,
};

class TAxleTracker
{
public:
    glm::dvec3 Position{0.0}; // on the curve, world
    glm::dvec3 Angles{0.0};   // roll of the cant, pitch, heading; radians
    TTrack* Track{nullptr};   // null when off the network
    std::shared_ptr<TSegment> Segment;
    double Distance{0.0};  // along Segment from its start, m
    double Direction{1.0}; // +1 when moving on increases Distance, -1 otherwise
    TDynamicObject* Owner{nullptr};
    int DriverEventArm{0}; // axle_event_arm bits for "event1" and "event2"
    int AllEventArm{0};    // the same for "eventall1" and "eventall2"
    int CrossingRoute{1};  // the signed route through the current crossing; 1 when none was chosen

    // Puts the axle on the track, entered at its start, with both event sets armed. True when the piece has a
    // curve: the axle can move on it.
    bool Init(TTrack* Track, TDynamicObject* Owner, double Direction);
    // Back to the start of the piece; done right after Init when a vehicle is placed. The direction Init gave stays:
    // a vehicle placed reversed keeps its axles running against the piece, as the loading leaves them, so that it
    // stands where a forward one would and moves along with its train.
    void Reset();
    // Moves the axle by the signed distance, positive in its Direction, over as many pieces as that takes. Standing
    // events fire on every call; the directional ones and the hand-over of the vehicle only with FireEvents. True
    // while the axle is on a piece with a curve; false once it has left the network.
    bool Move(double Distance, bool FireEvents);
    // Makes the piece current, coming from the current one over its end 0 or 1: runs a switch through, takes the
    // route through a crossing and counts the isolated sections. With no piece an automatic one is made past the
    // open end. The piece the axle is on afterwards, null when there is none.
    TTrack* EnterTrack(TTrack* Track, int End);

private:
    // Queues the piece's events that the owner fires where it is now; X is the distance left to move, along the
    // piece.
    void FireTrackEvents(double X, double Speed, bool FireEvents);
    // The sense of travel the directional events follow: the controlling driver's, else the move's.
    double TravelSense(double X, bool FireEvents) const;
    // Position and angles at the current distance.
    void UpdatePosition();
};

// The remainder of A by B moved into [0, B): a negative remainder gets B added.
double wrap_positive(double A, double B);
