// The consist check: which vehicles the driver drives, how long, heavy and fast the consist is, which driver is in
// charge, the vehicles' orientation, controlling driver, pantograph unit numbers and signs, and the braking tables
// the AI plans with; the small direction helpers.

#include <algorithm>
#include <cmath>

#include "ai/driver.h"
#include "brakes/driver_handle.h"
#include "cab/train_table.h"
#include "core/coupling_flags.h"
#include "core/random.h"
#include "physics/vehicle_parameters.h"
#include "vehicle/dynamic_object.h"

namespace
{

constexpr int walk_limit = 300;

// The vehicles from the first one through its inward end to the other end of the consist, over any coupling; each
// once.
std::vector<TDynamicObject*> walk_from(TDynamicObject* First, int OutwardEnd)
{
    std::vector<TDynamicObject*> vehicles;
    int end = 1 - OutwardEnd;
    for (auto* vehicle = First; vehicle != nullptr && vehicles.size() < walk_limit;)
    {
        if (std::find(vehicles.begin(), vehicles.end(), vehicle) != vehicles.end())
        {
            break;
        }
        vehicles.push_back(vehicle);
        vehicle = vehicle->NextInConsist(end);
    }
    return vehicles;
}

bool powered(TVehicleParameters const& Physics)
{
    return Physics.PWR > 1.0;
}

} // namespace

bool TAIDriver::CheckConsist(std::int32_t Reason)
{
    ConsistVehicleCount = 0;
    if (Vehicle == nullptr || OccupiedPhysics == nullptr)
    {
        return true;
    }
    // the head is the end the train runs towards: the cab's end until a driving direction is taken (a driver may
    // drive away from the cab it sits in, as in a locomotive that stands reversed at the head of its train)
    int const cab = OccupiedPhysics->ActiveCab != 0 ? OccupiedPhysics->ActiveCab : OccupiedPhysics->CabOccupied;
    int const towards = Direction != 0 ? Direction : cab;
    int outward = towards < 0 ? 1 : 0;
    auto* first = Vehicle->ConsistEndTracked(outward, coupling_coupler);
    FirstVehicle = first != nullptr ? first : Vehicle;
    ConsistLength = 0.0;
    ConsistMass = 0.0;
    ConsistSpeedLimit = -1.0;
    DriveFlags |= 0x800;
    bool in_charge = true;
    auto const consist = walk_from(FirstVehicle, outward);
    for (auto* vehicle : consist)
    {
        auto* other = vehicle->OwnDriver.get();
        if (other != nullptr && other != this && (other->DriveFlags & drive_flag::in_charge) != 0)
        {
            if ((DriveFlags & drive_flag::in_charge) != 0 && OccupiedPhysics->ActiveCab != 0 &&
                OccupiedPhysics->BrakeCtrlPosNo >= -1)
            {
                other->DriveFlags &= ~drive_flag::in_charge;
                if (auto* physics = vehicle->Physics.get(); physics != nullptr)
                {
                    physics->IndependentBrakeDecrease(1.f);
                    if (physics->Handle != nullptr)
                    {
                        physics->SetTrainBrakePosition(physics->Handle->PositionOf(4));
                    }
                    other->BrakeLevel = std::clamp(static_cast<double>(physics->BrakeCtrlPosNo), -2.0, 6.0);
                }
            }
            else
            {
                in_charge = false;
            }
        }
        ++ConsistVehicleCount;
        LastVehicle = vehicle;
        if (auto const* physics = vehicle->Physics.get(); physics != nullptr)
        {
            ConsistLength += physics->L;
            ConsistMass += physics->TotalMass;
            ConsistSpeedLimit = LowerLimit(ConsistSpeedLimit, physics->Vmax);
            if (physics->EngineType != 5 && physics->EngineType != 7)
            {
                DriveFlags &= ~0x800;
            }
        }
    }
    if (in_charge)
    {
        DriveFlags |= drive_flag::in_charge;
    }
    RefreshVehiclePointers();
    if ((DriveFlags & drive_flag::in_charge) == 0)
    {
        return true;
    }

    int unit = 1;
    // a vehicle stands forward when its end that leads (end 0 of the first, facing away from the rest) is its end 0
    int carried = 1 - outward;
    for (auto* vehicle : consist)
    {
        if (vehicle->Physics != nullptr && vehicle->Physics->HasCurrentCollectors())
        {
            vehicle->PantographUnit = unit;
            unit = unit < (1 << 30) ? unit * 2 : unit;
        }
        carried = vehicle->SetDirectionInConsist(carried != 0 ? 1 : -1);
        vehicle->ControllingDriver = this;
    }

    ConsistPoweredCount = FirstVehicle->Physics != nullptr && powered(*FirstVehicle->Physics) ? 1 : 0;
    HeatingSuppliedLocally = false;
    for (auto* vehicle : consist)
    {
        if (vehicle != Vehicle && vehicle->Physics != nullptr)
        {
            if (!vehicle->IsCoupledWith(Vehicle, coupling_control))
            {
                // a vehicle the cab does not control gets its battery, and heats itself where it can
                auto& physics = *vehicle->Physics;
                physics.SetBatterySwitch(true, 1);
                if (physics.HeatingP > 0.0)
                {
                    physics.SetHeatingSwitch(true, 0);
                    physics.SetConverterSwitch(true, 0);
                    HeatingSuppliedLocally = true;
                }
            }
            else if (powered(*vehicle->Physics))
            {
                ++ConsistPoweredCount;
            }
        }
        if (vehicle->Destination == "none")
        {
            vehicle->DestinationSignTextureName(Timetable.relation_to, Timetable.train_number);
        }
        if (AIControl)
        {
            vehicle->SetEndLights(0, 0);
        }
    }

    if (Reason == 8 && Vehicle->Physics != nullptr)
    {
        // taking charge of a train driven over control cables: the reverser is worked once so that every cab of
        // the train follows it, and the compartment lights' switches are sent again
        auto const& couplers = Vehicle->Physics->Couplers;
        bool const cabled = std::any_of(couplers.begin(), couplers.end(), [](TCoupler const& C)
                                        { return C.Connected != nullptr && (C.CouplingFlags & coupling_control) != 0; });
        if (cabled)
        {
            ResyncReverser();
        }
        auto& occupied = *OccupiedPhysics;
        if (occupied.CompartmentLightsStart == start_manual)
        {
            occupied.SetCompartmentLightsSwitchOff(occupied.CompartmentLightsSwitchOff, 2);
            occupied.SetCompartmentLightsSwitch(occupied.CompartmentLightsSwitch, 2);
        }
    }

    auto const order = CurrentOrder();
    if ((order & (Change_direction | Connect | Disconnect | Shunt | Loose_shunt)) != 0)
    {
        BrakeTestState = 0;
        BrakeTestSpeed = BrakeTestTargetSpeed = BrakeTestEndSpeed = 0.0;
        BrakeTestTime = BrakeTestReleaseTime = BrakeTestDeceleration = 0.0;
    }
    if ((order & (Shunt | Loose_shunt | Obey_train | Bank)) != 0)
    {
        ConfigureConsistBrakes();
    }
    bool const ends_joined = LastVehicle != nullptr && FirstVehicle->IsCoupledWith(LastVehicle, coupling_control);
    DriveFlags = ends_joined ? (DriveFlags | drive_flag::driven_from_both_ends)
                             : (DriveFlags & ~drive_flag::driven_from_both_ends);
    if (OccupiedPhysics->LightsListSize > 0)
    {
        Vehicle->UpdateConsistEndLights();
    }
    if (EngineReady)
    {
        SetLightsForOrder();
        if ((OccupiedPhysics->Category & 1) != 0 && (order & Disconnect) != 0 && AIControl)
        {
            // the end of the train that stays behind as it is parted goes dark there
            if (OccupiedPhysics->ActiveDir < 0)
            {
                FirstVehicle->SetEndLights(0, -1);
            }
            else if (LastVehicle != nullptr)
            {
                LastVehicle->SetEndLights(-1, 0);
            }
        }
        RequestHint(62);
        // the train heating: always for units; for a hauled train in service, over the heating cable of a single
        // engine, and where the hauled vehicles are heated locally
        auto const& engine = *ControlledPhysics;
        bool wanted = false;
        if (engine.TrainType == trainkind_ezt || engine.TrainType == trainkind_dmu)
        {
            wanted = true;
        }
        else if ((order & (Obey_train | Bank)) != 0)
        {
            wanted = ConsistPoweredCount != 1 || LastVehicle == nullptr ||
                     FirstVehicle->IsCoupledWith(LastVehicle, coupling_heating);
            bool const hauled = LocoHauled && ConsistVehicleCount > ConsistPoweredCount;
            wanted = wanted && hauled && HeatingSuppliedLocally;
        }
        if (wanted != engine.HeatingSwitch)
        {
            RequestHint(wanted ? 77 : 78);
        }
    }
    if (Reason == 8 || Reason == 16)
    {
        // the next upkeep traces the table afresh
        TableDirection = 0;
    }
    return true;
}

void TAIDriver::ConfigureConsistBrakes()
{
    auto const consist = ConsistVehicles(FirstVehicle != nullptr ? FirstVehicle : Vehicle, 0);
    int n_r = 0;
    int n_p = 0;
    int n_0 = 0;
    double unpowered_mass = 0.0;
    for (auto* vehicle : consist)
    {
        auto const* p = vehicle->Physics.get();
        if (p == nullptr || p->PWR >= 1.0)
        {
            continue;
        }
        unpowered_mass += p->TotalMass;
        if ((p->BrakeDelays & 4) != 0)
        {
            ++n_r;
        }
        else if ((p->BrakeDelays & 1) != 0)
        {
            ++n_p;
        }
        else
        {
            ++n_0;
        }
    }
    int const unpowered = n_r + n_p + n_0;
    int mode = 20;
    if (unpowered > 0)
    {
        if (n_p < std::min(n_r + n_0, 4))
        {
            mode = 16 + ((n_p > 0 && n_r < n_p + n_0) ? 2 : 4);
        }
        else if (ConsistLength < 300.0 && ConsistMass < 600000.0)
        {
            mode = 2;
        }
        else if (ConsistLength < 500.0 && ConsistMass < 1300000.0)
        {
            mode = 4;
        }
        else
        {
            mode = 1;
        }
    }
    int run = 0; // consecutive unpowered vehicles
    for (auto* vehicle : consist)
    {
        auto* p = vehicle->Physics.get();
        if (p == nullptr)
        {
            continue;
        }
        bool const is_powered = p->PWR > 1.0;
        run = is_powered ? 0 : run + 1;
        if (vehicle == Vehicle && !AIControl)
        {
            continue;
        }
        int delay = 2;
        switch (mode)
        {
        case 1:
            delay = (p->BrakeDelays & 1) != 0 ? 1 : 2;
            break;
        case 2:
            delay = is_powered ? 1 : 2;
            break;
        case 4:
            delay = (!is_powered && run >= 6) ? 2 : 1;
            break;
        case 18:
            delay = 2;
            break;
        default:
            delay = (p->BrakeDelays & 4) != 0 ? 4 : 2;
            break;
        }
        p->SetBrakeDelay(delay);
        p->ManualBrakeDecrease(20);
        p->SpringBrake.Activate = false;
    }
    if (AIControl && OccupiedPhysics != nullptr)
    {
        for (int bit : {8, 4, 2, 1})
        {
            if ((OccupiedPhysics->BrakeOpModes & bit) != 0)
            {
                OccupiedPhysics->BrakeOpModeFlag = bit;
                break;
            }
        }
    }
    BrakeBaseTable.fill(0.0);
    BrakeGainTable.fill(0.0);
    BrakePlanBase = 0.0;
    BrakePlanGain = 0.0;
    auto const order = CurrentOrder();
    int const train_type = ControlledPhysics != nullptr ? ControlledPhysics->TrainType : 0;
    if ((order & (Shunt | Loose_shunt)) != 0)
    {
        BrakeDeceleration = train_type == trainkind_ezt ? -0.55 : train_type == trainkind_dmu ? -0.45 : -0.2;
        if (train_type == trainkind_ezt && ControlledPhysics != nullptr && ControlledPhysics->EngineType == 4)
        {
            BrakeDeceleration += 0.1;
        }
        BrakePlanBase = BrakeDeceleration;
    }
    BrakeSystemKind = BrakeSystemKindOf();
    if (OccupiedPhysics != nullptr)
    {
        OccupiedPhysics->SetEpBrakeControl(BrakeSystemKind == 2);
    }
    if ((order & (Obey_train | Bank)) == 0 || OccupiedPhysics == nullptr)
    {
        return;
    }
    double const s = 0.5 * std::max(OccupiedPhysics->Vmax, 0.0) / 20.0;
    for (int k = 0; k < 20; ++k)
    {
        double const speed = (2 * k + 1) * s;
        double a = 0.0;
        double b = 0.0;
        for (auto* vehicle : consist)
        {
            if (auto const* p = vehicle->Physics.get(); p != nullptr)
            {
                a += p->BrakeForce(0.25, speed);
                b += p->BrakeForce(1.0, speed);
            }
        }
        // an empty or massless consist plans with no braking rather than with numbers that are none
        bool const mass = ConsistMass > 0.0 && std::isfinite(a) && std::isfinite(b);
        BrakeBaseTable[k] = 0.001 * s * (2 * k + 1) + (mass ? a / ConsistMass : 0.0);
        BrakeGainTable[k] = mass ? (b - a) / (12.0 * ConsistMass) : 0.0;
    }
    bool const rail = (OccupiedPhysics->Category & 2) == 0;
    bool const p_delay = (OccupiedPhysics->BrakeDelayFlag & 1) != 0;
    LocoHauled = rail && train_type != trainkind_ezt && train_type != trainkind_dmu && !p_delay;
    if (rail && p_delay)
    {
        HeavyBraking[0] = true;
        HeavyBraking[1] = BrakeBaseTable[0] > 0.4 && unpowered > 0 && unpowered_mass / unpowered > 50000.0;
        BrakeStepFirst = 1.25;
    }
    else
    {
        HeavyBraking = {false, false};
        BrakeStepFirst = 1.0;
    }
    BrakeStepNext = 0.25;
    double const a = BrakeBaseTable[19];
    double const g = BrakeGainTable[19];
    double plan = 0.0;
    double gain = 0.25;
    if (train_type == trainkind_ezt)
    {
        plan = -a - (BrakeSystemKind == 2 ? 8.0 : 4.0) * g;
        plan = std::max(plan, ControlledPhysics != nullptr && ControlledPhysics->EngineType == 4 ? -0.6 : -0.75);
    }
    else if (train_type == trainkind_dmu)
    {
        plan = std::max(-a - 8.0 * g, -0.75);
    }
    else
    {
        plan = -a - (mode < 17 ? g : 4.0 * g);
        gain = ConsistLength * (mode < 17 ? 0.005 : 0.004) + 1.0;
    }
    BrakePlanBase = plan;
    BrakeDeceleration = plan;
    BrakePlanGain = gain;
}

void TAIDriver::SyncDirection()
{
    if (OccupiedPhysics == nullptr)
    {
        return;
    }
    int const cab = OccupiedPhysics->ActiveCab != 0 ? OccupiedPhysics->ActiveCab : OccupiedPhysics->CabOccupied;
    if (cab != Direction)
    {
        Direction = cab;
        CheckConsist(4);
    }
}

void TAIDriver::InitDirectionFromMotion()
{
    if (OccupiedPhysics == nullptr)
    {
        return;
    }
    OccupiedPhysics->ActivateCabAutomatic(false);
    if (OccupiedPhysics->Speed > 0.05)
    {
        Direction = DirectionOrder = OccupiedPhysics->Velocity > 0.0 ? 1 : -1;
        SetReverserTowards(OccupiedPhysics->CabOccupied * OccupiedPhysics->Velocity >= 0.0);
    }
    CheckConsist(0);
}

void TAIDriver::ChangeDirection()
{
    Direction = DirectionOrder;
    if (Direction == 0 || Vehicle == nullptr || OccupiedPhysics == nullptr)
    {
        return;
    }
    auto& before = *OccupiedPhysics;
    bool const spring_brake = before.SpringBrake.Activate;
    // speed control off: its set point to nothing, the unit disengaged, the secondary controller down
    SpeedControlStep(0.0);
    before.SpeedCtrlUnit.IsActive = false;
    before.SecondaryControllerDecrease(2);
    ReduceTractionFully();
    ReverserToNeutral();
    before.DeactivateCab(false);
    int end = Direction > 0 ? 0 : 1;
    if (Vehicle->Physics != nullptr && (Vehicle->Physics->Couplers[end].CouplingFlags & coupling_control) != 0)
    {
        // the train is to be driven from its far end: this cab leaves its brakes to the train brake
        before.IndependentBrakeDecrease(10.f);
        if (spring_brake)
        {
            before.SetSpringBrake(false);
        }
        if (before.Handle != nullptr)
        {
            before.SetTrainBrakePosition(before.Handle->PositionOf(4));
        }
        BrakeLevel = std::clamp(static_cast<double>(before.BrakeCtrlPosNo), -2.0, 6.0);
    }
    // the far end over control couplings in the new direction
    auto* far = Vehicle->ConsistEndTracked(end, coupling_control);
    auto* old = Vehicle;
    if (far != nullptr && far != Vehicle)
    {
        // the two vehicles exchange their owning pointers: no driver is deleted twice or left without an owner
        TAIDriver* former = nullptr;
        if (old->OwnDriver.get() == this)
        {
            std::swap(old->OwnDriver, far->OwnDriver);
            former = old->OwnDriver.get();
        }
        if (far->Physics != nullptr)
        {
            far->Physics->PostCommandIfChanged("", 0.0, 0.0, 4);
        }
        if (far->DirectionFlag != old->DirectionFlag)
        {
            Direction = -Direction;
        }
        if (former != nullptr)
        {
            former->BrakeLevel = std::clamp(static_cast<double>(OccupiedPhysics->BrakeCtrlPosNo), -2.0, 6.0);
            former->Vehicle = old;
            former->RefreshVehiclePointers();
        }
        Vehicle = far;
        RefreshVehiclePointers();
        if (auto* now = OccupiedPhysics; now != nullptr)
        {
            // the handle of the new cab takes over the pipe at the pressure it has
            if (now->Handle != nullptr && (BrakeSystemKind == 1 || BrakeSystemKind == 2))
            {
                now->Handle->Init(now->PipePress);
            }
            BrakeLevel = std::clamp(static_cast<double>(now->BrakeCtrlPosNo), -2.0, 6.0);
        }
    }
    if (ControlledPhysics != nullptr && ControlledPhysics->EngineType == enginekind_diesel &&
        ControlledPhysics->ImaxLo < ControlledPhysics->ImaxHi)
    {
        // a heavy train or shunting starts on the high overload threshold
        constexpr std::int32_t shunting = Shunt | Loose_shunt;
        ControlledPhysics->SetMaxCurrentSwitch((CurrentOrder() & shunting) != 0 || ConsistMass > 224000.0);
    }
    if (OccupiedPhysics != nullptr)
    {
        OccupiedPhysics->CabOccupied = Direction;
        OccupiedPhysics->ActivateCab(false);
    }
    SetReverserTowards(true);
    if (OccupiedPhysics != nullptr && OccupiedPhysics->SpringBrake.Activate != spring_brake)
    {
        OccupiedPhysics->SetSpringBrake(spring_brake);
    }
    if (Vehicle != old)
    {
        // the cab a user drives the train from follows the driver, on every network peer whoever's cab it is
        if (auto* cab = simulation::Trains.find(old->Name); cab != nullptr && cab->Vehicle == old)
        {
            cab->SwitchCab(Vehicle);
        }
    }
    CheckConsist(0);
    TableClear();
}

void TAIDriver::OperateConsistDoors(bool Open, std::int32_t Sides)
{
    if (Vehicle == nullptr || OccupiedPhysics == nullptr)
    {
        return;
    }
    auto& occupied = *OccupiedPhysics;
    // side 0 of the vehicle is named by bit 2 when it stands forward, by bit 1 when reversed
    bool const forward = Vehicle->DirectionFlag != 0;
    bool const side_0 = (Sides & (forward ? 2 : 1)) != 0;
    bool const side_1 = (Sides & (forward ? 1 : 2)) != 0;
    if (Open)
    {
        if (occupied.DoorNeedPermit)
        {
            if (side_0)
            {
                RequestHint(69);
            }
            if (side_1)
            {
                RequestHint(71);
            }
        }
        if (occupied.OpenCtrl == doorcontrol_driver || occupied.OpenCtrl == doorcontrol_conductor)
        {
            if (side_0)
            {
                RequestHint(65);
            }
            if (side_1)
            {
                RequestHint(67);
            }
        }
        return;
    }
    bool const open = DoorsOpen[0] || DoorsOpen[1];
    bool const permitted = DoorPermits[0] || DoorPermits[1];
    if (!open && !permitted)
    {
        DriveFlags &= ~0x20000;
        return;
    }
    if (open && !occupied.DepartureSignal && (DriveFlags & 0x20000) != 0)
    {
        RequestHint(63);
        ReactionTimer = -1.5 - 0.1 * random_between(0.0, 10.0);
    }
    if (!AIControl || ReactionTimer > -0.5)
    {
        int const closing = occupied.CloseCtrl;
        if (open && (closing == doorcontrol_driver || closing == doorcontrol_conductor || closing == doorcontrol_mixed))
        {
            RequestHint(66);
            RequestHint(68);
        }
        if (permitted)
        {
            RequestHint(70);
            RequestHint(72);
        }
        for (auto* vehicle : ConsistVehicles(FirstVehicle != nullptr ? FirstVehicle : Vehicle, 0))
        {
            auto* p = vehicle->Physics.get();
            if (p == nullptr)
            {
                continue;
            }
            bool const kind = p->CloseCtrl == doorcontrol_passenger || p->CloseCtrl == doorcontrol_mixed;
            if (kind && p->DoorStayOpen == -1.f && (vehicle->ExchangeTime() == 0.f || p->Speed > 1.0))
            {
                p->OperateDoors(0, false, 0);
                p->OperateDoors(1, false, 0);
            }
        }
        DriveFlags &= ~0x20000;
        ReactionTimer = -2.0 - 0.1 * random_between(0.0, 15.0);
        if (occupied.DepartureSignal && random_between(0.0, 100.0) < random_between(0.0, 100.0))
        {
            RequestHint(64);
        }
    }
}
