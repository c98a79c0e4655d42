// The checks after a definition has been read and the assembly of the brake
// system: the valve and the two handles are built from their kind numbers, the
// pipes are made, the air system is put into its starting state and a few
// settings that depend on others are fixed.
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "brakes/handles.h"
#include "brakes/valve_cv1.h"
#include "brakes/valve_cv1l_tr.h"
#include "brakes/valve_ested.h"
#include "brakes/valve_estep1.h"
#include "brakes/valve_estep2.h"
#include "brakes/valve_ke.h"
#include "brakes/valve_lst.h"
#include "brakes/valve_nest3.h"
#include "brakes/valve_west.h"
#include "core/coupling_flags.h"
#include "core/log.h"
#include "core/random.h"
#include "core/utilities.h"
#include "physics/vehicle_parameters.h"
#include "core/pooled_allocator.h"

namespace
{

constexpr int compressor_engine = 3;

// The length the brake pipe of a vehicle without a length is taken to have, m.
constexpr double least_pipe_length = 14.0;

// What follows the construction of a valve of a kind.
enum class valve_setup
{
    none,
    load_curve,            // the load weighing, or none when the mass for full braking is not given
    high_speed_load_curve, // the high-speed ratio, then as load_curve
    high_speed,
    mass_curve_high_speed, // the load weighing over the masses, then the high-speed ratio
    mass_curve,
};

struct valve_kind
{
    std::shared_ptr<TBrake> valve;
    char const* log_line; // null: none
    valve_setup setup;
};

template <typename Kind>
std::shared_ptr<Kind> make_kind(TVehicleParameters const& V)
{
    return make_pooled<Kind>(V.MaxBP, V.BCR, V.BCD, V.BVV, V.BCN, V.BrakeDelays, V.BM, V.NAxles, V.NBpA);
}

// The valve of the kind of BrakeValve, made with the vehicle's cylinder,
// reservoir and wheel data.
valve_kind make_valve(TVehicleParameters const& V)
{
    switch (V.BrakeValve)
    {
    case brakevalve_W:
    case brakevalve_K:
        return {make_kind<TWest>(V), "XBT W, K", valve_setup::load_curve};
    case brakevalve_EStED:
        return {make_kind<TEStED>(V), "XBT EStED", valve_setup::high_speed_load_curve};
    case brakevalve_LSt:
        return {make_kind<TLSt>(V), "XBT LSt", valve_setup::high_speed};
    case brakevalve_EP1:
        return {make_kind<TEStEP1>(V), "XBT EP1", valve_setup::mass_curve_high_speed};
    case brakevalve_EP2:
        return {make_kind<TEStEP2>(V), "XBT EP2", valve_setup::mass_curve};
    case brakevalve_KE:
        return {make_kind<TKE>(V), "XBT WKE", valve_setup::high_speed_load_curve};
    case brakevalve_NESt3:
    case brakevalve_ESt3:
    case brakevalve_ESt4:
    case brakevalve_ESt3AL2:
    {
        // the valve type text and the size choose the parts of the family
        auto valve = make_kind<TNESt3>(V);
        valve->ConfigureParts(V.Size, V.BrakeValveName);
        if (!TNESt3::HasNozzleSize(V.Size))
        {
            // the valve is built as given, but its nozzles stay shut and its cylinder never fills
            write_error_log("Bad vehicle: " + V.TypeName + ": brake valve \"" + V.BrakeValveName + "\" " +
                                (V.Size == 0 ? std::string("without a \"Size\"")
                                             : "of \"Size\" " + to_string_int(V.Size) + ", which has no nozzles") +
                                "; its distributor moves no air",
                            log_type::generic);
        }
        return {valve, "XBT NESt3, ESt3, ESt3AL2, ESt4", valve_setup::load_curve};
    }
    case brakevalve_CV1_L_TR:
        return {make_kind<TCV1L_TR>(V), "XBT CV1_L_T", valve_setup::none};
    case brakevalve_CV1:
        return {make_kind<TCV1>(V), "XBT CV1", valve_setup::none};
    default:
        // a kind without a model of its own: the plain valve moves no air
        return {make_kind<TBrake>(V), nullptr, valve_setup::none};
    }
}

std::shared_ptr<TDriverHandle> make_train_brake_handle(int Kind)
{
    switch (Kind)
    {
    case brakehandle_fv4a:
        return make_pooled<TFV4aM>();
    case brakehandle_m394:
        return make_pooled<TM394>();
    case brakehandle_fve408:
        return make_pooled<TFVE408>();
    case brakehandle_fvel6:
        return make_pooled<TFVel6>();
    case brakehandle_knorr:
        return make_pooled<TH14K1>();
    case brakehandle_test:
        return make_pooled<Ttest>();
    case brakehandle_st113:
        return make_pooled<TSt113>();
    case brakehandle_mhz_en57:
    case brakehandle_mhz_k8p:
        return make_pooled<TMHZ_EN57>();
    case brakehandle_mhz_k5p:
        return make_pooled<TMHZ_K5P>();
    case brakehandle_mhz_6p:
        return make_pooled<TMHZ_6P>();
    default:
        return make_pooled<TDriverHandle>();
    }
}

std::shared_ptr<TDriverHandle> make_independent_brake_handle(TVehicleParameters const& V)
{
    if (V.LocBrakeHandle == brakehandle_knorr)
    {
        auto handle = make_pooled<TH1405>();
        handle->Init(V.MaxLBP);
        return handle;
    }
    if (V.LocBrakeHandle == brakehandle_fd1)
    {
        auto handle = make_pooled<TFD1>();
        handle->Init(V.MaxLBP);
        if (V.TrainType == trainkind_ezt)
        {
            handle->SetFlowFactor(3.5);
        }
        return handle;
    }
    return make_pooled<TDriverHandle>();
}

// The auxiliary reservoir a cylinder needs when the definition gives none:
// enough for MaxBP after an equalisation from 5 bar.
double auxiliary_reservoir_volume(TVehicleParameters const& V)
{
    if (V.BVV == 0.0 && V.MaxBP > 0.0 && V.BrakeSystem != 0)
    {
        if (V.MaxBP < 5.0)
        {
            return V.BCR * V.BCR * V.BCD * V.BCN * std::numbers::pi * (V.MaxBP / (5.0 - V.MaxBP)) * 1000.0;
        }
        // no equalisation from 5 bar reaches such a pressure
        write_error_log("Bad vehicle: " + V.TypeName + ": MaxBP=" + to_string_double(V.MaxBP) +
                            " leaves no volume for the auxiliary reservoir; BVV taken as 0.01",
                        log_type::generic);
    }
    return V.BVV;
}

bool coupler_allows_main_hose(TVehicleParameters const& V)
{
    return std::any_of(V.Couplers.begin(), V.Couplers.end(),
                       [](TCoupler const& coupler) { return (coupler.AllowedFlag & coupling_mainhose) != 0; });
}

} // namespace

bool TVehicleParameters::ValidateAfterLoad(bool Ready)
{
    write_log("check locomotive parameters...", log_type::generic);
    bool consistent = true;
    if (EngineType == enginekind_series_motor && contains_char(Axle, 'o'))
    {
        // every powered axle has its motor in the circuit of the first step
        auto const& first_step = RList[1];
        consistent = consistent && first_step.ParallelBranches * first_step.MotorsInSeries == NPoweredAxles;
    }
    if (BrakeSystem == brakesystem_none && BrakeSubsystem != 0)
    {
        consistent = false;
    }

    AutoRelaySwitch = (AutoRelay == 1);
    if (BatteryNominalVoltage == 0.f)
    {
        // a vehicle without a battery cannot start with one
        BatteryStart = 0;
    }
    SandAmount = SandCap;
    if (CompressorPower == compressorpower_main &&
        (EngineType == enginekind_diesel || EngineType == enginekind_diesel_electric))
    {
        CompressorPower = compressor_engine;
    }

    // the valve
    BVV = auxiliary_reservoir_volume(*this);
    if (BVV == 0.0)
    {
        BVV = 0.01;
    }
    auto kind = make_valve(*this);
    Brake = kind.valve;
    if (kind.log_line != nullptr)
    {
        write_log(kind.log_line, log_type::generic);
    }
    auto const load_curve = [this]
    {
        if (MaxBPMass < 2.0)
        {
            // the load ratio is then 1 for any real mass
            Brake->SetLoadCurve(0.0, MaxBP, 0.0);
        }
        else
        {
            Brake->SetLoadCurve(M, MaxBPMass, TareMaxBP);
        }
    };
    switch (kind.setup)
    {
    case valve_setup::load_curve:
        load_curve();
        break;
    case valve_setup::high_speed_load_curve:
        Brake->SetHighSpeedRatio(RM);
        load_curve();
        break;
    case valve_setup::high_speed:
        Brake->SetHighSpeedRatio(RM);
        break;
    case valve_setup::mass_curve_high_speed:
        Brake->SetLoadCurve(M, MaxBPMass, TareMaxBP);
        Brake->SetHighSpeedRatio(RM);
        break;
    case valve_setup::mass_curve:
        Brake->SetLoadCurve(M, MaxBPMass, TareMaxBP);
        break;
    case valve_setup::none:
        break;
    }
    Brake->SetAntiSlipPressure(MaxASBP);
    Brake->SetHighSpeedThreshold(RV);

    // the handles
    Handle = make_train_brake_handle(BrakeHandle);
    Handle->Configure(HAO, HMO, HGDP1, HGDP2, OMP, OPD);
    LocHandle = make_independent_brake_handle(*this);

    // the pipes: the wider bore of goods stock, unless the vehicle runs in
    // rapid trains without power of its own
    bool const goods = (BrakeDelays & brake_delay::goods) != 0;
    bool const rapid = (BrakeDelays & brake_delay::rapid) != 0;
    BrakePipeSize = (goods && (!rapid || PWR > 1.0)) ? 0.792 : 0.507;
    if (L <= 0.0)
    {
        write_error_log("Bad vehicle: " + TypeName + " has no length; its brake pipe is taken as " +
                            to_string_double(least_pipe_length) + " m long",
                        log_type::generic);
    }
    double const pipe_capacity = (std::max(least_pipe_length, L) + 0.5) * BrakePipeSize;
    Pipe = make_pooled<TReservoir>();
    Pipe->SetCapacity(pipe_capacity);
    Pipe2 = make_pooled<TReservoir>();
    Pipe2->SetCapacity(pipe_capacity);
    if (!SpringBrake.Cylinder)
    {
        SpringBrake.Cylinder = make_pooled<TReservoir>();
        SpringBrake.Cylinder->SetCapacity(1.0);
    }

    if (LightsListSize > 0)
    {
        LightsPreset = LightsListDefault;
    }
    if (CompressorListSize > 0)
    {
        CompressorPreset = CompressorListDefault;
    }

    // a vehicle under the wire takes its own supply from the line, and one
    // that heats its train takes it through the heating cable
    if (EnginePowerSource.SourceType == powersupply_current_collector &&
        SystemPowerSource.SourceType == powersupply_none)
    {
        SystemPowerSource.SourceType = powersupply_main;
    }
    if (SystemPowerSource.SourceType == powersupply_none && HeatingP > 0.0)
    {
        SystemPowerSource.SourceType = powersupply_power_cable;
        SystemPowerSource.PowerTrans = powerkind_electric;
    }

    // the starting state of the air
    if (Ready)
    {
        write_log("Ready to depart", log_type::generic);
        MainResVolume = Vv * MinCP * 9.8 / 10.0;
        ScndPipePress = (Vv > 0.0) ? MainResVolume / Vv : (coupler_allows_main_hose(*this) ? 5.0 : 0.0);
        PipePress = ValveRefPressure;
        BrakePress = 0.0;
        LocalBrakePosA = 0.0;
        BrakeCtrlPosNo =
            static_cast<int>(Handle->PositionOf((ActiveCab != 0) ? handle_notch::running : handle_notch::neutral));
        ActiveDir = 0;
        CabDir = 0;
        if (BatteryStart != 0)
        {
            BatterySwitch = true;
        }
    }
    else
    {
        write_log("Braked", log_type::generic);
        AuxResPress = MaxBP * BVV;
        MainResVolume = Vv * MinCP * 0.55;
        ScndPipePress = (Vv > 0.0) ? MainResVolume / Vv : (coupler_allows_main_hose(*this) ? 5.1 : 0.0);
        PipePress = LoPP;
        BrakePress = MaxBP * 0.5;
        LocalBrakePosA = 0.0;
        BrakeCtrlPosNo = static_cast<int>(Handle->PositionOf(handle_notch::neutral));
        if (LocalBrake == localbrake_manual || ManualBrake)
        {
            ManualBrakePos = 20;
        }
        if (SpringBrake.MBF > 0.0)
        {
            SpringBrake.Activate = true;
        }
    }
    BrakeCtrlPosR = BrakeCtrlPosNo;
    if (LocBrakeHandle == brakehandle_knorr)
    {
        LocalBrakePosA = 0.5;
    }
    Pipe->SetPressure(PipePress);
    Pipe->ApplyFlow();
    Pipe2->SetPressure(ScndPipePress);
    Pipe2->ApplyFlow();
    MeanPipePress = PipePress;
    Handle->Init(PipePress);

    UpdateResistanceCoefficients();

    // the load setting for the load carried
    if (LoadFlag > 0)
    {
        if (LoadAmount < 0.45f * MaxLoad)
        {
            LoadCompensationIncrease();
            LoadCompensationIncrease();
            LoadCompensationDecrease();
            if (LoadAmount < 0.35f * MaxLoad)
            {
                LoadCompensationDecrease();
            }
        }
        else
        {
            LoadCompensationIncrease();
            if (LoadAmount >= 0.55f * MaxLoad)
            {
                LoadCompensationIncrease();
            }
        }
    }

    // the delay mode: P where it may be chosen
    BrakeDelayFlag = brake_delay::passenger;
    if (goods && !rapid)
    {
        BrakeDelayFlag = brake_delay::goods;
    }
    else if (rapid && !goods)
    {
        BrakeDelayFlag = brake_delay::rapid;
    }
    BrakeOpModeFlag = 2;

    // the AI driver's brake timing varies a little from vehicle to vehicle
    constexpr double default_delays[] = {4.0, 25.0, 25.0};
    for (std::size_t i = 1; i < BDelay.size(); ++i)
    {
        if (BDelay[i] == 0.0)
        {
            BDelay[i] = default_delays[i - 1];
        }
        BDelay[i] *= (2.5 + random_between(0.0, 0.2)) / 3.0;
    }

    Brake->Init(PipePress, HiPP, LoPP, BrakePress, BrakeDelayFlag);

    if (EIMCtrlType == 3)
    {
        // the universal controller brakes in the positions below its first
        // one that asks for power
        int const rows = std::min(MCPN, static_cast<int>(UCList.size()));
        for (int row = 0; row < rows; ++row)
        {
            if (UCList[static_cast<std::size_t>(row)].MaxValue > 0.0)
            {
                UCBrakePositions = (row < 2) ? 0 : row - 1;
                break;
            }
        }
    }

    auto& magnet = SecuritySystem.MagnetLocation;
    if (magnet == 0.0)
    {
        magnet = L / 2.0 - 0.5;
    }
    magnet = std::max(0.0, std::min(magnet, L));

    return consistent;
}

bool TVehicleParameters::CheckLoadedDefinition(bool Ready, std::string const& Folder)
{
    if (ValidateAfterLoad(Ready))
    {
        return true;
    }
    write_error_log_generic("Parameters mismatch: dynamic object " + Name + " from \"" + Folder + "/" + TypeName +
                            "\"");
    return false;
}

void TVehicleParameters::CutOutBrake()
{
    Brake->StatusBits |= brake_status::cut_out;
}

void TVehicleParameters::EmptyAndCutOutBrake()
{
    Brake->EmptyReservoirs();
    CutOutBrake();
}

void TVehicleParameters::ApplyBrakeAirOptions(std::string_view Piece)
{
    write_log("Wpis hamulca: " + std::string(Piece), log_type::generic);
    // the delay mode
    if (contains_char(Piece, 'G'))
    {
        SetBrakeDelay(brake_delay::goods);
    }
    if (contains_char(Piece, 'P'))
    {
        SetBrakeDelay(brake_delay::passenger);
    }
    if (contains_char(Piece, 'R'))
    {
        SetBrakeDelay(brake_delay::rapid);
    }
    if (contains_char(Piece, 'M'))
    {
        SetBrakeDelay(brake_delay::rapid);
        SetBrakeDelay(brake_delay::rapid | brake_delay::magnetic);
    }
    // the air
    if (contains(Piece, "<>"))
    {
        CutOutBrake();
    }
    if (contains_char(Piece, '0'))
    {
        EmptyAndCutOutBrake();
    }
    bool const drained = contains_char(Piece, 'Q');
    if (contains_char(Piece, 'E') || drained)
    {
        Brake->EmptyReservoirs();
        Pipe->SetPressure(0.0);
        Pipe2->SetPressure(0.0);
    }
    if (drained)
    {
        PipePress = 0.0;
        ScndPipePress = 0.0;
        MainResVolume = 0.0;
        PantVolume = 0.1;
        PantPress = 0.0;
    }
    // faults by chance: a valve cut out, or the load setting's levers wrong
    if (contains_char(Piece, '1') && random_between(0.0, 10.0) < 1.0)
    {
        EmptyAndCutOutBrake();
    }
    if (contains_char(Piece, 'X'))
    {
        if (random_between(0.0, 100.0) < 20.0)
        {
            EmptyAndCutOutBrake();
        }
        if (BCMlo * BCMHi > 0.01)
        {
            double const r = random_between(0.0, 100.0);
            if (r < 20.0)
            {
                BCMlo = BCMHi = (BCMlo + BCMHi) / 2.0;
            }
            else if (r < 70.0)
            {
                BCMlo /= 2.0;
                BCMHi *= 0.75;
            }
            else if (r < 80.0)
            {
                BCMHi = BCMlo;
            }
            else
            {
                BCMlo = BCMHi;
            }
        }
    }
    // the load setting: empty, medium or loaded
    if (contains_char(Piece, 'T'))
    {
        LoadCompensationDecrease();
        LoadCompensationDecrease();
    }
    if (contains_char(Piece, 'H'))
    {
        LoadCompensationIncrease();
        LoadCompensationIncrease();
        LoadCompensationDecrease();
    }
    if (contains_char(Piece, 'F'))
    {
        LoadCompensationIncrease();
        LoadCompensationIncrease();
    }
}
