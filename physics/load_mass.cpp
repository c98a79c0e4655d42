// The load a vehicle carries, its total mass, loading and unloading at a
// stop, and the status text of its damage.
#include <algorithm>
#include <cmath>

#include "core/utilities.h"
#include "physics/load_weights.h"
#include "physics/vehicle_parameters.h"

std::array<std::string_view, 21> const EimParameterLabels = {
    "dfic: ", "dfmax:", "p:    ", "scfu: ", "cim:  ", "icif: ", "Uzmax:", "Uzh:  ", "DU:   ", "I0:   ", "fcfu: ",
    "F0:   ", "a1:   ", "Pmax: ", "Fh:   ", "Ph:   ", "Vh0:  ", "Vh1:  ", "Imax: ", "abed: ", "eped: ",
};

std::array<std::string_view, 21> const EimStateLabels = {
    "Fkrt:", "Fmax:", "ks:  ", "df:  ", "fp:  ", "Us:  ", "pole:", "Ic:  ", "If:  ", "M:   ", "Fr:  ",
    "Ipoj:", "Pm:  ", "Pe:  ", "eta: ", "fkr: ", "Uzsm:", "Pmax:", "Fzad:", "Imax:", "Fful:",
};

namespace
{

// A load type without a weight of its own counts a tonne per unit.
constexpr double default_unit_mass = 1000.0;

} // namespace

// Returns true when the request was taken. A refused load leaves type, amount and mass as they
// were. Names are compared exactly, letter case included.
bool TVehicleParameters::SetLoad(std::string const& Name, float Amount)
{
    if (Name == "pantstate")
    {
        // not a load: a request to raise the pantographs of this vehicle, which
        // only a vehicle with current collectors has. Bit 4 swaps the order
        // for good, bits 1 and 2 raise the first and the second pantograph.
        if (!HasCurrentCollectors())
        {
            return false;
        }
        int const bits = command_int(Amount);
        if ((bits & 4) != 0)
        {
            // Set before the order is worked out below, so the same call already uses it: bits 5
            // (4 + 1) work valve 1, where bits 1 alone would have worked valve 0.
            PantstateSwap = -1;
        }
        int const first = PantstateSwap == 1 ? 0 : 1;
        if ((bits & 1) != 0)
        {
            OperatePantographValve(first, 1, 0);
        }
        if ((bits & 2) != 0)
        {
            OperatePantographValve(1 - first, 1, 0);
        }
        return true;
    }
    if (Name.empty())
    {
        // The flag is only ever raised here, and clearing a vehicle that had no load type does not
        // raise it.
        LoadTypeChanged = LoadTypeChanged || !LoadType.empty();
        LoadType.clear();
        LoadMinOffset = 0.f;
        LoadAmount = 0.f;
        return true;
    }
    // the type cannot change while something is loaded
    if (LoadAmount > 0.f && Name != LoadType)
    {
        return false;
    }
    auto const accepted = std::find_if(LoadAccepted.begin(), LoadAccepted.end(),
                                       [&](TLoadAcceptance const& load) { return load.Name == Name; });
    if (accepted == LoadAccepted.end())
    {
        return false;
    }
    // Compared before LoadType is overwritten, so a new amount of the same load does not ask for a
    // model reload.
    if (Name != LoadType)
    {
        LoadTypeChanged = true;
    }
    LoadType = accepted->Name;
    LoadMinOffset = accepted->Offset;
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires. With
    // MaxLoad 20 a request for 25 gives 20; going above MaxLoad is possible only through
    // ExchangeLoad.
    LoadAmount = std::clamp(Amount, 0.f, std::max(MaxLoad, 0.f));
    ComputeTotalMass();
    return true;
}

// Sums M, Mred and the load in kilograms, stores the result and returns it. At 1500 kg per unit,
// 20 units add 30000 kg. A LoadQ of "tonns" skips the weight table and counts 1000 kg per unit.
double TVehicleParameters::ComputeTotalMass()
{
    TotalMass = M + Mred;
    if (LoadAmount == 0.f)
    {
        return TotalMass;
    }
    double unit = default_unit_mass;
    if (to_lower_copy(LoadQ) != "tonns")
    {
        if (auto const weight = load_weights.find(LoadType); weight != load_weights.end())
        {
            unit = weight->second;
        }
    }
    TotalMass += unit * LoadAmount;
    return TotalMass;
}

// Moves one step of load and returns true once the exchange is over. The sign of Rate gives the
// direction, CommandTimer the time not yet used and CommandIn.Value1 the amount still to move.
// LoadChangeState becomes 1 while loading, 2 while unloading and 4 when done.
bool TVehicleParameters::ExchangeLoad(double Rate, std::string const& Name)
{
    if (Rate == 0.0)
    {
        LoadChangeState = 4;
        return true;
    }
    // Another load's name moves nothing; the answer only tells whether an exchange had already
    // ended.
    if (Name.empty() || Name != LoadType)
    {
        return LoadChangeState > 3;
    }

    // A Rate of -2 with 0.5 on the timer gives 1 unit.
    double amount = std::abs(Rate * CommandTimer);
    if (LoadAmount > MaxLoad)
    {
        // an overloaded vehicle takes and gives its load slower
        amount *= 0.5;
    }
    if (Rate < 0.0)
    {
        LoadChangeState = 2;
        if (amount <= 0.0)
        {
            return false;
        }
        // The time is used up by this step; left standing, it would be counted again in the next
        // one.
        CommandTimer = 0.0;
        LoadAmount = static_cast<float>(LoadAmount - amount);
        CommandIn.Value1 -= amount;
        if (LoadAmount <= 0.f || CommandIn.Value1 <= 0.0)
        {
            LoadChangeState = 4;
            // The last step can take more than is left: 0.3 minus 1 gives -0.7, which becomes 0
            // and so reaches the clearing of the load type below.
            LoadAmount = std::clamp(LoadAmount, 0.f, std::max(MaxLoad, 0.f));
            if (LoadAmount == 0.f)
            {
                SetLoad("", 0.f);
            }
        }
    }
    else
    {
        LoadChangeState = 1;
        if (amount <= 0.0)
        {
            return false;
        }
        CommandTimer = 0.0;
        LoadAmount = static_cast<float>(LoadAmount + amount);
        CommandIn.Value1 -= amount;
        // With OverLoadFactor 0.2 and MaxLoad 50 loading stops at 60.
        auto const limit = static_cast<float>((OverLoadFactor + 1.0) * MaxLoad);
        if (LoadAmount >= limit || CommandIn.Value1 <= 0.0)
        {
            LoadChangeState = 4;
            LoadAmount = std::min(LoadAmount, limit);
        }
    }
    // Also needed after SetLoad has emptied the vehicle, as its path for an empty name does not
    // touch TotalMass.
    ComputeTotalMass();
    return LoadChangeState > 3;
}

std::string TVehicleParameters::DescribeDamage(int Qualifier) const
{
    if (Qualifier != 0)
    {
        return "Invalid qualifier";
    }
    if (DamageFlags == 255)
    {
        return "WRECKED";
    }
    // Some flags are worded differently for a vehicle without power, where they describe the load
    // instead of the machinery.
    bool const powered = PWR > 0.1;
    // the last condition that holds names the damage
    std::string text = "OK";
    if (DamageFlags & damage_thinwheel)
    {
        text = powered ? "Thin wheel" : "Load shifted";
    }
    if ((DamageFlags & damage_wheelwear) || WheelFlat > 5.0)
    {
        text = "Wheel wear";
    }
    if (DamageFlags & damage_bearing)
    {
        text = "Bearing damaged";
    }
    if (DamageFlags & damage_coupler)
    {
        text = "Coupler broken";
    }
    if (DamageFlags & damage_ventilator)
    {
        text = powered ? "Ventilator damaged" : "Load damaged";
    }
    if (DamageFlags & damage_engine)
    {
        text = powered ? "Engine damaged" : "LOAD DESTROYED";
    }
    if (DamageFlags & damage_axle)
    {
        text = "Axle broken";
    }
    if (DamageFlags & damage_derailed)
    {
        text = "DERAILED";
    }
    return text;
}
