// The driver object: its construction in the vehicle, its binding to the vehicles of its consist, the consist
// features the hints read, and the physics log.

#include "ai/driver.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <iomanip>
#include <locale>

#include "core/globals.h"
#include "physics/vehicle_parameters.h"
#include "vehicle/dynamic_object.h"

// Indexed by TStopReason, so the order must follow that enum: stop_semaphore is 2 and reads the
// third label. A new reason needs its label here and a larger array size, both here and in the
// header.
std::array<char const*, 13> const stop_reason_labels{
    "",      "Off",          "Semaphore", "Time",          "End of track", "Change direction", "Joining",
    "Block", "A command",    "Out of station", "Radiostop", "External",     "Error"};

namespace
{

// The names stand in the order in which WritePhysicsLogRow writes its 25 values, so a column is
// added or moved in both places. Each part but the last ends in a space because the literals join
// into one line.
constexpr char physics_log_header[] =
    "Time[s] Velocity[m/s] Acceleration[m/ss] "
    "Coupler.Dist[m] Coupler.Force[N] TractionForce[kN] FrictionForce[kN] BrakeForce[kN] "
    "BrakePress[MPa] PipePress[MPa] MotorCurrent[A] "
    "MCP SCP BCP LBP Direction Command CVal1 CVal2 "
    "Security Wheelslip "
    "EngineTemp[Deg] OilTemp[Deg] WaterTemp[Deg] WaterAuxTemp[Deg]";

bool is_road_vehicle(TVehicleParameters const& Physics)
{
    // Only this bit is tested, so a Category of 3 counts as road just as 2 does.
    return (Physics.Category & 2) != 0;
}

// The vehicle's name as a file name inside the log folder.
std::string log_file_name(std::string Name)
{
    // Separators would otherwise lead into a subfolder: "a/b" becomes "physicslog/a_b.dat".
    std::replace(Name.begin(), Name.end(), '/', '_');
    std::replace(Name.begin(), Name.end(), '\\', '_');
    return "physicslog/" + Name + ".dat";
}

// A command word as one value of a row.
std::string log_word(std::string const& Command)
{
    // An empty value would leave two spaces in a row, and a reader that splits at spaces would
    // shift the columns after it.
    if (Command.empty())
    {
        return "none";
    }
    std::string word = Command;
    for (auto& c : word)
    {
        // The cast matters because std::isspace is undefined for negative values, which a plain
        // char can hold for non-ASCII text.
        if (std::isspace(static_cast<unsigned char>(c)) != 0)
        {
            c = '_';
        }
    }
    return word;
}

} // namespace

TAIDriver::TAIDriver(bool AIControlFlag, TDynamicObject* OccupiedVehicle, bool InCharge)
    : AIControl(AIControlFlag), Vehicle(OccupiedVehicle)
{
    if (Vehicle != nullptr)
    {
        FirstVehicle = Vehicle->ConsistEnd(0, 1);
        LastVehicle = Vehicle->ConsistEnd(1, 1);
    }
    // Has to come before the block below, which reads the pointers it sets. Without a vehicle they
    // stay null and the members keep their in-class defaults.
    RefreshVehiclePointers();
    bool road = false;
    if (OccupiedPhysics != nullptr)
    {
        DirectionOrder = OccupiedPhysics->CabOccupied;
        VehicleName = Vehicle->Name;
        road = is_road_vehicle(*OccupiedPhysics);
        BrakingCoefficient = road ? 0.03 : 0.06;
        StandingScanBase = road ? 5.0 : 50.0;
        VelPlus = road ? 10.0 : 5.0;
        VelMinus = road ? 2.0 : 5.0;
        int const train_type = ControlledPhysics != nullptr ? ControlledPhysics->TrainType : 0;
        BrakeDeceleration = train_type == trainkind_ezt ? -0.55 : train_type == trainkind_dmu ? -0.45 : -0.2;
    }
    OrdersClear();
    if (InCharge)
    {
        DriveFlags |= drive_flag::in_charge;
    }
    // Still false here when there is no occupied physics, so such a driver gets the rail values.
    AccelerationMax = road ? 2.0 : 0.85;
    WaitTime = road ? 3.0 : 65.0;
    DecisionInterval = 0.5;
    if (physicslog)
    {
        // With the error code a failure does not throw; if the folder is missing, the open below
        // fails and no log is written.
        std::error_code ignored;
        std::filesystem::create_directories("physicslog", ignored);
        // Binary mode keeps the "\r\n" endings as written on every platform, and an earlier log of
        // the same name is emptied.
        PhysicsLog.open(log_file_name(VehicleName), std::ios::out | std::ios::trunc | std::ios::binary);
        if (PhysicsLog.is_open())
        {
            // The classic locale fixes the decimal point and leaves out digit grouping, whatever
            // the global locale is.
            PhysicsLog.imbue(std::locale::classic());
            PhysicsLog << physics_log_header << "\r\n";
            PhysicsLog << std::fixed << std::setprecision(4);
            PhysicsLog.flush();
        }
    }
    ReactionTimer = -5.0;
}

TAIDriver::~TAIDriver()
{
    if (PhysicsLog.is_open())
    {
        PhysicsLog.close();
    }
}

void TAIDriver::RefreshVehiclePointers()
{
    if (Vehicle == nullptr)
    {
        OccupiedPhysics = ControlledPhysics = PartnerPhysics = nullptr;
        return;
    }
    OccupiedPhysics = Vehicle->Physics.get();
    BrakeSystemKind = OccupiedPhysics != nullptr ? OccupiedPhysics->BrakeSystem : 0;
    auto* controlled = Vehicle->FindControlledEngine();
    ControlledPhysics = controlled != nullptr ? controlled->Physics.get() : nullptr;
    auto* partner = Vehicle->FindMultipleUnitPartner();
    // Falls back to the controlled engine, so PartnerPhysics is null only when ControlledPhysics
    // is null too.
    PartnerPhysics = partner != nullptr && partner->Physics != nullptr ? partner->Physics.get() : ControlledPhysics;
    BrakeSystemKind = BrakeSystemKindOf();
}

void TAIDriver::TransferToVehicle(TDynamicObject* Target)
{
    if (Target == nullptr || Target == Vehicle)
    {
        return;
    }
    if (auto* other = Target->OwnDriver.get(); other != nullptr && other != this)
    {
        // Returns before anything has changed, so this driver stays where it was.
        if (!other->AIControl)
        {
            return;
        }
        // Read before the other driver is deleted below; only the in-charge bit is taken over.
        DriveFlags |= other->DriveFlags & drive_flag::in_charge;
        // the consist the deleted driver controlled is now this one's
        for (auto* vehicle : ConsistVehicles(Target, 0))
        {
            // These pointers must be moved before the reset below, or they would point to a
            // deleted driver.
            if (vehicle->ControllingDriver == other)
            {
                vehicle->ControllingDriver = this;
            }
        }
        Target->OwnDriver.reset();
    }
    // a driver moves with its ownership; one that no vehicle owns sits in the target without being owned
    bool const owned = Vehicle != nullptr && Vehicle->OwnDriver.get() == this;
    // Release gives up ownership without deleting; a reset here would destroy this object in the
    // middle of its own method.
    if (owned)
    {
        (void)Vehicle->OwnDriver.release();
    }
    Vehicle = Target;
    RefreshVehiclePointers();
    if (owned)
    {
        Target->OwnDriver.reset(this);
    }
}

std::vector<TDynamicObject*> TAIDriver::ConsistVehicles(TDynamicObject* From, int Mask)
{
    std::vector<TDynamicObject*> found;
    if (From == nullptr)
    {
        return found;
    }
    found.push_back(From);
    auto const walk = [&](int FirstEnd)
    {
        TDynamicObject* vehicle = From;
        int end = FirstEnd;
        // A vehicle without physics ends the walk but is already in the list, so callers must
        // check Physics themselves.
        while (vehicle->Physics != nullptr)
        {
            auto const& coupler = vehicle->Physics->Couplers[end];
            auto const& neighbour = vehicle->Physics->Neighbours[end];
            // With Mask 0 any coupling will do; with Mask 3 a coupling of flags 1 ends the walk,
            // since both bits are needed. The search through the found vehicles stops a ring from
            // looping forever.
            if (neighbour.vehicle == nullptr || coupler.CouplingFlags == 0 ||
                (coupler.CouplingFlags & Mask) != Mask || neighbour.vehicle_end < 0 || neighbour.vehicle_end > 1 ||
                std::find(found.begin(), found.end(), neighbour.vehicle) != found.end())
            {
                return;
            }
            found.push_back(neighbour.vehicle);
            // Leaves by the end opposite the one it came in by: entered at end 0, it goes on from
            // end 1.
            end = 1 - neighbour.vehicle_end;
            vehicle = neighbour.vehicle;
        }
    };
    int const leading = From->DirectionFlag != 0 ? 1 : 0;
    walk(leading);
    // Starts from the first vehicle again, so for A-B-C seen from B with A ahead the result is B,
    // A, C, not the order in the train.
    walk(1 - leading);
    return found;
}

void TAIDriver::GatherConsistFeatures(TDynamicObject* From, int Mask)
{
    for (auto* vehicle : ConsistVehicles(From, Mask))
    {
        auto const* p = vehicle->Physics.get();
        if (p == nullptr)
        {
            continue;
        }
        bool const compressor = p->CompressorSpeed > 0.0;
        // The entries must keep the order of consist_feature, as they are copied by index.
        bool const features[consist_feature_count] = {
            p->PWR > 0.01 && !p->Mains,
            p->ConverterOverloadRelay,
            p->MotorOverloadRelay,
            !p->GroundRelay,
            compressor,
            compressor && (p->CompressorAllow || p->CompressorStart == start_automatic) && p->CompressorAllowLocal,
            compressor && p->CompressorAllow && p->CompressorAllowLocal,
            p->ConverterStart != start_disabled,
            (p->ConverterSwitch || p->ConverterStart == start_automatic) && p->ConverterFlag,
            p->ConverterSwitch && p->ConverterFlag,
        };
        for (std::size_t i = 0; i < consist_feature_count; ++i)
        {
            // Only ever sets flags; those from earlier calls remain until ConsistFeatures is
            // cleared elsewhere.
            ConsistFeatures[i] = ConsistFeatures[i] || features[i];
        }
    }
}

void TAIDriver::WritePhysicsLogRow()
{
    if (!PhysicsLog.is_open() || OccupiedPhysics == nullptr || ControlledPhysics == nullptr)
    {
        return;
    }
    auto const& occupied = *OccupiedPhysics;
    auto const& controlled = *ControlledPhysics;
    auto& log = PhysicsLog;
    // Values follow the header's order and mix two vehicles: forces and brake pressures come from
    // the occupied one, motor, controller positions and temperatures from the controlled one. The
    // factor 0.001 turns N into kN, so 250000 is written as 250.0000, while the coupler force
    // stays in N.
    log << LogTime << ' ' << std::abs(11.31 * occupied.D * occupied.WheelRotation) << ' ' << controlled.Acceleration
        << ' ' << occupied.Couplers[0].Deflection << ' ' << occupied.Couplers[0].Force << ' '
        << occupied.DrivingForce * 0.001 << ' ' << occupied.ResistingForce * 0.001 << ' '
        << occupied.BrakingForce * 0.001 << ' ' << occupied.BrakePress << ' ' << occupied.PipePress << ' '
        << controlled.MotorCurrent << ' ' << controlled.MainCtrlPos << ' ' << controlled.ScndCtrlPos << ' '
        << occupied.BrakeCtrlPosR << ' ' << occupied.LocalBrakePosA << ' ' << controlled.ActiveDir << ' '
        << log_word(occupied.CommandIn.Command) << ' ' << occupied.CommandIn.Value1 << ' '
        << occupied.CommandIn.Value2 << ' ' << (controlled.SecuritySystem.WarningActive() ? 1 : 0) << ' '
        << (controlled.WheelSlip ? 1 : 0) << ' ' << controlled.EngineTemperature << ' ' << controlled.OilTemperature
        << ' ' << controlled.WaterTemperature << ' ' << controlled.AuxWaterTemperature << "\r\n";
    // Flushing each row keeps the log complete up to the last row if the program ends abruptly.
    log.flush();
}

std::string TAIDriver::OwnerVehicleName() const
{
    return OccupiedPhysics != nullptr ? OccupiedPhysics->TypeName : std::string("none");
}

double TAIDriver::SignedSpeed() const
{
    if (OccupiedPhysics == nullptr)
    {
        return 0.0;
    }
    // Only the sign of the product counts: Velocity -5 with Direction 1 gives -Speed, with
    // Direction -1 it gives +Speed. At Direction 0 the result is not negated.
    return OccupiedPhysics->Velocity * Direction < 0.0 ? -OccupiedPhysics->Speed : OccupiedPhysics->Speed;
}

bool TAIDriver::StopsAtNextStation() const
{
    return Timetable.StopsAtCurrentEntry();
}

double TAIDriver::LowerLimit(double A, double B)
{
    // Without these checks the minimum would pick -1 over a real limit: (-1, 40) gives 40, (0, 60)
    // gives 0, and two -1 values give -1.
    if (A == -1.0)
    {
        return B;
    }
    if (B == -1.0)
    {
        return A;
    }
    return std::min(A, B);
}
