/*
 * Handles a vehicle's storage and teardown and answers questions about its size, models, load
 * exchange and end lights. Vehicles live in a pool of equal slots, and the destructor releases
 * what they own in a fixed order. Model files pass through acquire_vehicle_model, which turns away
 * names that leave the data tree before the cache is asked. Without a physics object the radius is
 * zero and no end lights match.
 */
#include "vehicle/dynamic_object.h"

#include <cmath>
#include <utility>
#include <vector>

#include "core/log.h"
#include "core/object_pool.h"
#include "core/utilities.h"
#include "model/model3d.h"
#include "model/model_cache.h"
#include "model/particles.h"
#include "vehicle/vehicle_models.h"

namespace
{

// Never destroyed: vehicles of static tables go after it.
object_pool& vehicle_pool()
{
    // Built at the first allocation, so the order in which static objects are initialized does not
    // matter.
    static auto* const pool = new object_pool(sizeof(TDynamicObject), alignof(TDynamicObject));
    return *pool;
}

} // namespace

void* TDynamicObject::operator new(std::size_t Size)
{
    // The slots fit exactly this class; a derived class of another size takes its memory from the
    // global heap.
    return Size == sizeof(TDynamicObject) ? vehicle_pool().allocate() : ::operator new(Size);
}

void TDynamicObject::operator delete(void* Pointer, std::size_t Size) noexcept
{
    // Must make the same choice as operator new, so that memory returns to where it came from.
    if (Size == sizeof(TDynamicObject))
    {
        vehicle_pool().release(Pointer);
    }
    else
    {
        // unsized: not every compiler declares the sized global form by default
        ::operator delete(Pointer);
    }
}

TDynamicObject::TDynamicObject() = default;

TDynamicObject::~TDynamicObject()
{
    // its smoke stays where it is and fades out
    simulation::Particles.detach(this);
    // the owned objects go first, in this order; the members follow in reverse order of construction
    OwnDriver.reset();
    Physics.reset();
    // Swapping with an empty vector also gives up the storage, which clear() would keep.
    std::vector<TSubModel*>().swap(AnimationSlots);
    if (EdBrakeLog.is_open())
    {
        EdBrakeLog.close();
    }
}

glm::dvec3 TDynamicObject::FrameMovementVector() const
{
    return FrameMovement;
}

double TDynamicObject::BoundingRadius() const
{
    if (Physics == nullptr)
    {
        return 0.0;
    }
    auto const length = static_cast<float>(Physics->L);
    auto const height = static_cast<float>(Physics->H);
    auto const width = static_cast<float>(Physics->W);
    // Half the space diagonal, which reaches from the middle of the box to its corners: 12 by 4 by
    // 3 gives 13 / 2 = 6.5.
    return 0.5f * std::sqrt(length * length + height * height + width * width);
}

void TDynamicObject::SetViewOffset(glm::dvec3 const& Offset)
{
    ModelOffset = Offset;
}

TSubModel* TDynamicObject::FindSubModelByName(TModel3d const* Model, std::string Name)
{
    return Model != nullptr ? Model->FindSubModel(Name) : nullptr;
}

TModel3d* acquire_vehicle_model(std::string const& Folder, std::string const& File, bool ReportMissing)
{
    if (File.empty())
    {
        return nullptr;
    }
    if (!inside_data_tree(File))
    {
        if (ReportMissing)
        {
            write_error_log("Bad model: \"" + File + "\" of \"" + Folder + "\" leaves the data tree", log_type::model);
        }
        return nullptr;
    }
    return TModelCache::Acquire(Folder + File, true, ReportMissing);
}

namespace
{

// The model of the file in the vehicle's folder, with its root marked animated; null when it does not load or the
// name leaves the folder.
TModel3d* acquire_load_model(std::string const& Folder, std::string const& File, bool ReportMissing)
{
    auto* model = acquire_vehicle_model(Folder, File, ReportMissing);
    if (model != nullptr && model->root != nullptr)
    {
        model->root->flags |= submodel_flag::animated;
    }
    return model;
}

} // namespace

TModel3d* TDynamicObject::FindLoadModel(std::string const& LoadName)
{
    // An empty load name is looked up as "none", so a vehicle can have a model for having no load.
    std::string const name = LoadName.empty() ? std::string("none") : LoadName;
    // A listed file that does not load falls through to the names built below. For "coal" on type
    // "T1" these are "T1_coal" and then "coal", and they are only guesses, so their absence is not
    // reported.
    if (auto const listed = loads.find(name); listed != loads.end())
    {
        if (auto* model = acquire_load_model(AssetFolder, listed->second, true))
        {
            return model;
        }
    }
    if (Physics != nullptr)
    {
        if (auto* model = acquire_load_model(AssetFolder, Physics->TypeName + "_" + name, false))
        {
            return model;
        }
    }
    return acquire_load_model(AssetFolder, name, false);
}

void TDynamicObject::QueueLoadExchange(int Unload, int Load, int Sides)
{
    if (Sides == 0)
    {
        return;
    }
    // The sides and the timer are replaced while the amounts add up: loads of 10 and then 5 leave
    // 15 to load, at the sides of the second call.
    LoadExchangeSide = Sides;
    LoadExchangeTime = 0.f;
    LoadExchangeUnload += Unload;
    LoadExchangeLoad += Load;
}

int TDynamicObject::SpeedTableEventState(TTrack const& Crossing) const
{
    return OwnDriver != nullptr ? driver::speed_table_event_state(*OwnDriver, Crossing) : 0;
}

bool TDynamicObject::EndHasLightBits(int End, int Mask) const
{
    if (Physics == nullptr || End < 0 || End > 1)
    {
        return false;
    }
    // Requested bits that the end's own mask lacks are ignored, but the rest must equal its lights
    // exactly. Mask 5 on an end with light mask 4 needs lights of 4; lights of 6 do not match.
    return (Mask & LightMask[End]) == Physics->EndLights[End];
}
