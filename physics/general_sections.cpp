// The general sections of a vehicle definition: "Param.", "Load:",
// "Dimensions:", "Wheels:", the coupler sections and the head line of
// "WiperList:".
#include <cmath>
#include <locale>
#include <sstream>
#include <string_view>
#include <tuple>
#include <utility>

#include "core/coupling_flags.h"
#include "core/log.h"
#include "core/utilities.h"
#include "physics/fiz_reader.h"
#include "physics/vehicle_parameters.h"

namespace
{

// "airplane," is the word as definitions have always written it, comma and all.
constexpr fiz_word vehicle_categories[] = {
    {"train", vehicle_category_train}, {"road", vehicle_category_road},          {"unimog", vehicle_category_unimog},
    {"ship", vehicle_category_ship},   {"airplane,", vehicle_category_airplane},
};

// The keys are lower case to suit ReadParamSection, which lowers the word before the lookup. "181"
// and "182" share one bit.
constexpr fiz_word train_kinds[] = {
    {"ezt", trainkind_ezt},   {"et41", trainkind_et41},
    {"et42", trainkind_et42}, {"pseudodiesel", trainkind_pseudodiesel},
    {"et22", trainkind_et22}, {"sn61", trainkind_sn61},
    {"ep05", trainkind_ep05}, {"et40", trainkind_et40},
    {"181", trainkind_181},   {"182", trainkind_181},
    {"dmu", trainkind_dmu},
};

constexpr fiz_word coupler_kinds[] = {
    {"Articulated", couplerkind_articulated},
    {"Bare", couplerkind_bare},
    {"Chain", couplerkind_chain},
    {"Screw", couplerkind_screw},
    {"Automatic", couplerkind_automatic},
};

// One piece of "LoadMinOffset": its leading number, as a stream reads it.
bool read_offset(std::string const& Piece, float& Offset)
{
    // Text after the number is ignored, so "0.5m" gives 0.5; an empty piece fails.
    std::istringstream stream(Piece);
    // Keeps the point as decimal sign whatever the global locale is.
    stream.imbue(std::locale::classic());
    stream >> Offset;
    return !stream.fail();
}

// The axle arrangement: a capital letter stands for that many powered axles
// (A 1, B 2, C 3 ...), a digit for that many carrying ones.
std::pair<int, int> count_axles(std::string_view Arrangement)
{
    // Other characters, lower-case letters and 0 included, add nothing: "1C1" has 3 powered and 2
    // carrying axles and returns {3, 5}, "Bo'Bo'" returns {4, 4}.
    int powered = 0;
    int carrying = 0;
    for (char const c : Arrangement)
    {
        if (c >= 'A' && c <= 'Z')
        {
            powered += c - 'A' + 1;
        }
        else if (c >= '1' && c <= '9')
        {
            carrying += c - '0';
        }
    }
    // The second value is the total number of axles, not the number of carrying ones.
    return {powered, powered + carrying};
}

// What a coupler section gives: the end's definition, not the state of its link.
void copy_coupler_definition(TCoupler const& Source, TCoupler& Target)
{
    Target.CType = Source.CType;
    Target.kC = Source.kC;
    Target.DmaxC = Source.DmaxC;
    Target.FmaxC = Source.FmaxC;
    Target.kB = Source.kB;
    Target.DmaxB = Source.DmaxB;
    Target.FmaxB = Source.FmaxB;
    Target.beta = Source.beta;
    Target.AutomaticFlag = Source.AutomaticFlag;
    Target.AllowedFlag = Source.AllowedFlag;
    Target.PowerCoupling = Source.PowerCoupling;
    Target.PowerFlag = Source.PowerFlag;
    Target.ControlType = Source.ControlType;
}

} // namespace

void TVehicleParameters::ReadParamSection(std::string const& Line)
{
    // Later sections build on these values: "Security:" passes Vmax on and a bare coupler is
    // computed from M, so this section has to be read before them.
    extract_double_value(M, "M", Line, "0");
    extract_double_value(Mred, "Mred", Line, "0");
    extract_double_value(Vmax, "Vmax", Line, "0");
    extract_double_value(PWR, "PWR", Line, "0");
    extract_int_value(SandCap, "SandCap", Line, "0");
    extract_double_value(HeatingP, "HeatingP", Line, "0");
    extract_double_value(LightP, "LightP", Line, "0");

    std::string word;
    extract_string_value(word, "Category", Line, "none");
    // "none" is not in the table, so that word ends here too, with the category reset and an error
    // logged.
    if (!find_word(vehicle_categories, word, Category))
    {
        Category = vehicle_category_none;
        write_error_log("Unknown vehicle category: \"" + word + "\".", log_type::generic);
    }

    extract_string_value(word, "Type", Line, "none");
    TrainType = word_or(train_kinds, to_lower_copy(word));
    // The other kinds leave these three fields as they are.
    if (TrainType == trainkind_ezt)
    {
        IminLo = 1;
        IminHi = 2;
        IminActive = 1;
    }
}

void TVehicleParameters::ReadLoadSection(std::string const& Line)
{
    std::string text;
    extract_string_value(text, "LoadAccepted", Line, "");
    auto names = split_string(text, ',');
    std::erase_if(names, [](std::string const& name) { return name.empty(); });
    // Without an accepted load the rest of the line is not read, so MaxLoad, LoadQ and the loading
    // speeds keep their values.
    if (names.empty())
    {
        return;
    }

    // Emptied first, so that the list of names cannot be taken for offsets should the key be
    // missing.
    text.clear();
    extract_string_value(text, "LoadMinOffset", Line, "");
    auto const offsets = split_string(text, ',');
    // Declared outside the loop because a name without a piece of its own takes over the previous
    // offset: three names with "0.2,0.1" get 0.2, 0.1 and 0.1. After a bad piece the 0 is carried
    // on in the same way.
    float offset = 0.f;
    for (std::size_t index = 0; index < names.size(); ++index)
    {
        if (index < offsets.size() && !read_offset(offsets[index], offset))
        {
            write_error_log("Bad vehicle: " + TypeName + ": \"LoadMinOffset\" piece \"" + offsets[index] +
                                "\" is not a number, 0 is used",
                            log_type::generic);
            offset = 0.f;
        }
        // Appends, so a further "Load:" line adds to the list instead of replacing it.
        LoadAccepted.push_back({to_lower_copy(names[index]), offset});
    }

    extract_float_value(MaxLoad, "MaxLoad", Line, "");
    extract_string_value(LoadQ, "LoadQ", Line, "");
    extract_double_value(OverLoadFactor, "OverLoadFactor", Line, "");
    extract_float_value(LoadSpeed, "LoadSpeed", Line, "");
    extract_float_value(UnLoadSpeed, "UnLoadSpeed", Line, "");
}

void TVehicleParameters::ReadDimensionsSection(std::string const& Line)
{
    extract_double_value(L, "L", Line, "");
    extract_double_value(H, "H", Line, "");
    extract_double_value(W, "W", Line, "");
    extract_double_value(Cx, "Cx", Line, "0.3");
    // a low vehicle's floor is its height; a high one gives its floor or has it at 0
    Floor = (H <= 2.0) ? static_cast<float>(H) : 0.f;
    // Has to follow the preset above, which it overrides. A height of 1.5 presets 1.5, a height of
    // 4.3 presets 0.
    extract_float_value(Floor, "Floor", Line, "");
}

void TVehicleParameters::ReadWheelsSection(std::string const& Line)
{
    extract_float_value(D, "D", Line, "");
    // Both smaller wheel values start from D, so a definition needs to give them just where they
    // differ.
    Dl = D;
    extract_float_value(Dl, "Dl", Line, "");
    Dt = D;
    extract_float_value(Dt, "Dt", Line, "");
    extract_float_value(Tw, "Tw", Line, "");
    extract_double_value(AIM, "AIM", Line, "");

    extract_string_value(Axle, "Axle", Line, "");
    // Has to run before the estimate below, which multiplies by NAxles.
    std::tie(NPoweredAxles, NAxles) = count_axles(Axle);

    std::string bearings;
    extract_string_value(bearings, "BearingType", Line, "");
    BearingType = (bearings == "Roll") ? 1 : 0;

    extract_double_value(Ad, "Ad", Line, "");
    extract_double_value(Bd, "Bd", Line, "");

    // Without a moment of inertia both values are estimated, and the Mred read from "Param." is
    // replaced. A diameter of 1 m and 4 axles give AIM 472 and Mred 1888, which is AIM divided by
    // the square of the wheel radius.
    if (AIM <= 0.0)
    {
        double const diameter = D;
        AIM = 118.0 * std::pow(diameter, 4) * NAxles;
        Mred = 472.0 * diameter * diameter * NAxles;
    }
}

void TVehicleParameters::ReadCouplerSection(std::string const& Line, int Index)
{
    // Index 0 and 1 both fill the front coupler, 2 fills the rear one.
    auto& coupler = Couplers[(Index == 2) ? 1 : 0];

    std::string kind;
    extract_string_value(kind, "CType", Line, "");
    coupler.CType = word_or(coupler_kinds, kind);
    extract_double_value(coupler.kC, "kC", Line, "");
    extract_double_value(coupler.DmaxC, "DmaxC", Line, "");
    extract_double_value(coupler.FmaxC, "FmaxC", Line, "");
    extract_double_value(coupler.kB, "kB", Line, "");
    extract_double_value(coupler.DmaxB, "DmaxB", Line, "");
    extract_double_value(coupler.FmaxB, "FmaxB", Line, "");
    extract_double_value(coupler.beta, "beta", Line, "");
    extract_int_value(coupler.AutomaticFlag, "AutomaticFlag", Line, "");
    // A value of -3 becomes 3 plus coupling_permanent; zero and positive values stay as read.
    if (extract_int_value(coupler.AllowedFlag, "AllowedFlag", Line, "") && coupler.AllowedFlag < 0)
    {
        // a negative value also makes the coupling permanent
        coupler.AllowedFlag = -coupler.AllowedFlag + static_cast<int>(coupling_permanent);
    }
    extract_int_value(coupler.PowerCoupling, "PowerCoupling", Line, "");
    extract_int_value(coupler.PowerFlag, "PowerFlag", Line, "");
    extract_string_value(coupler.ControlType, "ControlType", Line, "");

    switch (coupler.CType)
    {
    // Replaces the numbers just read, so Ftmax and M must be known by now. With Ftmax 200000 and M
    // 80000, kC is 4000000 + 4000000 = 8000000 and FmaxC is 400000 + 8000000 = 8400000.
    case couplerkind_bare:
        // from the tractive force and the mass read so far
        coupler.kC = Ftmax / 0.05 + M * 50.0;
        coupler.DmaxC = 0.05;
        coupler.FmaxC = 2.0 * Ftmax + M * 100.0;
        coupler.kB = M * 60.0 + Ftmax / 0.05;
        coupler.DmaxB = 0.05;
        coupler.FmaxB = 2.0 * Ftmax + M * 50.0;
        coupler.beta = 0.3;
        break;
    // Fixed numbers replace what the line gave for these seven fields; the flags and ControlType
    // stay as read.
    case couplerkind_articulated:
        coupler.kC = 4500000.0;
        coupler.DmaxC = 0.05;
        coupler.FmaxC = 850000.0;
        coupler.kB = 9200000.0;
        coupler.DmaxB = 0.05;
        coupler.FmaxB = 320000.0;
        coupler.beta = 0.55;
        break;
    // Stiffnesses and forces are scaled, while DmaxC, DmaxB and beta are taken as written.
    case couplerkind_chain:
    case couplerkind_screw:
    case couplerkind_automatic:
        // the definition gives these in thousands
        coupler.kC *= 1000.0;
        coupler.FmaxC *= 1000.0;
        coupler.kB *= 1000.0;
        coupler.FmaxB *= 1000.0;
        break;
    default:
        break;
    }

    // One section for both ends. The copy comes after the switch so that the rear end receives the
    // scaled or computed numbers, and a later "BuffCoupl2." line can still change the rear end
    // alone.
    if (Index == 0)
    {
        copy_coupler_definition(Couplers[0], Couplers[1]);
    }
}

void TVehicleParameters::ReadWiperListHead(std::string const& Line)
{
    extract_int_value(WiperListSize, "Size", Line, "");
    extract_double_value(Angle, "Angle", Line, "");
}
