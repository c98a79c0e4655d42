// The driver's brake actions on a vehicle: the train brake handle, the
// independent and hand brakes, the releaser, the delay mode, the load setting,
// the anti-slip, EP and spring brakes, the universal buttons and the
// compressor switch and preset. Each changes the state the pneumatics step
// reads; several pass the change on to the coupled vehicles as a command word.
#include <algorithm>
#include <cmath>

#include "core/coupling_flags.h"
#include "physics/vehicle_parameters.h"

namespace
{

// The coupling mask of a notify mode other than 0: 1 the permanently coupled
// unit, other values the control-coupled train.
int notify_mask(int Notify)
{
    return (Notify == 1) ? (coupling_control | coupling_permanent) : coupling_control;
}

bool supplied(TVehicleParameters const& V)
{
    return V.Power24vIsAvailable || V.Power110vIsAvailable;
}

// The record of a notch of the brake position table; a zero record for a
// notch the table has no row for.
TBrakePosition notch_record(TVehicleParameters const& V, int Notch)
{
    auto const found = V.BrakePosTable.find(Notch);
    return (found != V.BrakePosTable.end()) ? found->second : TBrakePosition{};
}

} // namespace

void TVehicleParameters::SetTrainBrakePosition(double Position)
{
    if (Position == BrakeCtrlPosReq || !Handle)
    {
        return;
    }
    BrakeCtrlPosReq = std::min(std::max(Position, Handle->PositionOf(handle_notch::lowest)),
                               Handle->PositionOf(handle_notch::highest));
    BrakeCtrlPosR = BrakeCtrlPosReq;

    // the notch follows one notch at a time; stepping from a releasing notch
    // (negative first value) through a braking one remembers the pipe pressure
    int const notch = static_cast<int>(std::floor(BrakeCtrlPosR));
    bool const from_release = BrakePosRecord.Value1 < 0.0;
    while (BrakeCtrlPosNo < notch && BrakeCtrlPosNo < BCPN && BCPN > 0)
    {
        int const left = BrakeCtrlPosNo++;
        if (from_release && notch_record(*this, left).Value1 > 0.0)
        {
            BrakeCtrlMemPress = PipePress;
        }
    }
    int const last = (BrakeHandle == brakehandle_fv4a) ? -2 : -1;
    while (BrakeCtrlPosNo > notch && BrakeCtrlPosNo >= -1 && BCPN > 0 && BrakeCtrlPosNo > last)
    {
        --BrakeCtrlPosNo;
    }
    BrakePosRecord = notch_record(*this, BrakeCtrlPosNo);
}

bool TVehicleParameters::MoveTrainBrake(double Step)
{
    SetTrainBrakePosition(BrakeCtrlPosReq + Step);
    return (Step > 0.0) ? BrakeCtrlPosReq < BCPN : BrakeCtrlPosNo > -1;
}

bool TVehicleParameters::IndependentBrakeIncrease(float Step)
{
    if (LocalBrakePosA >= 1.0)
    {
        return false;
    }
    LocalBrakePosA = std::min(1.0, LocalBrakePosA + Step / 10.0);
    return true;
}

bool TVehicleParameters::IndependentBrakeDecrease(float Step)
{
    if (LocalBrakePosA <= 0.0)
    {
        return false;
    }
    LocalBrakePosA = std::max(0.0, LocalBrakePosA - Step / 10.0);
    return true;
}

bool TVehicleParameters::ManualBrakeIncrease(int Count)
{
    if (ManualBrakePos > 19)
    {
        return false;
    }
    for (int i = 0; i < Count && ManualBrakePos < 20; ++i)
    {
        ++ManualBrakePos;
    }
    return true;
}

bool TVehicleParameters::ManualBrakeDecrease(int Count)
{
    if (ManualBrakePos < 1)
    {
        return false;
    }
    for (int i = 0; i < Count && ManualBrakePos > 0; ++i)
    {
        --ManualBrakePos;
    }
    return true;
}

bool TVehicleParameters::SetBrakeReleaser(int State)
{
    if (Brake)
    {
        if (State == 0)
        {
            Brake->SetReleaserFlag(false);
        }
        else if (!(PressureSwitchTripped && ReleaserPowerPosLock && !MainControllerAtNeutral()))
        {
            // after a pressure trip the releaser may need the controller at neutral
            Brake->SetReleaserFlag(true);
        }
    }
    if (ActiveCab == 0)
    {
        return true;
    }
    return SendCommandToCoupled("BrakeReleaser", State, ActiveCab, coupling_control);
}

bool TVehicleParameters::SetBrakeDelay(int Mode)
{
    if (!Brake || !Brake->SelectDelayMode(Mode))
    {
        return false;
    }
    BrakeDelayFlag = Mode;
    Brake->StatusBits &= ~brake_status::antislip_release;
    if (ActiveCab != 0)
    {
        SendCommandToCoupled("BrakeDelay", BrakeDelayFlag, ActiveCab, coupling_control);
    }
    return true;
}

// LoadFlag 1 empty, 2 medium (only with MedMaxBP), 3 loaded.
bool TVehicleParameters::LoadCompensationIncrease()
{
    if (MaxBPMass >= 2.0 || LoadFlag <= 0 || LoadFlag >= 3)
    {
        return false;
    }
    LoadFlag = (MedMaxBP > 0.0 && LoadFlag == 1) ? 2 : 3;
    if (BCMHi > 0.0)
    {
        BCM = BCMHi;
    }
    return true;
}

bool TVehicleParameters::LoadCompensationDecrease()
{
    if (MaxBPMass >= 2.0 || LoadFlag <= 1)
    {
        return false;
    }
    LoadFlag = (MedMaxBP > 0.0 && LoadFlag == 3) ? 2 : 1;
    if (BCMlo > 0.0)
    {
        BCM = BCMlo;
    }
    return true;
}

bool TVehicleParameters::AntiSlipBrakeActivate()
{
    if (ASB != 1 || !Brake)
    {
        return false;
    }
    Brake->SetAntiSlipState(1);
    ASBTimer = 0.0;
    return true;
}

bool TVehicleParameters::SetEpBrakeControl(bool State)
{
    bool const changed = EpBrakeControl != State;
    EpBrakeControl = State;
    return changed;
}

bool TVehicleParameters::SetEpBrakeLevel(double Position)
{
    if (BrakeHandle != brakehandle_st113 || CabOccupied == 0 || !Brake || !Handle)
    {
        return false;
    }
    double const level = (Position >= 1.0) ? Handle->SecondaryPressure() : 0.0;
    EpBrakeCommand = level;
    Brake->SetEPInput(level);
    SendCommandToCoupled("Brake", level, ActiveCab, coupling_control);
    return false;
}

bool TVehicleParameters::SetSpringBrake(bool State)
{
    if (!supplied(*this))
    {
        return false;
    }
    SendCommandToCoupled("SpringBrakeActivate", State ? 1.0 : 0.0, ActiveCab, SpringBrake.MTC);
    if (SpringBrake.Activate == State)
    {
        return false;
    }
    SpringBrake.Activate = State;
    return true;
}

bool TVehicleParameters::ResetSpringBrake()
{
    double const pressure = SpringBrake.Cylinder ? SpringBrake.Cylinder->Pressure() : SpringBrake.Pressure;
    if (!SpringBrake.Latched || pressure >= SpringBrake.MinFP)
    {
        return false;
    }
    // released by hand until the cylinder is filled above ResetP again
    SpringBrake.Latched = false;
    return true;
}

bool TVehicleParameters::SetUniversalBrakeButton(int Index, int State)
{
    if (Index < 0 || Index >= static_cast<int>(UniversalButtons.size()))
    {
        return false;
    }
    UniversalButtons[static_cast<std::size_t>(Index)] = State > 0;

    int bits = 0;
    if (supplied(*this))
    {
        bits = (UniversalButtons[0] ? UBB1 : 0) | (UniversalButtons[1] ? UBB2 : 0) | (UniversalButtons[2] ? UBB3 : 0);
    }
    for (auto* handle : {Handle.get(), LocHandle.get()})
    {
        if (handle != nullptr)
        {
            handle->SetBrakeStatus(bits);
        }
    }
    if (Brake)
    {
        Brake->SetBrakeStatus(bits);
    }
    CutOffBypass = (bits & 2) != 0;
    // where every button releases, the buttons work the releaser too
    if ((UBB1 & UBB2 & UBB3 & universal_brake::release) != 0)
    {
        SetBrakeReleaser(bits & universal_brake::release);
    }
    return true;
}

bool TVehicleParameters::UniversalRelayReset(int Index, int Mode)
{
    if (!supplied(*this))
    {
        return false;
    }
    int const masks[] = {RelayResetButton1, RelayResetButton2, RelayResetButton3};
    if (Index < 0 || Index >= static_cast<int>(std::size(masks)) || masks[Index] == 0)
    {
        return false;
    }
    return ResetRelays(masks[Index], Mode);
}

bool TVehicleParameters::SetCompressorSwitch(bool State, int Notify)
{
    if (CompressorStart != start_manual)
    {
        return false;
    }
    bool const before = CompressorAllow;
    if (Vv > 0.0 && CompressorSpeed > 0.0)
    {
        CompressorAllow = State;
    }
    if (Notify != 0)
    {
        SendCommandToCoupled("CompressorSwitch", State ? 1.0 : 0.0, ActiveCab, notify_mask(Notify));
    }
    return CompressorAllow != before;
}

bool TVehicleParameters::SetCompressorPreset(int Entry, int Notify)
{
    // within the list, and within the entries a list can have, as the word's receivers bound it
    int const before = CompressorPreset;
    int const last = std::clamp(CompressorListSize, 0, static_cast<int>(compressor_list_entries) - 1);
    CompressorPreset = std::clamp(Entry, 0, last);
    if (Notify != 0)
    {
        SendCommandToCoupled("CompressorPreset", Entry, ActiveCab, notify_mask(Notify));
    }
    return CompressorPreset != before;
}
