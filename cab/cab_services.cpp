// Small services of the cab object: its network id, the distance counter, the vehicle a command acts on, the
// pantograph preset selection and the state exported to the outside cab hardware.

#include <algorithm>
#include <string>

#include "application/player_cab.h"
#include "cab/driver_cab.h"
#include "cab/driver_hooks.h"
#include "cab/train_table.h"
#include "core/log.h"
#include "physics/vehicle_parameters.h"
#include "vehicle/dynamic_object.h"

namespace cab
{

// A single counter shared by all cabs. Being 16 bits wide, it goes from 65535 back to 0.
std::uint16_t& network_id_counter()
{
    static std::uint16_t counter{0};
    return counter;
}

} // namespace cab

// The id is drawn at the first call and kept; an m_id of 0 means that none has been drawn yet,
// which is why 0 is never accepted while searching.
std::uint16_t TDriverCab::NetworkId()
{
    if (m_id != 0)
    {
        return m_id;
    }
    // past the 16-bit wrap the counter passes over 0 and the ids other cabs still hold
    auto& counter = cab::network_id_counter();
    // The limit of 65536 tries visits each 16-bit value once, so the loop ends even when the other
    // cabs hold them all.
    for (int tries = 0; tries < 0x10000; ++tries)
    {
        ++counter;
        if (counter != 0 && !simulation::Trains.holds_network_id(counter))
        {
            break;
        }
    }
    m_id = counter;
    write_log("net: assigning id " + std::to_string(m_id) + " to vehicle " +
                  (Vehicle != nullptr ? Vehicle->Name : std::string()),
              log_type::net);
    return m_id;
}

// A negative counter means switched off, and this method does not start one: it only advances a
// counter that is already at 0 or above. Losing both battery and converter, or having no occupied
// vehicle, sets it to -1, and the distance counted so far is gone.
float TDriverCab::AdvanceDistanceCounter(double Distance)
{
    if (DistanceCounter >= 0.f && Occupied != nullptr && (Occupied->BatterySwitch || Occupied->ConverterFlag))
    {
        // CabOccupied gives the distance its sign: with -1, a travel of -5 adds 5. Running
        // backwards lowers the counter, and once it falls below 0 the next call switches it off.
        DistanceCounter += static_cast<float>(Occupied->CabOccupied * Distance);
        return DistanceCounter;
    }
    DistanceCounter = -1.f;
    return DistanceCounter;
}

// With the camera in the cab the command acts on the cab's own vehicle. With a free camera it acts
// on the one found along the track, so the caller has to expect null; the end that the search
// reports is dropped.
TDynamicObject* TDriverCab::CommandTarget(bool FreeCamera, glm::vec3 const&) const
{
    if (!FreeCamera || Vehicle == nullptr)
    {
        return Vehicle;
    }
    int end = 0;
    return VehicleAlongTrack(end);
}

// Searches twice, from the axle on the side DirectionFlag points to and then from the other axle
// in the opposite direction. The first hit wins, even if a vehicle on the other side is nearer.
// End is passed on to the search and belongs to the returned vehicle.
TDynamicObject* TDriverCab::VehicleAlongTrack(int& End) const
{
    if (Vehicle == nullptr)
    {
        return nullptr;
    }
    constexpr double range = 1500.0;
    auto const leading = static_cast<std::size_t>(Vehicle->DirectionFlag != 0 ? 1 : 0);
    if (auto* found = Vehicle->FindVehicleAlongTrack(Vehicle->Axle[leading].Track, 1, range, End))
    {
        return found;
    }
    return Vehicle->FindVehicleAlongTrack(Vehicle->Axle[1 - leading].Track, -1, range, End);
}

void TDriverCab::StepPantographSelection(int Step)
{
    if (Occupied == nullptr)
    {
        return;
    }
    auto& selected = Occupied->PantographPresetSelection[Cab == 2 ? 1 : 0];
    // The size is made signed before 1 is taken off, so an empty preset list gives -1, raised to
    // 0, instead of a huge unsigned number.
    int const last = std::max(static_cast<int>(Occupied->PantographPresets.size()) - 1, 0);
    int const before = selected;
    // At either end the selection stays put: with four presets, 3 + 1 is clamped to 3, counts as
    // unchanged and applies nothing.
    selected = std::clamp(selected + Step, 0, last);
    // A cab with its own valve switch only stores the selection here; without one, the change is
    // applied at once.
    if (selected != before && !HasControl("pantvalves_sw:"))
    {
        ApplyPantographSelection();
    }
}

// Fills the caller's state and returns the same object. The fields read from the occupied vehicle
// and from the current collector are left untouched when those are null, so a reused state keeps
// its former values there.
cab_feedback_state& TDriverCab::ExportFeedbackState(cab_feedback_state& State) const
{
    // The lambda reads a lamp by index, and the cab::lamp call inside each argument supplies that
    // index at compile time, so no text is searched here.
    auto const lamp = [&](std::size_t Index) { return Lamps[Index].State; };
    State.security_cabsignal = lamp(cab::lamp("i-security_cabsignal:"));
    State.security_aware = lamp(cab::lamp("i-security_aware:"));
    State.radiostop = lamp(cab::lamp("i-radiostop:"));
    State.resistors = lamp(cab::lamp("i-resistors:"));
    State.mainbreaker = lamp(cab::lamp("i-mainbreaker:"));
    State.diff_relay = lamp(cab::lamp("i-diff_relay:"));
    State.motor_ovld = lamp(cab::lamp("i-motor_ovld:"));
    State.contactors = lamp(cab::lamp("i-contactors:"));
    State.slippery = lamp(cab::lamp("i-slippery:"));
    State.conv_ovld = lamp(cab::lamp("i-conv_ovld:"));
    State.converteroff = lamp(cab::lamp("i-converteroff:"));
    State.comp_ovld = lamp(cab::lamp("i-comp_ovld:"));
    State.vent_ovld = lamp(cab::lamp("i-vent_ovld:"));
    State.highcurrent = lamp(cab::lamp("i-highcurrent:"));
    State.trainheating = lamp(cab::lamp("i-trainheating:"));
    State.cab = static_cast<std::uint8_t>(Cab);
    State.braking = FeedbackLamps[0].State;
    State.motor_current = FeedbackLamps[1].State;
    State.hvoltageb = lamp(cab::lamp("i-hvoltageb:"));
    State.speed = Speedometer;
    State.high_voltage = HighVoltage;
    int const type = Controlled != nullptr ? Controlled->TrainType : 0;
    // The lowest bit of the train type decides which of the first two currents is exported.
    // Without a controlled vehicle the type is 0, which selects the second.
    State.currents = {(type & 1) != 0 ? Currents[0] : Currents[1], Currents[2], Currents[3]};
    // This is the value the gauge shows, which trails the desired one while the needle is still
    // moving.
    State.low_voltage = Gauges[cab::gauge("lvoltage:")].GetValue();
    State.springbrakeactive = lamp(cab::lamp("i-springbrakeactive:"));
    State.voltbrake = lamp(cab::lamp("i-voltbrake:"));
    State.radiomessage = lamp(cab::lamp("i-radiomessage:"));
    State.radio_channel = 1;
    if (Vehicle != nullptr && Vehicle->OwnDriver != nullptr)
    {
        // Only the low eight bits are kept, so the value fits the field.
        State.radio_channel = static_cast<std::uint8_t>(cab_driver::radio_channel(*Vehicle->OwnDriver) & 0xff);
    }
    if (auto const* physics = Occupied)
    {
        State.alerter_sounding = physics->SecuritySystem.AlarmSoundOn();
        State.main_reservoir_pressure = static_cast<float>(physics->MainResPress);
        State.brake_pipe_pressure = static_cast<float>(physics->PipePress);
        State.brake_cylinder_pressure = static_cast<float>(physics->BrakePress);
        State.odometer = physics->Odometer;
        State.reverser_forward = physics->ActiveDir > 0;
        State.reverser_backward = physics->ActiveDir < 0;
        // the driver's left is vehicle side 1, side 0 from the rear cab
        auto const& left = physics->Doors[physics->CabOccupied < 0 ? 0 : 1];
        auto const& right = physics->Doors[physics->CabOccupied < 0 ? 1 : 0];
        State.left_door_permit = left.Permit;
        State.left_doors_open = left.IsOpen;
        State.right_door_permit = right.Permit;
        State.right_doors_open = right.IsOpen;
        State.door_step = physics->DoorStep;
        State.battery = physics->BatterySwitch;
    }
    if (CurrentCollector != nullptr)
    {
        State.pantograph_tank_pressure = static_cast<float>(CurrentCollector->PantPress);
    }
    return State;
}
