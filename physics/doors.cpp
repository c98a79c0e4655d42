// The passenger doors of both sides with their steps: the "Doors:" section,
// the door step and the operations of the cab, the AI driver and the coupled
// vehicles.
#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>

#include "core/coupling_flags.h"
#include "core/log.h"
#include "core/utilities.h"
#include "physics/fiz_reader.h"
#include "physics/switch_form.h"
#include "physics/vehicle_parameters.h"

namespace
{

constexpr fiz_word door_controls[] = {
    {"Passenger", doorcontrol_passenger}, {"DriverCtrl", doorcontrol_driver}, {"AutomaticCtrl", doorcontrol_automatic},
    {"Conductor", doorcontrol_conductor}, {"Mixed", doorcontrol_mixed},
};

constexpr fiz_word door_open_methods[] = {{"Shift", 1}, {"Rotate", 2}, {"Fold", 3}, {"Plug", 4}};

// The cab, a conductor or both may work the doors from afar.
bool works_remotely(int Control)
{
    return Control == doorcontrol_driver || Control == doorcontrol_conductor || Control == doorcontrol_mixed;
}

bool works_locally(int Control)
{
    return Control == doorcontrol_passenger || Control == doorcontrol_mixed;
}

// The side of the active cab: the sides are named from the vehicle's front.
int cab_side(TVehicleParameters const& V)
{
    return V.ActiveCab > 0 ? 1 : 0;
}

bool valid_side(int Side)
{
    return Side == 0 || Side == 1;
}

// The list of presets: integers separated by "|". A piece that is no integer
// is logged and left out, and the rest of the list is kept.
void read_permit_list(TVehicleParameters& V, std::string const& Text)
{
    for (auto const& piece : split_string(Text, '|'))
    {
        int value = 0;
        auto const* const end = piece.data() + piece.size();
        auto const [stop, error] = std::from_chars(piece.data(), end, value);
        if (error != std::errc{} || stop != end)
        {
            write_error_log("Bad vehicle: " + V.TypeName + ": \"DoorPermitList\" piece \"" + piece +
                                "\" is not a number and is skipped",
                            log_type::generic);
            continue;
        }
        V.DoorPermitList.push_back(value);
    }
}

// Steps 3 to 10 of one side: requests, demands, movements of leaf and step.
struct door_rules
{
    bool local_open;
    bool remote_open;
    bool local_close;
    bool remote_close;
    bool powered;
    bool has_step;
    bool step_after_leaf; // a unit folds its step only once the leaf is home
};

void update_side(TVehicleParameters& V, TDoor& Door, door_rules const& Rules, float dt)
{
    // without a preset list a lock or a remote close takes the permit away
    if (V.DoorPermitList.empty() && (V.DoorLockActive || Door.RemoteClose))
    {
        Door.Permit = false;
    }
    bool const blocked = V.DoorNeedPermit && !Door.Permit;
    bool const automatic_open = V.OpenCtrl == doorcontrol_automatic && !blocked;

    Door.IsOpen = Door.Position >= V.DoorMaxShift && (!(V.DoorStep && Rules.has_step) || Door.StepPosition >= 1.f);
    Door.IsClosed = Door.Position <= 0.f && Door.StepPosition <= 0.f;
    Door.LeafClosed = Door.Position <= 0.f;

    // a request lasts until it is fulfilled or an opposite one is accepted
    Door.LocalOpen = Door.LocalOpen && !Door.IsOpen && !blocked;
    Door.RemoteOpen = (Door.RemoteOpen || V.DoorMode) && !Door.IsOpen && !blocked;
    Door.LocalClose = Door.LocalClose && !Door.IsClosed && !(Rules.remote_open && Door.RemoteOpen);
    Door.RemoteClose = Door.RemoteClose && !Door.IsClosed && !(Rules.local_open && Door.LocalOpen);

    bool const opened_locally = Rules.local_open && Door.LocalOpen;
    bool const opened_remotely = Rules.remote_open && Door.RemoteOpen;
    bool const open_demand = opened_locally || opened_remotely || (automatic_open && !Door.IsOpen);
    bool const automatic_close = (V.DoorAutoCloseVel != -1.f && V.Speed > V.DoorAutoCloseVel) ||
                                 (Door.AutoCloseTimer != -1.f && Door.AutoCloseTimer <= 0.f) || blocked;
    bool const close_demand = (Door.RemoteClose && Rules.remote_close) || (Door.LocalClose && Rules.local_close) ||
                              (automatic_close && Door.IsOpen);

    Door.IsOpening =
        !Door.IsOpen && Rules.powered && !close_demand && (Door.IsOpening || (open_demand && !V.DoorLockActive));
    Door.IsClosing = !Door.IsClosed && Rules.powered && !open_demand && (Door.IsClosing || close_demand);

    Door.StepUnfolding = Rules.has_step && V.DoorStep && !V.DoorLockActive && Door.StepPosition < 1.f && Door.IsOpening;
    bool const fold = !V.DoorStep || (V.DoorNeedPermit ? !Door.Permit : Door.IsClosing);
    Door.StepFolding = Door.StepPosition > 0.f && fold && (Door.CloseDelayTimer > V.DoorCloseDelay || Door.LeafClosed);

    if (Door.IsOpening)
    {
        // a door opened by its own button closes again by itself, one opened
        // from the cab only where the definition asks for it; a stay-open
        // time of 0 or less means none
        bool const times_out = opened_locally || (opened_remotely && V.DoorAutoCloseRemote);
        Door.AutoCloseTimer = (times_out && V.DoorStayOpen > 0.f) ? V.DoorStayOpen : -1.f;
        // the leaf waits for a step that unfolds first
        if (!Door.StepUnfolding || V.PlatformOpenMethod == 2)
        {
            Door.OpenDelayTimer += dt;
            if (Door.OpenDelayTimer > V.DoorOpenDelay)
            {
                Door.Position = std::min(Door.Position + V.OpenSpeed * dt, V.DoorMaxShift);
            }
        }
        Door.CloseDelayTimer = 0.f;
    }
    if (Door.IsClosing)
    {
        Door.CloseDelayTimer += dt;
        if (Door.CloseDelayTimer > V.DoorCloseDelay)
        {
            Door.Position = std::max(Door.Position - V.CloseSpeed * dt, 0.f);
        }
        Door.OpenDelayTimer = 0.f;
    }
    if (Door.StepUnfolding)
    {
        Door.StepPosition = std::min(Door.StepPosition + V.PlatformSpeed * dt, 1.f);
    }
    if (Door.StepFolding && (!Rules.step_after_leaf || Door.LeafClosed))
    {
        Door.StepPosition = std::max(Door.StepPosition - V.PlatformSpeed * dt, 0.f);
    }
}

} // namespace

void TVehicleParameters::ReadDoorsSection(std::string const& Line)
{
    OpenCtrl = extract_word_value(door_controls, "OpenCtrl", Line, doorcontrol_passenger);
    CloseCtrl = extract_word_value(door_controls, "CloseCtrl", Line, doorcontrol_passenger);
    extract_float_value(DoorStayOpen, "DoorStayOpen", Line, "");
    extract_float_value(DoorAutoCloseVel, "DoorAutoCloseVel", Line, "");
    extract_bool_value(DoorAutoCloseRemote, "DoorAutoCloseRemote", Line, "");
    extract_bool_value(DoorNeedPermit, "DoorNeedPermit", Line, "");

    read_permit_list(*this, extract_key_value("DoorPermitList", Line));
    if (!DoorPermitList.empty())
    {
        int preset = 1;
        extract_int_value(preset, "DoorPermitListDefault", Line, "1");
        // the lowest value a definition may give still leaves room for the - 1
        int const size = static_cast<int>(DoorPermitList.size());
        DoorPermitListDefault = std::max(std::min(preset, size), std::numeric_limits<int>::min() + 1) - 1;
        DoorPermitPreset = DoorPermitListDefault;
    }

    extract_float_value(OpenSpeed, "OpenSpeed", Line, "");
    extract_float_value(DoorOpenDelay, "DoorOpenDelay", Line, "");
    extract_float_value(CloseSpeed, "CloseSpeed", Line, "");
    extract_float_value(DoorCloseDelay, "DoorCloseDelay", Line, "");
    // both keys give the one travel of both sides; the second read counts
    extract_float_value(DoorMaxShift, "DoorMaxShiftL", Line, "");
    extract_float_value(DoorMaxShift, "DoorMaxShiftR", Line, "");
    extract_float_value(DoorMaxShiftPlug, "DoorMaxShiftPlug", Line, "");
    DoorOpenMethod = extract_word_value(door_open_methods, "DoorOpenMethod", Line, 2);
    extract_bool_value(DoorClosureWarning, "DoorClosureWarning", Line, "");
    extract_bool_value(DoorClosureWarningAuto, "DoorClosureWarningAuto", Line, "");
    extract_bool_value(DoorBlocked, "DoorBlocked", Line, "");
    extract_double_value(DoorLockSpeed, "DoorLockSpeed", Line, "");
    // doors worked from the cab run on the low-voltage supply by default
    extract_float_value(DoorVoltage, "DoorVoltage", Line, works_remotely(OpenCtrl) ? "24" : "0");
    extract_float_value(PlatformSpeed, "PlatformSpeed", Line, "");
    extract_float_value(PlatformMaxShift, "PlatformMaxShift", Line, "");
    if (extract_key_value("PlatformOpenMethod", Line) == "Shift")
    {
        PlatformOpenMethod = 1;
    }
    extract_double_value(MirrorMaxShift, "MirrorMaxShift", Line, "");
    extract_double_value(MirrorVelClose, "MirrorVelClose", Line, "");
    extract_float_value(DoorOpenWithPermit, "DoorOpenWithPermit", Line, "");
    extract_int_value(DoorsPermitLightBlinking, "DoorsPermitLightBlinking", Line, "");
}

void TVehicleParameters::UpdateDoors(double dt)
{
    if (DoorMaxShift == 0.f)
    {
        return;
    }
    bool powered = false;
    if (DoorVoltage == 0.f)
    {
        powered = true;
    }
    else if (DoorVoltage == 24.f)
    {
        powered = Power24vIsAvailable || Power110vIsAvailable;
    }
    else if (DoorVoltage == 110.f)
    {
        powered = Power110vIsAvailable;
    }
    door_rules const rules{
        !DoorMode && works_locally(OpenCtrl),
        works_remotely(OpenCtrl),
        !DoorMode && works_locally(CloseCtrl),
        works_remotely(CloseCtrl),
        powered,
        PlatformMaxShift != 0.f,
        TrainType == trainkind_ezt || TrainType == trainkind_dmu,
    };
    DoorLockActive = DoorBlocked && DoorLock && Speed >= DoorLockSpeed;
    float const step = static_cast<float>(dt);
    for (auto& door : Doors)
    {
        update_side(*this, door, rules, step);
    }

    // an open door counts down to closing by itself; loading and unloading
    // keep it open
    if (DoorStayOpen > 0.f)
    {
        bool const loading = LoadChangeState == 1 || LoadChangeState == 2;
        for (auto& door : Doors)
        {
            if (!door.IsOpen)
            {
                continue;
            }
            if (door.AutoCloseTimer > 0.f)
            {
                door.AutoCloseTimer -= step;
            }
            if (loading && door.AutoCloseTimer != -1.f)
            {
                door.AutoCloseTimer = DoorStayOpen;
            }
        }
    }
}

bool TVehicleParameters::OperateDoors(int Side, bool Open, int Notify)
{
    if (!valid_side(Side))
    {
        return false;
    }
    auto& door = Doors[static_cast<std::size_t>(Side)];
    if (Notify == 0)
    {
        door.LocalOpen = Open;
        door.LocalClose = !Open;
        return true;
    }
    bool const accepted = Power24vIsAvailable || Power110vIsAvailable;
    if (accepted)
    {
        door.RemoteOpen = Open;
        door.RemoteClose = !Open;
    }
    SendCommandToCoupled(Open ? "DoorOpen" : "DoorClose", Side == cab_side(*this) ? 1.0 : 2.0, ActiveCab,
                         Notify == 1 ? coupling_control | coupling_permanent : coupling_control);
    return accepted;
}

bool TVehicleParameters::SetDoorPermit(int Side, bool State, int Notify)
{
    if (!valid_side(Side))
    {
        return false;
    }
    bool const before = Doors[static_cast<std::size_t>(Side)].Permit;
    SetDoorPermitSide(Side, State);
    if (Notify != 0)
    {
        double const bits = (Side == cab_side(*this)) ? 1.0 : 2.0;
        SendCommandToCoupled("DoorPermit", State ? bits : -bits, ActiveCab, notify_coupling(Notify));
    }
    return Doors[static_cast<std::size_t>(Side)].Permit != before;
}

bool TVehicleParameters::SelectDoorPermitPreset(int Delta, int Notify)
{
    if (DoorPermitList.empty())
    {
        return false;
    }
    int const before = DoorPermitPreset;
    long long const last = static_cast<long long>(DoorPermitList.size()) - 1;
    DoorPermitPreset = static_cast<int>(std::clamp(static_cast<long long>(DoorPermitPreset) + Delta, 0LL, last));
    int const preset = DoorPermitList[static_cast<std::size_t>(DoorPermitPreset)];
    int const side = cab_side(*this);
    SetDoorPermit(side, (preset & 1) != 0, Notify);
    SetDoorPermit(1 - side, (preset & 2) != 0, Notify);
    return DoorPermitPreset != before;
}

bool TVehicleParameters::SetDoorLock(bool State, int Notify)
{
    return set_switch(*this, DoorLock, State, Notify, "DoorLock");
}

bool TVehicleParameters::SetDoorStep(bool State, int Notify)
{
    return set_switch(*this, DoorStep, State, Notify, "DoorStep");
}

bool TVehicleParameters::SetDoorMode(bool State, int Notify)
{
    bool const changed = set_switch(*this, DoorMode, State, Notify, "DoorMode");
    if (State && (Power24vIsAvailable || Power110vIsAvailable))
    {
        // both sides open at once, here and along the train
        bool const front_cab = ActiveCab < 1;
        for (int side : {1, 0})
        {
            auto& door = Doors[static_cast<std::size_t>(side)];
            door.RemoteOpen = true;
            door.RemoteClose = false;
            double const bits = ((side == 1) == front_cab) ? 2.0 : 1.0;
            SendCommandToCoupled("DoorOpen", bits, ActiveCab, coupling_control);
        }
    }
    return changed;
}
