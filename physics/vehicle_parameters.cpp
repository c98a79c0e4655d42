/*
 * Sets a vehicle's starting state, supplies a default brake position table, and allocates the
 * objects from one shared pool, falling back to the global heap by size.
 */
#include "physics/vehicle_parameters.h"

#include <cmath>
#include <utility>

#include "core/log.h"
#include "core/object_pool.h"

std::map<int, TBrakePosition> default_brake_positions()
{
    std::map<int, TBrakePosition> table;
    // Gives notches -2 to 10 a row each; only -2 differs, with -1 in Value1 and Value2.
    for (int notch = -2; notch <= 10; ++notch)
    {
        table[notch] = TBrakePosition{0.0, 0.0, 0.0, 1};
    }
    table[-2].Value1 = -1.0;
    table[-2].Value2 = -1.0;
    return table;
}

TVehicleParameters::TVehicleParameters(double VelInitial, std::string TypeNameInit, std::string NameInit, int Cab)
{
    TypeName = std::move(TypeNameInit);
    Name = std::move(NameInit);

    write_log("------------------------------------------------------", log_type::generic);
    // Reads the members because the parameters have already been moved from.
    write_log("init default physic values for " + Name + ", [" + TypeName + "]", log_type::generic);

    // Velocity is signed m/s while Speed is unsigned km/h: -72 gives -20 and 72.
    Velocity = VelInitial / 3.6;
    Speed = std::abs(VelInitial);
    TrackData.Width = Tw;
    TrackData.Category = Category;
    CabOccupied = Cab;
}

TVehicleParameters::TVehicleParameters(TVehicleParameters const& Source) = default;

TVehicleParameters::~TVehicleParameters() = default;

namespace
{

// Never destroyed: physics objects of static tables go after it.
object_pool& physics_pool()
{
    static auto* const pool = new object_pool(sizeof(TVehicleParameters), alignof(TVehicleParameters));
    return *pool;
}

} // namespace

void* TVehicleParameters::operator new(std::size_t Size)
{
    // Pool slots fit exactly this class, so a derived type of another size goes to the heap.
    return Size == sizeof(TVehicleParameters) ? physics_pool().allocate() : ::operator new(Size);
}

void TVehicleParameters::operator delete(void* Pointer, std::size_t Size) noexcept
{
    // Must mirror the test in operator new, or a heap block would be released into the pool.
    if (Size == sizeof(TVehicleParameters))
    {
        physics_pool().release(Pointer);
    }
    else
    {
        // unsized: not every compiler declares the sized global form by default
        ::operator delete(Pointer);
    }
}
