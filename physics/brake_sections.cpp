// The brake sections of a vehicle definition: "Brake:", "SpringBrake:",
// "Blending:", "DCEMUED:", the integrated brake keys of the "UCList:" line, and
// the rows of the brake position table and of the compressor list.
#include <algorithm>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/log.h"
#include "core/random.h"
#include "core/utilities.h"
#include "physics/fiz_reader.h"
#include "physics/vehicle_parameters.h"
#include "core/pooled_allocator.h"

namespace
{

// The valve names by their TBrakeValve value; 0 has none.
constexpr std::string_view brake_valve_names[] = {
    "",    "W",    "W_Lu_VI", "W_Lu_L", "W_Lu_XR", "K",    "Kg",       "Kp",    "Kss",   "Kkg",
    "Kkp", "Kks",  "Hikg1",   "Hikss",  "Hikp1",   "KE",   "SW",       "EStED", "NESt3", "ESt3",
    "LSt", "ESt4", "ESt3AL2", "EP1",    "EP2",     "M483", "CV1_L_TR", "CV1",   "CV1_R",
};
// A valve's position in the table is its enum value, which TranslateBrakeValve relies on when it
// casts the index. The assertion compares only the count, so it catches a forgotten name but not
// two names in the wrong order.
static_assert(std::size(brake_valve_names) == brakevalve_other, "a name for every valve but the unknown one");

// The valve family of each kind; the kinds not listed have none.
int brake_subsystem(TBrakeValve Valve)
{
    // A valve newly added to TBrakeValve gets family 0 until it is listed here, as
    // brakevalve_other does.
    switch (Valve)
    {
    case brakevalve_W:
    case brakevalve_W_Lu_VI:
    case brakevalve_W_Lu_L:
    case brakevalve_W_Lu_XR:
        return 1;
    case brakevalve_ESt3:
    case brakevalve_ESt4:
    case brakevalve_ESt3AL2:
    case brakevalve_EP1:
    case brakevalve_EP2:
        return 5;
    case brakevalve_KE:
        return 6;
    case brakevalve_EStED:
    case brakevalve_LSt:
        return 7;
    case brakevalve_CV1_L_TR:
    case brakevalve_CV1:
        return 9;
    default:
        return 0;
    }
}

// Brake block materials; the friction material is the code's low seven bits,
// 128 marks the magnetic rail brake.
constexpr fiz_word block_materials[] = {
    {"P10-Bgu", 1}, {"P10-Bg", 2},  {"Disk1", 9},    {"Disk2", 10}, {"FR513", 11},
    {"Cosid", 12},  {"P10yBg", 15}, {"P10yBgu", 16}, {"FR510", 17}, {"Disk1+Mg", 137},
};

constexpr fiz_word compressor_power_sources[] = {
    {"Main", compressorpower_main},         {"Converter", compressorpower_converter},
    {"Engine", compressorpower_engine},     {"Coupler1", compressorpower_coupler1},
    {"Coupler2", compressorpower_coupler2},
};

constexpr fiz_word brake_position_modes[] = {{"Pneumatic", 1}, {"ElectroPneumatic", 2}};

} // namespace

// Turns the valve's name into its kind by exact, case-sensitive match. The search starts at entry
// 1, since entry 0 stands for no valve. "W_Lu_L", for example, is found at index 3 and gives the
// enum value 3.
void TVehicleParameters::TranslateBrakeValve(std::string_view Name)
{
    auto const known = std::find(std::begin(brake_valve_names) + 1, std::end(brake_valve_names), Name);
    if (known != std::end(brake_valve_names))
    {
        BrakeValve = static_cast<TBrakeValve>(known - std::begin(brake_valve_names));
    }
    else
    {
        // An unlisted name that contains "ESt", such as "ESt3x", is handled as a plain ESt3 and so
        // gets family 5 from brake_subsystem. Other unlisted names become the unknown valve.
        BrakeValve = contains(Name, "ESt") ? brakevalve_ESt3 : brakevalve_other;
    }
}

// Reads the "Brake:" line from top to bottom, with later steps depending on earlier ones: the
// family on the valve, the cylinder data on MaxBP and BCN, the pipe pressures on HiPP, and the
// rear cab's pressures on the front's. Keep the order when adding keys.
void TVehicleParameters::ReadBrakeSection(std::string const& Line)
{
    extract_string_value(BrakeValveName, "BrakeValve", Line, "");
    TranslateBrakeValve(BrakeValveName);
    BrakeSubsystem = brake_subsystem(BrakeValve);

    extract_int_value(NBpA, "NBpA", Line, "");
    extract_double_value(MBF, "MBF", Line, "");
    extract_int_value(Size, "Size", Line, "");
    // given in kN; only a value read now is converted, so that a later line
    // without the key leaves the force as it was
    if (extract_double_value(TBF, "TBF", Line, ""))
    {
        TBF *= 1000.0;
    }
    extract_double_value(MaxBP, "MaxBP", Line, "");

    // The cylinder keys count only with a positive MaxBP and at least one cylinder in BCN. Without
    // MaxBP they are not looked up at all, and BrakeCylMult is set to 0.
    if (MaxBP > 0.0)
    {
        extract_int_value(BCN, "BCN", Line, "");
        if (BCN > 0)
        {
            extract_double_value(MaxLBP, "MaxLBP", Line, "");
            // MaxBP has to be known by now, because it stands in for a MaxLBP that is missing or
            // practically zero.
            if (MaxLBP < 0.01)
            {
                MaxLBP = MaxBP;
            }
            extract_double_value(TareMaxBP, "TareMaxBP", Line, "");
            extract_double_value(MedMaxBP, "MedMaxBP", Line, "");
            extract_double_value(MaxASBP, "MaxASBP", Line, "");
            // Values under 0.01 become exactly 0, so 0.005 counts as no pressure given.
            if (MaxASBP < 0.01)
            {
                MaxASBP = 0.0;
            }
            extract_double_value(BCR, "BCR", Line, "");
            extract_double_value(BCD, "BCD", Line, "");
            extract_double_value(BCS, "BCS", Line, "");
            extract_double_value(BSA, "BSA", Line, "");
            extract_double_value(BRE, "BRE", Line, "1");
            extract_double_value(BCM, "BCM", Line, "");
            extract_double_value(BCMlo, "BCMlo", Line, "");
            extract_double_value(BCMHi, "BCMHi", Line, "");

            // BCR is used as a radius, BCD as the piston's travel and BCN as the number of
            // cylinders. With BCR 0.2, BCD 0.2 and BCN 4 the area is about 0.126, BrakeCylMult
            // about 12.6 and BrakeCylVolume about 0.1.
            double const piston_area = std::numbers::pi * BCR * BCR;
            BrakeCylMult = 100.0 * piston_area;
            // 1 is the empty setting, from which LoadCompensationIncrease can step up. 0 means the
            // vehicle has no load setting: both load compensation methods refuse to act on it.
            LoadFlag = (BCMlo > 0.0 || TareMaxBP > 0.0) ? 1 : 0;
            BrakeCylVolume = piston_area * BCD * BCN;

            extract_double_value(BVV, "BVV", Line, "");
            BM = extract_word_value(block_materials, "BM", Line, 0);
            extract_double_value(RM, "RM", Line, "1");
            extract_double_value(RV, "RV", Line, "55");
        }
    }
    else
    {
        BrakeCylMult = 0.0;
    }

    // Vehicles of one type differ a little in their running pressure unless
    // the definition gives it. The two draws stay in this order, so that
    // every machine of a networked run comes to the same pressure.
    double const first = random_between(0.0, 10.0);
    double const second = random_between(0.0, 10.0);
    // The result lies between 4.99 and 5.01; draws of 2 and 8 give 5.006. Both draws are made
    // before the line is searched for HiPP, so a definition that gives the pressure uses up as
    // many random numbers as one that doesn't.
    ValveRefPressure = 5.0 + (second - first) * 0.001;
    extract_double_value(ValveRefPressure, "HiPP", Line, "");
    HiPP = ValveRefPressure;
    // The cap keeps the preset low pressure from exceeding the high one. HiPP 5 gives LoPP 3.5 and
    // a DeltaPipePress of 1.5, while HiPP 3 gives LoPP 3 and a difference of 0. A LoPP key on the
    // line replaces this preset.
    LoPP = std::min(3.5, HiPP);
    extract_double_value(LoPP, "LoPP", Line, "");
    DeltaPipePress = HiPP - LoPP;

    extract_double_value(Vv, "Vv", Line, "");
    extract_double_value(MinCP, "MinCP", Line, "");
    extract_double_value(MaxCP, "MaxCP", Line, "");
    extract_double_value(MinCP_B, "MinCP_B", Line, "");
    extract_double_value(MaxCP_B, "MaxCP_B", Line, "");
    extract_bool_value(CompressorTankValve, "CompressorTankValve", Line, "");
    extract_double_value(CompressorSpeed, "CompressorSpeed", Line, "");
    extract_double_value(MinEVP, "MinEVP", Line, "");
    extract_double_value(MaxEVP, "MaxEVP", Line, "");
    extract_double_value(EVArea, "EVArea", Line, "");
    // Each UBB value is a bit mask of what one universal button does. SetUniversalBrakeButton
    // joins the masks of the held buttons and passes them to the handles and the valve; bit 2 also
    // sets CutOffBypass. The buttons work the releaser only if all three masks contain the release
    // bit.
    extract_int_value(UBB1, "UBB1", Line, "");
    extract_int_value(UBB2, "UBB2", Line, "");
    extract_int_value(UBB3, "UBB3", Line, "");
    extract_double_value(LPOn, "LPOn", Line, "-1");
    extract_double_value(LPOff, "LPOff", Line, "-1");
    extract_double_value(HandlePipeUnlockPos, "HandlePipeUnlockPos", Line, "-3");
    extract_bool_value(EmergencyCutsOffHandle, "EmergencyCutsOffHandle", Line, "");
    CompressorPower = extract_word_value(compressor_power_sources, "CompressorPower", Line, compressorpower_default);
    // given in percent
    if (extract_double_value(AirLeakRate, "AirLeakRate", Line, "0.01"))
    {
        AirLeakRate *= 0.01;
    }
    // EngineType must already be set when this line is read, as it picks the preset. With the lock
    // on, SetBrakeReleaser won't switch the releaser on after a pressure switch trip until the
    // main controller is at neutral.
    bool const diesel = (EngineType == enginekind_diesel || EngineType == enginekind_diesel_electric);
    extract_bool_value(ReleaserPowerPosLock, "ReleaserPowerPosLock", Line, diesel ? "yes" : "no");

    // A pressure given for the rear cab makes the compressor follow the cab in
    // use; the front cab then works with MinCP and MaxCP, also when only one
    // of the two rear pressures is given, and the rear cab takes MinCP or
    // MaxCP for the one it lacks.
    bool const rear_cut_in = (MinCP_B > 0.0);
    // Both flags are taken before the fallbacks overwrite the rear pressures; tested later, a
    // copied MinCP would pass for a rear cab value. With MinCP 6.5, MaxCP 8 and only MinCP_B 7
    // given, the rear cab works from 7 to 8 and the front from 6.5 to 8.
    bool const rear_cut_out = (MaxCP_B > 0.0);
    if (!rear_cut_in)
    {
        MinCP_B = MinCP;
    }
    if (!rear_cut_out)
    {
        MaxCP_B = MaxCP;
    }
    if (rear_cut_in || rear_cut_out)
    {
        CompressorPerCab = true;
        MinCP_A = MinCP;
        MaxCP_A = MaxCP;
    }
}

void TVehicleParameters::ReadSpringBrakeSection(std::string const& Line)
{
    double volume = 0.0;
    extract_double_value(volume, "Volume", Line, "1");
    // The cylinder is created once and then kept, since copies of the vehicle share it by pointer.
    // Reading the section again changes the capacity of that same reservoir.
    if (!SpringBrake.Cylinder)
    {
        SpringBrake.Cylinder = make_pooled<TReservoir>();
    }
    SpringBrake.Cylinder->SetCapacity(volume);

    extract_double_value(SpringBrake.MBF, "MBF", Line, "");
    extract_double_value(SpringBrake.MaxSP, "MaxSP", Line, "");
    extract_double_value(SpringBrake.ResetP, "ResetP", Line, "");
    extract_double_value(SpringBrake.MinFP, "MinFP", Line, "0.1");
    extract_double_value(SpringBrake.PressOff, "PressOff", Line, "-1");
    extract_double_value(SpringBrake.PressOn, "PressOn", Line, "-2");
    extract_double_value(SpringBrake.ValveOnArea, "ValveOnArea", Line, "");
    extract_double_value(SpringBrake.ValveOffArea, "ValveOffArea", Line, "");
    extract_double_value(SpringBrake.ValvePNBArea, "ValvePNBArea", Line, "");
    SpringBrake.PNBValve = (SpringBrake.ValvePNBArea > 0.0);
    // This is the coupling mask SetSpringBrake uses to pass its command to the coupled vehicles.
    // The preset 127 sets the low seven bits.
    extract_int_value(SpringBrake.MTC, "MTC", Line, "127");
    SpringBrake.Activate = false;
    SpringBrake.ShutOff = false;
    // The vehicle starts with the brake latched, so ResetSpringBrake can release it by hand while
    // the pressure is below MinFP. With the preset 0.1, a cylinder at 0.05 can be released and one
    // at 0.1 can't.
    SpringBrake.Latched = true;
}

void TVehicleParameters::ReadBlendingSection(std::string const& Line)
{
    // Vmax has to be read before this section, because it is the preset for both MED_Vmax and
    // MED_Vref. It is turned into text since presets are passed as strings.
    auto const top_speed = to_string_double(Vmax);
    extract_double_value(MED_Vmax, "MED_Vmax", Line, top_speed);
    extract_double_value(MED_Vmin, "MED_Vmin", Line, "0");
    extract_double_value(MED_Vref, "MED_Vref", Line, top_speed);
    extract_double_value(MED_amax, "MED_amax", Line, "9.81");
    extract_bool_value(MED_EPVC, "MED_EPVC", Line, "");
    extract_bool_value(MED_Ncor, "MED_Ncor", Line, "");
    extract_double_value(MED_MinBrakeReqED, "MED_MinBrakeReqED", Line, "");
    extract_double_value(MED_FrEDFactor, "MED_FrEDFactor", Line, "");
    extract_double_value(MED_FirstDelayED, "MED_FirstDelayED", Line, "");
    extract_double_value(MED_ScndDelayED, "MED_ScndDelayED", Line, "");
}

void TVehicleParameters::ReadDCEMUEDSection(std::string const& Line)
{
    extract_int_value(CouplerCheck, "CouplerCheck", Line, "0");
    extract_double_value(EP_max_Vel, "EP_max_Vel", Line, "0");
    extract_double_value(EP_min_Im, "EP_min_Im", Line, "0");
    extract_double_value(EP_delay, "EP_delay", Line, "0");
}

void TVehicleParameters::ReadIntegratedBrakeKeys(std::string const& Line)
{
    // The "Size" key here fills UCListSize; on the "Brake:" line the same key fills Size.
    extract_int_value(UCListSize, "Size", Line, "");
    extract_bool_value(IntegratedBrake, "IntegratedBrake", Line, "");
    extract_bool_value(IntegratedLocBrake, "IntegratedLocBrake", Line, "");
    extract_bool_value(IntegratedBrakePN, "IntegratedBrakePN", Line, "");
}

bool TVehicleParameters::ReadBrakePosTableRow(fiz_reader& Reader, std::string const& Line)
{
    auto const tokens = fiz_row_tokens(Line, 5, "BPT", Reader.TableRowCounter + 1);
    if (!tokens)
    {
        return false;
    }
    ++Reader.TableRowCounter;
    // Rows are stored by notch number, so they may come in any order and include negative notches;
    // a repeated notch replaces the earlier row. The sign of the first value matters:
    // SetTrainBrakePosition takes a negative one as releasing and a positive one as braking.
    BrakePosTable[fiz_number<int>((*tokens)[0])] = TBrakePosition{
        fiz_number<double>((*tokens)[1]),
        fiz_number<double>((*tokens)[2]),
        fiz_number<double>((*tokens)[3]),
        word_or(brake_position_modes, (*tokens)[4]),
    };
    return true;
}

bool TVehicleParameters::ReadCompressorListRow(fiz_reader& Reader, std::string const& Line)
{
    // The line is split first, so a malformed one is turned down before a row is requested for it.
    auto const tokens = fiz_row_tokens(Line, 4, "CompressorList", Reader.TableRowCounter + 1);
    if (!tokens)
    {
        return false;
    }
    // the rows fill the entries after the first
    int const row = fiz_next_row(Reader, compressor_list_entries - 1, "CompressorList");
    // A negative row means there is no entry to fill, and leaving here keeps the writes below
    // inside the arrays.
    if (row < 0)
    {
        return false;
    }
    // Row 0 goes to entry 1. Entry 0 is never filled from the table, which is why the row limit
    // above is one less than the number of entries.
    auto const entry = static_cast<std::size_t>(row + 1);
    CompressorListAllow[entry] = fiz_number<int>((*tokens)[0]);
    CompressorListSpeed[entry] = fiz_number<int>((*tokens)[1]);
    CompressorListMinFactor[entry] = fiz_number<int>((*tokens)[2]);
    CompressorListMaxFactor[entry] = fiz_number<int>((*tokens)[3]);
    return true;
}
