// Air reservoirs of the brake system. Every pneumatic element (brake pipe, main
// pipe, the reservoirs and chambers of valves and handles, the brake cylinder)
// is a fixed capacity in litres holding an amount of air, its "volume", in
// bar * litres. Pressures are gauge pressures in bar.
//
// A step reads every pressure first, collects the flows it computes with
// AddFlow and applies them once at the end with ApplyFlow, so that the order in
// which a model visits its reservoirs does not change the result.
#pragma once

class TReservoir
{
public:
    virtual ~TReservoir() = default;

    // the pressure in MPa, a tenth of Pressure()
    virtual double ScaledPressure() const;
    // the pressure in bar
    virtual double Pressure() const;

    // The content stays; only the pressure it gives changes.
    void SetCapacity(double capacity);
    // Fills the reservoir to the pressure and drops the pending flow.
    void SetPressure(double pressure);
    // Collects a signed change of content for the next ApplyFlow.
    void AddFlow(double change);
    // Applies the collected change; the content never falls below 0, so an
    // outflow larger than the content empties the reservoir.
    void ApplyFlow();

    double Capacity{1.0}; // litres
    double Volume{0.0};   // bar * litres
    double Flow{0.0};     // change collected during the present step
};

// The brake cylinder: its first air only moves the piston, so the pressure
// follows a curve of the filling r = Volume / Capacity instead of r itself.
class TBrakeCyl : public TReservoir
{
public:
    double ScaledPressure() const override;
    // 10 r up to r = 0.005, then the straight line to 0.1 bar at r = 1.1, and
    // r - 1 beyond; 0 for a cylinder without capacity.
    double Pressure() const override;
};
