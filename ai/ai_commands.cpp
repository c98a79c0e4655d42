// The driver's text commands: what the scenery, the scripts, the external program, the vehicle and the driver's own
// look-ahead ask of it (velocity limits, orders, a new timetable, lights, radio, horn), the velocity setter they
// share, the switch between AI and human control, and the small read accessors.
//
// Command values come from events, scripts and peers: they become integers only when finite, clamped to the int32
// range.

#include <algorithm>
#include <cmath>
#include <limits>

#include "ai/driver.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/scenario_clock.h"
#include "core/utilities.h"
#include "physics/vehicle_parameters.h"
#include "vehicle/dynamic_object.h"

namespace
{

// The value as an int32 towards zero; 0 when it is no number.
std::int32_t whole(double Value)
{
    if (!std::isfinite(Value))
    {
        return 0;
    }
    double const low = static_cast<double>(std::numeric_limits<std::int32_t>::min());
    double const high = static_cast<double>(std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(std::clamp(std::trunc(Value), low, high));
}

// floor(Value) as an int32, clamped; 0 when it is no number.
std::int32_t floor_whole(double Value)
{
    return std::isfinite(Value) ? whole(std::floor(Value)) : 0;
}

// A name made of the train number that would leave the data tree is not looked for.
bool inside_data_tree(std::string const& Name)
{
    if (Name.empty() || Name.front() == '/' || Name.front() == '\\' || Name.find(':') != std::string::npos)
    {
        return false;
    }
    std::size_t start = 0;
    while (start <= Name.size())
    {
        auto const end = Name.find_first_of("/\\", start);
        auto const piece = Name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (piece == "..")
        {
            return false;
        }
        if (end == std::string::npos)
        {
            break;
        }
        start = end + 1;
    }
    return true;
}

// The first existing sound file of the names, each tried with the three extensions; empty when none.
std::string message_sound(std::vector<std::string> Names)
{
    std::erase_if(Names, [](std::string const& Name) { return !inside_data_tree(Name); });
    if (Names.empty())
    {
        return {};
    }
    auto const [found, extension] = find_existing_file(Names, {".ogg", ".flac", ".wav"});
    return found.empty() ? std::string() : found + extension;
}

} // namespace

void TAIDriver::PrepareIfNeeded()
{
    if (!EngineReady)
    {
        OrderNext(Prepare_engine);
    }
}

void TAIDriver::DirectionFromLocation(glm::dvec3 const& Location, double Value)
{
    if (Vehicle == nullptr)
    {
        return;
    }
    auto const& p = Vehicle->Position;
    auto const& h = Vehicle->VectorFront;
    DirectionOrder = ((Location.x - p.x) * h.x + (Location.z - p.z) * h.z) * Value > 0.0 ? 1 : -1;
}

bool TAIDriver::HandleCommand(std::string const& Command, double Value1, double Value2, glm::dvec3 const* Location,
                              std::int32_t Reason)
{
    auto const own_location = [this]
    { return Vehicle != nullptr ? Vehicle->Position : glm::dvec3{0.0}; };
    if (Command == "CabSignal")
    {
        if (OccupiedPhysics != nullptr)
        {
            OccupiedPhysics->PostCommand(Command, Value1, Value2, own_location());
            OccupiedPhysics->ExecutePostedCommand();
        }
        return true;
    }
    if (Command == "Overhead")
    {
        OverheadParam1 = Value1;
        OverheadParam2 = Value2;
        return true;
    }
    if (Command == "Emergency_brake")
    {
        if (OccupiedPhysics != nullptr)
        {
            OccupiedPhysics->PostCommand(Command, 1.0, 1.0, own_location());
        }
        return true;
    }
    if (Command.compare(0, 10, "Timetable:") == 0)
    {
        LoadTimetableCommand(Command.substr(10), Value1, Value2, Location);
        return true;
    }
    if (Command == "SetVelocity")
    {
        if (Location != nullptr)
        {
            CommandLocation = *Location;
        }
        if (Value1 != 0.0 && CurrentOrder() != Obey_train)
        {
            PrepareIfNeeded();
            OrderNext(Obey_train);
            OrderCheck();
        }
        DriveFlags = Value1 == 0.0 ? (DriveFlags | 0x80) : (DriveFlags & ~0x80);
        SetVelocityLimits(Value1, Value2, Reason);
        return true;
    }
    if (Command == "SetProximityVelocity")
    {
        return true;
    }
    if (Command == "ShuntVelocity")
    {
        if (Location != nullptr)
        {
            CommandLocation = *Location;
        }
        PrepareIfNeeded();
        OrderNext(Shunt);
        if (Value1 != 0.0)
        {
            UncoupleCount = -2;
            CheckConsist(0);
        }
        DriveFlags &= ~0x8;
        SetVelocityLimits(Value1, Value2, Reason);
        DriveFlags = Value1 == 0.0 ? (DriveFlags | 0x80) : (DriveFlags & ~0x80);
        if (std::abs(Value1) > 2.0)
        {
            ShuntSpeed = std::abs(Value1);
        }
        return true;
    }
    if (Command == "Wait_for_orders")
    {
        if (Value1 > 0.0 && Value1 > ExchangeTimer)
        {
            ExchangeTimer = Value1;
        }
        else
        {
            Orders[OrderPos] = Wait_for_orders;
        }
        return true;
    }
    if (Command == "Prepare_engine")
    {
        OrdersClear();
        if (Value1 == 0.0)
        {
            OrderNext(Release_engine);
        }
        else if (Value1 > 0.0)
        {
            OrderNext(Prepare_engine);
        }
        return true;
    }
    if (Command == "Change_direction")
    {
        auto const order = CurrentOrder();
        PrepareIfNeeded();
        if (Value1 == 0.0)
        {
            DirectionOrder = -Direction;
        }
        else if (Location != nullptr)
        {
            DirectionFromLocation(*Location, Value1);
        }
        if (DirectionOrder != Direction)
        {
            OrderNext(Change_direction);
        }
        if (order == Wait_for_orders)
        {
            OrderNext(Shunt);
        }
        else if (order >= Shunt)
        {
            OrderNext(order);
        }
        if (OccupiedPhysics != nullptr && OccupiedPhysics->Speed >= 1.0)
        {
            DriveFlags &= ~0x100;
        }
        return true;
    }
    if (Command == "Obey_train" || Command == "Bank")
    {
        PrepareIfNeeded();
        OrderNext(Command == "Bank" ? Bank : Obey_train);
        OrderCheck();
        return true;
    }
    if (Command == "Shunt" || Command == "Loose_shunt")
    {
        ShuntCommand(Command == "Loose_shunt", Value1, Value2);
        return true;
    }
    if (Command == "Jump_to_first_order")
    {
        JumpToFirstOrder();
        return true;
    }
    if (Command == "Jump_to_order")
    {
        if (Value1 == -1.0)
        {
            JumpToNextOrder(false);
        }
        else if (Value1 >= 0.0 && Value1 < order_count)
        {
            OrderPos = std::max(floor_whole(Value1), 1);
            LogOrders("Jump_to_order", true);
        }
        return true;
    }
    if (Command == "Warning_signal")
    {
        if (Value1 > 0.0 && Value2 > 0.0)
        {
            HornTimer = Value1;
            RequestHint(73, static_cast<float>(Value2));
        }
        return true;
    }
    if (Command == "Radio_channel")
    {
        if (Value1 >= 0.0)
        {
            if (AIControl)
            {
                RadioChannel = whole(Value1);
            }
            if (SoundRadioChannel != 0)
            {
                SoundRadioChannel = whole(Value1);
            }
        }
        return true;
    }
    if (Command == "SetLights")
    {
        LightsFront = whole(Value1);
        LightsRear = whole(Value2);
        if ((CurrentOrder() & Obey_train) != 0)
        {
            CheckConsist(0);
        }
        return true;
    }
    if (Command == "SetSignal")
    {
        auto const bits = static_cast<std::uint32_t>(DriveFlags) & ~0xC0000000u;
        if (Value2 > 0.5)
        {
            double const rounded = std::isfinite(Value1) ? std::fmod(std::round(Value1), 32.0) : 0.0;
            auto const bit = static_cast<unsigned>(rounded < 0.0 ? rounded + 32.0 : rounded) % 32u;
            DriveFlags = static_cast<std::int32_t>(bits | (1u << bit));
        }
        else
        {
            DriveFlags = static_cast<std::int32_t>(bits);
            CheckConsist(0);
        }
        return false;
    }
    return false;
}

void TAIDriver::LoadTimetableCommand(std::string Number, double Value1, double Value2, glm::dvec3 const* Location)
{
    write_log("New timetable for " + (Vehicle != nullptr ? Vehicle->Name : VehicleName) + ": " + Number);
    Timetable = TTimetable(Number);
    DriverSound = sound_source{sound_placement::internal, 15.f};
    LastStopStationName.clear();
    if (Number != "none")
    {
        int const shift = floor_whole(Value2 + 0.5);
        int const error = Timetable.LoadFile(Global.scenery_path, shift);
        if (error != 0)
        {
            if (error == -8)
            {
                write_error_log("Missed timetable: " + Number);
            }
            write_log("Cannot load timetable file " + Number + "\r\nError " + std::to_string(error) +
                      " in position " + std::to_string(Timetable.station_count));
            Number.clear();
        }
        else
        {
            if (AIControl && OccupiedPhysics != nullptr)
            {
                if (OccupiedPhysics->CloseCtrl == doorcontrol_driver || OccupiedPhysics->CloseCtrl == doorcontrol_mixed)
                {
                    OccupiedPhysics->OperateDoors(0, false, 2);
                    OccupiedPhysics->OperateDoors(1, false, 2);
                }
                if (OccupiedPhysics->DoorNeedPermit)
                {
                    OccupiedPhysics->SetDoorPermit(0, false, 2);
                    OccupiedPhysics->SetDoorPermit(1, false, 2);
                }
            }
            DriveFlags &= ~0x20000;
            auto const& clock = scenario_clock_instance();
            Timetable.UpdateOnArrival(clock.hour, clock.minute, clock.second, Timetable.next_station_name);
            Timetable.NextEntry();
            Timetable.start_index = Timetable.current_index;
            NextStationName = Timetable.NextStationName();
            AnnouncementState = 0;
            DriveFlags |= 0x20;
            if (auto const sound = message_sound({Global.scenery_path + Number, "sounds/" + Number}); !sound.empty())
            {
                DriverSound = sound_source{sound_placement::external, 75.f};
                DriverSound.deserialize_string(sound, 0);
                SoundRadioChannel = 0;
            }
            else if (auto const radio = message_sound({Global.scenery_path + Number + "radio", "sounds/" + Number + "radio"});
                     !radio.empty())
            {
                DriverSound = sound_source{sound_placement::internal, 3500.f};
                DriverSound.deserialize_string(radio, 0);
                SoundRadioChannel = RadioChannel;
            }
            Number = Timetable.relation_to;
        }
        for (auto* vehicle : ConsistVehicles(FirstVehicle != nullptr ? FirstVehicle : Vehicle, 0))
        {
            vehicle->DestinationSignTextureName(Number, Timetable.train_number);
        }
    }
    if (Location != nullptr)
    {
        DirectionFromLocation(*Location, Value1);
        if (AIControl)
        {
            ChangeDirection();
        }
    }
    TableClear();
    OrdersInit(std::abs(std::isfinite(Value1) ? Value1 : 0.0));
}

void TAIDriver::ShuntCommand(bool Loose, double Value1, double Value2)
{
    DriveFlags &= ~0x80;
    PrepareIfNeeded();
    if (Value2 == 0.0 && Value1 >= 0.0)
    {
        // uncoupling: the coupler behind the vehicle as it moves
        int const behind = OccupiedPhysics != nullptr && OccupiedPhysics->Velocity * Direction > 0.0 ? 1 : 0;
        auto const coupled = [this](int End)
        { return OccupiedPhysics != nullptr && OccupiedPhysics->Couplers[End].CouplingFlags != 0; };
        if (coupled(behind))
        {
            OrderNext(Disconnect);
        }
        else if (!coupled(1 - behind))
        {
            SetVelocityLimits(0.0, 0.0, stop_joining);
            DriveFlags |= 0x80;
        }
        else
        {
            DirectionOrder = -Direction;
            OrderNext(Change_direction);
            OrderPush(Disconnect);
        }
        WaitTimer = 0.0;
    }
    if (Value2 != 0.0)
    {
        CouplingFlagsWanted = floor_whole(std::abs(Value2));
        OrderNext(Connect);
        if (Value1 < 0.0 && Value2 < 0.0)
        {
            DirectionOrder = -Direction;
            OrderNext(Change_direction);
        }
        if (Value1 >= 0.0)
        {
            DirectionOrder = -Direction;
            OrderPush(Change_direction);
            OrderPush(Disconnect);
            if (Loose && Value2 > 0.0)
            {
                DirectionOrder = Direction;
                OrderPush(Change_direction);
            }
        }
        WaitTimer = 0.0;
    }
    if (Value1 == -1.0)
    {
        DriveFlags &= ~0x80;
        WaitTimer = 0.0;
    }
    if (Value1 < -1.5)
    {
        DriveFlags |= 0x80;
    }
    std::int32_t const mode = Value1 >= -2.5 ? (Loose ? Loose_shunt : Shunt) : (Loose ? Bank : Obey_train);
    OrderNext(mode);
    CheckConsist(0);
    UncoupleCount = floor_whole(Value1);
}

void TAIDriver::SetAIControl(bool Enable, bool Force)
{
    if (Enable == AIControl && !Force)
    {
        return;
    }
    if (Enable)
    {
        AIControl = true;
        if (Vehicle != nullptr)
        {
            Vehicle->AIControlled = true;
        }
        SetLightsForOrder();
        if (OccupiedPhysics != nullptr)
        {
            OccupiedPhysics->ActivateCab(false);
        }
        Direction = 0;
        TableClear();
        if (EngineState == 4)
        {
            return;
        }
        if (CurrentOrder() != Wait_for_orders)
        {
            PrepareEngine();
        }
        else
        {
            OrderNext(Prepare_engine);
            if (OccupiedPhysics != nullptr && Vehicle != nullptr)
            {
                int const end = OccupiedPhysics->ActiveCab < 0 ? 1 : 0;
                if ((OccupiedPhysics->EndLights[end] & 0x15) != 0)
                {
                    DriveFlags = OccupiedPhysics->Speed >= 1.0 ? (DriveFlags & ~0x80) : (DriveFlags | 0x80);
                }
            }
        }
        CheckConsist(0);
        return;
    }
    bool const both = OccupiedPhysics != nullptr && (OccupiedPhysics->Category & 3) == 3;
    if (!both && Vehicle != nullptr)
    {
        Vehicle->SetEndLights(0, 0);
    }
    AIControl = false;
    if (Vehicle != nullptr)
    {
        Vehicle->AIControlled = false;
    }
    if (EngineState == 4)
    {
        EngineState = 0;
    }
    if (Force)
    {
        CheckConsist(0);
    }
}

std::string const& TAIDriver::TrainName() const
{
    return Timetable.train_number;
}

TTimetable const& TAIDriver::TimetableOf() const
{
    return Timetable;
}

std::string TAIDriver::RelationText() const
{
    return Timetable.RelationText();
}

int TAIDriver::TimetableStationCount() const
{
    return Timetable.station_count;
}

int TAIDriver::TimetableStationIndex() const
{
    return Timetable.current_index;
}

double TAIDriver::ObstacleDistanceValue() const
{
    return static_cast<double>(ObstacleDistance);
}
