// What the train's driver does to its unit before its own step: the mean
// brake-pipe pressure the brake handle sees, the demand of a diesel vehicle's
// induction-motor controller, and the blending of electric and air brakes in
// an induction-motor unit, with its log.
//
// The blending: the unit's deceleration limit times the brake demand times
// its mass is the force to brake with; the powered cars' electric brakes take
// what they can, the air brakes the rest, shared by axles but never more on a
// car than its own adhesion allows, and turned into each car's brake cylinder
// demand.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iomanip>
#include <string>
#include <vector>

#include "core/coupling_flags.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/unit_walk.h"

namespace
{

using unit_walk::longest_walk;
using unit_walk::unit_of;
using unit_walk::walk;

double ratio(double a, double b)
{
    return (b != 0.0) ? a / b : 0.0;
}

// The force of a car's brake blocks at the full independent-brake pressure, kN.
double full_block_force(TVehicleParameters const& Car)
{
    return ((Car.BrakeCylMult * Car.MaxLBP - Car.BCS) * Car.BCM - Car.BSA) * Car.BCN * Car.BRE;
}

double friction_of(TVehicleParameters const& Car, double Speed, double FullForce)
{
    if (!Car.Brake)
    {
        return 0.0;
    }
    return Car.Brake->FrictionCoefficient(Speed, ratio(FullForce, Car.NBpA * Car.NAxles));
}

double braked_mass(TVehicleParameters const& Car)
{
    return ((Car.MaxBPMass > 1.0) ? Car.MaxBPMass : Car.M + Car.MaxBPMass) + Car.Mred;
}

bool all_inverters_working(TVehicleParameters const& Car)
{
    return std::all_of(Car.Inverters.begin(), Car.Inverters.end(),
                       [](InverterState const& Inverter) { return Inverter.Active; });
}

// N of electric braking: the car's force against its motion.
double electric_brake_force(TVehicleParameters const& Car)
{
    double const s = (Car.Velocity >= 0.0) ? 1.0 : -1.0;
    return std::max(0.0, -s * Car.TractionForce);
}

bool at_emergency(TVehicleParameters const& Car)
{
    return Car.Handle && Car.BrakeCtrlPosR >= Car.Handle->PositionOf(7) - 0.5;
}

bool doors_not_closed(TVehicleParameters const& Car)
{
    auto const& doors = Car.Doors;
    return !doors[0].IsClosed || !doors[1].IsClosed || (Car.DoorNeedPermit && (doors[0].Permit || doors[1].Permit));
}

// The part of a vehicle name that may stand in a file name.
std::string log_name(std::string const& Name)
{
    std::string kept;
    for (char c : Name)
    {
        bool const plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (plain || c == '-' || c == '_')
        {
            kept += c;
        }
    }
    return kept;
}

// The air brake's demand, shared by axles; a car gets no more than its mass
// and the electric brake already acting on it allow, and what it cannot take
// goes to the others in equal parts, until no share changes.
std::vector<double> share_pneumatic(std::vector<TVehicleParameters*> const& Unit, std::vector<double> const& Electric,
                                    double Demand, double Axles, int& Capped)
{
    std::size_t const n = Unit.size();
    std::vector<double> share(n);
    std::vector<bool> capped(n, false);
    for (std::size_t i = 0; i < n; ++i)
    {
        share[i] = ratio(Unit[i]->NAxles * Demand, Axles);
    }
    bool changed = true;
    for (std::size_t pass = 0; changed && pass <= n; ++pass)
    {
        changed = false;
        double excess = 0.0;
        for (std::size_t i = 0; i < n; ++i)
        {
            double const limit = std::max(0.0, Unit[i]->edep * Unit[i]->TotalMass - Electric[i]);
            if (share[i] > limit)
            {
                excess += share[i] - limit;
                share[i] = limit;
                capped[i] = true;
                changed = true;
            }
        }
        auto const open = static_cast<double>(std::count(capped.begin(), capped.end(), false));
        if (excess > 0.0 && open > 0.0)
        {
            for (std::size_t i = 0; i < n; ++i)
            {
                if (!capped[i])
                {
                    share[i] += excess / open;
                }
            }
        }
    }
    Capped = static_cast<int>(std::count(capped.begin(), capped.end(), true));
    return share;
}

} // namespace

double TDynamicObject::MeanBrakePipePressure() const
{
    double length = 0.0;
    double sum = 0.0;
    for (auto const* vehicle : walk(*Physics, 0, coupling_brakehose, longest_walk))
    {
        length += vehicle->L;
        sum += vehicle->L * vehicle->PipePress;
    }
    return (length > 0.0) ? sum / length : Physics->PipePress;
}

void TDynamicObject::UpdateUnitControl(double StepTime)
{
    auto& mvp = *Physics;
    mvp.MeanPipePress = MeanBrakePipePressure();
    bool const diesel = mvp.EngineType == enginekind_diesel || mvp.EngineType == enginekind_diesel_electric;
    if (diesel && mvp.EIMCtrlType > 0)
    {
        mvp.UpdateEimControllerValue(StepTime);
        if (mvp.SpeedCtrl)
        {
            mvp.UpdateSpeedControl(StepTime);
        }
        mvp.EimcValue = std::min(mvp.EimcDemand, mvp.SpeedCtrlOutput);
        mvp.SendCommandToCoupled("EIMIC", mvp.EimcValue, mvp.ActiveCab, coupling_control);
    }
    else if (mvp.EngineType == enginekind_induction_motor)
    {
        BlendEdBrake(StepTime);
    }
}

void TDynamicObject::BlendEdBrake(double StepTime)
{
    auto& mvp = *Physics;
    int const W = (mvp.CabOccupied != 0) ? mvp.CabOccupied : ((mvp.ActiveCab != 0) ? mvp.ActiveCab : 1);

    // 1. a car without motors follows the controller of the vehicle driving it
    if (mvp.PWR < 1.0 && ControllingDriver != nullptr)
    {
        TDynamicObject const* leader = driver::vehicle_of(*ControllingDriver);
        if (leader != nullptr && leader != this && leader->Physics && leader->Physics->MCPN > 0)
        {
            auto const& lead = *leader->Physics;
            mvp.MainCtrlPos = static_cast<int>(std::lround(lead.MainCtrlPos * ratio(mvp.MCPN, lead.MCPN)));
            mvp.BlendingBrakeDemand = lead.BlendingBrakeDemand;
            mvp.BlendingBrakeRequest = lead.BlendingBrakeRequest;
        }
    }

    // 2. the demand: traction goes out as it is, braking is blended here
    mvp.UpdateEimControllerValue(StepTime);
    if (mvp.SpeedCtrl)
    {
        mvp.UpdateSpeedControl(StepTime);
    }
    double d = std::min(mvp.EimcDemand, mvp.SpeedCtrlOutput);
    if (mvp.EIMCtrlType == 2 && mvp.MainCtrlPos == 0)
    {
        d = -1.0;
    }
    mvp.EimcValue = std::max(0.0, d);
    mvp.SendCommandToCoupled("EIMIC", mvp.EimcValue, mvp.ActiveCab, coupling_control);
    double const o = std::max(0.0, -d);

    // 3. what the unit has
    auto const unit = unit_of(mvp, W);
    std::size_t const n = unit.size();
    double axles = 0.0;
    double mass = 0.0;
    double braked = 0.0;
    double FmaxPN = 0.0;
    double FmaxED = 0.0;
    double FrED = 0.0;
    double FfulED = 0.0;
    std::vector<double> electric(n);
    double const reference_speed =
        mvp.MED_EPVC ? std::clamp(mvp.Speed, std::min(mvp.MED_Vmin, mvp.MED_Vmax), mvp.MED_Vmax) : mvp.MED_Vref;
    for (std::size_t i = 0; i < n; ++i)
    {
        auto const& car = *unit[i];
        axles += car.NAxles;
        mass += car.TotalMass;
        braked += braked_mass(car);
        double const full = full_block_force(car);
        FmaxPN += full * friction_of(car, reference_speed, full) * 1000.0;
        if (car.Mains && car.ActiveDir != 0 && car.NPoweredAxles > 0 && all_inverters_working(car))
        {
            FmaxED += car.Fh * 1000.0;
        }
        electric[i] = electric_brake_force(car);
        FrED += electric[i];
        FfulED += car.eimv.Fful * 1000.0;
    }

    // 4. the deceleration limit
    double a = std::min(mvp.MED_amax, ratio(FmaxPN, braked));
    if ((mvp.BrakeDelays & 2) && (mvp.BrakeDelays & 4) && (mvp.BrakeDelayFlag & 2))
    {
        a *= mvp.RM;
    }

    // 5. the hold at standstill
    bool const doors = doors_not_closed(mvp);
    bool const spring_releases = mvp.ReleaseParkingBySpringBrakeWhenDoorIsOpen && mvp.SpringBrake.IsActive;
    bool const hold_condition = doors && !spring_releases;
    if (mvp.Speed < 0.5)
    {
        if (d < 0.0 || hold_condition)
        {
            EdBrakeHold = true;
        }
        if (EdBrakeHold)
        {
            EdBrakeHoldRelease = !(hold_condition || o >= 0.01);
        }
    }
    else if (mvp.Speed > 1.0 && !hold_condition)
    {
        EdBrakeHold = false;
        EdBrakeHoldRelease = mvp.BrakePress > 0.2 && o < 0.01;
    }

    // 6. the force to brake with
    bool const emergency = (at_emergency(mvp) && mvp.abed < 0.001) || mvp.EmergencyValveFlag;
    double Fzad = a * o * mass;
    if (emergency)
    {
        Fzad = a * mass;
    }
    if (mvp.SpeedCtrlUnit.IsActive && mvp.Speed > mvp.Vh1 && FmaxED > 0.0)
    {
        Fzad = std::min(FrED, o * FmaxED);
    }
    if ((EdBrakeHold && d <= 0.0) || hold_condition)
    {
        double const SBD = (mvp.SpringBrake.IsActive && mvp.ReleaseParkingBySpringBrake) ? 0.0 : mvp.SBD;
        Fzad = std::max(Fzad, SBD * mass);
    }

    // 7. the electric brake's share; a rise waits for the brake to take up
    double FzadED = (o > mvp.MED_MinBrakeReqED && FmaxED > 0.0) ? std::min(FmaxED, Fzad) : 0.0;
    if (FzadED > EdBrakeShare)
    {
        EdBrakeRiseTimer += StepTime;
        double const delay = (FrED < 0.1) ? mvp.MED_FirstDelayED : mvp.MED_ScndDelayED;
        if (EdBrakeRiseTimer < delay)
        {
            FzadED = EdBrakeShare;
        }
    }
    else
    {
        EdBrakeRiseTimer = 0.0;
    }
    if (at_emergency(mvp) && mvp.abed < 0.001)
    {
        FzadED = 0.0;
    }
    EdBrakeShare = FzadED;

    // 8. the air brakes' share
    double const FzadPN = std::max(0.0, Fzad - FrED * mvp.MED_FrEDFactor);
    int capped = 0;
    auto const shares = share_pneumatic(unit, electric, FzadPN, axles, capped);

    // 9. each car's demands
    bool const speed_control = mvp.SpeedCtrlUnit.IsActive && mvp.Speed > mvp.Vh1;
    for (std::size_t i = 0; i < n; ++i)
    {
        auto& car = *unit[i];
        car.BlendingBrakeDemand = speed_control ? o : ratio(FzadED, FmaxED);
        double const full = full_block_force(car);
        double q = ratio(shares[i], friction_of(car, reference_speed, full) * full * 1000.0);
        if (q > 0.009)
        {
            double const p = ratio(ratio(car.BSA, car.BCM) + car.BCS, car.MaxLBP * car.BrakeCylMult);
            q = q * (1.0 - p) + p;
        }
        else
        {
            q = 0.0;
        }
        if (car.LocalBrakeTraxx)
        {
            q = std::max(q, car.LocalBrakePosA);
        }
        car.LocalBrakeDemand = std::min(q, 1.0);
    }
    EdBrakeValues = {mass, a, Fzad, FmaxPN, FzadED, FrED, FzadPN, capped};

    // 10. the log
    if (Fzad > 1.0 && !EdBrakeLog.is_open() && mvp.Speed > 1.0)
    {
        std::error_code ignored;
        std::filesystem::create_directories("MEDLOGS", ignored);
        std::string const file = "MEDLOGS/" + log_name(Name) + "_" + std::to_string(EdBrakeLogCounter++) + ".csv";
        EdBrakeLog.open(file, std::ios::out | std::ios::trunc);
        if (EdBrakeLog.is_open())
        {
            EdBrakeLogTime = 0.0;
            EdBrakeLogIdle = 0.0;
            EdBrakeLog << "t\tVel\tMasa\tOsie\tFmaxPN\tFmaxED\tFfulED\tFrED\tFzad\tFzadED\tFzadPN";
            for (std::size_t i = 0; i < n; ++i)
            {
                EdBrakeLog << "\tBP" << (i + 1);
            }
            EdBrakeLog << '\n';
        }
    }
    if (EdBrakeLog.is_open())
    {
        double const before = EdBrakeLogTime;
        EdBrakeLogTime += StepTime;
        EdBrakeLog << std::fixed << std::setprecision(3) << EdBrakeLogTime << '\t' << mvp.Speed << '\t' << mass / 1000.0
                   << '\t' << axles;
        for (double force : {FmaxPN, FmaxED, FfulED, FrED, Fzad, FzadED, FzadPN})
        {
            EdBrakeLog << '\t' << force / 1000.0;
        }
        for (auto const* car : unit)
        {
            EdBrakeLog << '\t' << car->BrakePress;
        }
        EdBrakeLog << '\n';
        if (std::floor(EdBrakeLogTime) != std::floor(before))
        {
            EdBrakeLog.flush();
        }
        EdBrakeLogIdle = (mvp.Speed < 0.1 || d > 0.0) ? EdBrakeLogIdle + StepTime : 0.0;
        if (EdBrakeLogIdle > 5.0)
        {
            EdBrakeLog.close();
        }
    }
}
