// The per-frame gathering of the moving scene: each visible vehicle and each animated model in range has its model
// trees walked, every visible mesh sub-model becoming a draw item and every lit spot light a light record, and the
// motion cache keeping each placement's transform of this and of the last gathering.

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "core/globals.h"
#include "model/anim_model.h"
#include "model/model3d.h"
#include "renderer/d3d12/renderer.h"
#include "vehicle/cab_hooks.h"
#include "vehicle/dynamic_object.h"

namespace
{

// Pi / 180 in single precision.
constexpr float degrees_to_radians = 0.017453292f;

// The vehicle's side, up and front vectors become the x, y and z columns, so a model point (0, 0,
// 2) lands at Position + 2 × VectorFront. Position is kept in double precision to stay exact far
// from the origin.
glm::dmat4 vehicle_placement(TDynamicObject const& Vehicle)
{
    glm::dmat4 orientation(1.0);
    orientation[0] = glm::dvec4(Vehicle.VectorSide, 0.0);
    orientation[1] = glm::dvec4(Vehicle.VectorUp, 0.0);
    orientation[2] = glm::dvec4(Vehicle.VectorFront, 0.0);
    return glm::translate(glm::dmat4(1.0), Vehicle.Position) * orientation;
}

} // namespace

// Each rotation is multiplied on the right, so a point is turned about z first, then x, then y,
// and moved last; swapping lines changes the result for objects with more than one angle. With
// Angles (0, 90, 0) the point (1, 0, 0) ends at Position + (0, 0, -1).
glm::dmat4 NvRenderer::ModelPlacement(glm::dvec3 const& Position, glm::vec3 const& Angles)
{
    // degrees in single precision; the angle read as x turns about x, y about y, z about z
    auto const angle = [](float Degrees) { return static_cast<double>(Degrees * degrees_to_radians); };
    glm::dmat4 placement = glm::translate(glm::dmat4(1.0), Position);
    placement = glm::rotate(placement, angle(Angles.y), glm::dvec3(0.0, 1.0, 0.0));
    placement = glm::rotate(placement, angle(Angles.x), glm::dvec3(1.0, 0.0, 0.0));
    placement = glm::rotate(placement, angle(Angles.z), glm::dvec3(0.0, 0.0, 1.0));
    return placement;
}

// Walks the siblings in a loop and the children by recursion, passing down the accumulated
// transform and appending to Target. The caller must have opened an OwnerScope, as motion entries
// are keyed by the cache's current owner and the sub-model. A negative OwnerDistance2 means that
// no distance is known here and range tests are left to the draw.
void NvRenderer::GatherModel(GatheredModel& Target, TSubModel* First, skin_set const* Skins, double OwnerDistance2,
                             glm::dmat4 const& Parent)
{
    auto& cache = GetMotionCache();
    auto const light_level = Global.daylight_level;
    for (TSubModel* sub = First; sub != nullptr; sub = sub->next)
    {
        // The near limit is included and the far one is not: with squared limits of 100 and 10000,
        // a squared distance of 100 passes and 10000 fails. A sub-model rejected here takes its
        // children with it.
        if (sub->visible == 0 || (OwnerDistance2 >= 0.0 && (OwnerDistance2 >= static_cast<double>(sub->maxDistanceSq) ||
                                                            OwnerDistance2 < static_cast<double>(sub->minDistanceSq))))
        {
            continue;
        }
        glm::dmat4 world = Parent;
        // With neither flag bit set, the sub-model's own matrix and animation are ignored and its
        // children are placed directly in the parent's frame.
        if ((sub->flags & 0xC000u) != 0)
        {
            // A local copy, which the animation then alters, so the matrix the sub-model points to
            // is not the one being written.
            glm::mat4 local = sub->transform != nullptr ? *sub->transform : glm::mat4(1.f);
            if (sub->animation != submodel_animation::none)
            {
                sub->AnimationTransform(local, sub->animation);
            }
            world = Parent * glm::dmat4(local);
        }
        // Lights come on when daylight falls strictly below the sub-model's threshold: at a
        // threshold of 0.5, daylight of 0.25 lights it and 0.5 does not. The result decides both
        // the emission of meshes and whether a spot light exists.
        bool const lit = sub->lightLevel > 0.f && light_level < static_cast<double>(sub->selfIllumination);
        if (sub->type < submodel_type::transform)
        {
            // An instanced sub-model yields no item here, but its children are still walked below.
            if (!IsInstanced(cache.CurrentOwner(), sub))
            {
                DrawItem item;
                auto& entry = cache.Get(cache.CurrentOwner(), sub);
                // Must come before the new transform is stored, otherwise both would be equal and
                // the motion lost. The previous one dates from the last gathering of this
                // sub-model, which need not be the last frame.
                entry.previous = entry.current;
                entry.current = glm::dmat4x3(world);
                item.transform = entry.current;
                item.previous_transform = entry.previous;
                item.material = sub->material;
                // A negative material picks a replaceable skin, counted from 1: -1 is
                // SkinMaterials[0], -2 is SkinMaterials[1]. With four skins, -5 is out of range
                // and gives the null handle, as does any negative number without a skin set.
                if (item.material < 0)
                {
                    auto const skin = static_cast<std::size_t>(-item.material);
                    item.material = Skins != nullptr && skin <= Skins->SkinMaterials.size()
                                        ? Skins->SkinMaterials[skin - 1]
                                        : null_material_handle;
                }
                item.geometry = sub->geometry;
                // A sub-model is translucent when it shares a bit with the skin byte inside 0x2F.
                // Without skins the byte is 0x30, of which the mask leaves 0x20, so only that bit
                // of the flags counts.
                auto const skin_byte = Skins != nullptr ? static_cast<std::uint32_t>(Skins->SkinFlags) & 0xFFu : 0x30u;
                item.translucent = (sub->flags & skin_byte & 0x2Fu) != 0;
                item.opacity = sub->opacity;
                item.emission = lit ? sub->lightLevel : 0.f;
                if (OwnerDistance2 < 0.0)
                {
                    // ranges are tested by the draw; no motion is kept for such an owner
                    item.max_distance2 = static_cast<double>(sub->maxDistanceSq);
                    item.min_distance2 = static_cast<double>(sub->minDistanceSq);
                    item.previous_transform = item.transform;
                }
                item.diffuse = glm::vec3(sub->diffuse);
                // Both flags can become true for the same target, since one model may mix opaque
                // and translucent parts.
                Target.has_translucent = Target.has_translucent || item.translucent;
                Target.has_opaque = Target.has_opaque || !item.translucent;
                Target.items.push_back(item);
            }
            GatherModel(Target, sub->child, Skins, OwnerDistance2, world);
        }
        else if (sub->type == submodel_type::free_spotlight)
        {
            // a dark light hides what hangs below it
            if (!lit)
            {
                continue;
            }
            static VeConfig const defaults;
            // The default configuration stands in until the renderer has one, so the factor and
            // threshold below can be read either way.
            auto const& config = GetConfig() != nullptr ? *GetConfig() : defaults;
            LightRecord light;
            light.colour = glm::vec3(sub->diffuse) * config.freespot_factor;
            light.position = glm::dvec3(world[3]);
            // The light shines along the sub-model's negative z axis. Dividing by the length
            // removes any scale in the matrix; a collapsed axis of length 0 falls back to (0, 0,
            // -1) instead of dividing by zero.
            glm::dvec4 const axis = -world[2];
            double const length = std::sqrt(glm::dot(axis, axis));
            light.direction = length > 0.0 ? glm::vec3(glm::dvec3(axis) / length) : glm::vec3(0.f, 0.f, -1.f);
            float const luminance = 0.2126f * light.colour.r + 0.7152f * light.colour.g + 0.0722f * light.colour.b;
            // The distance at which inverse-square falloff brings the luminance down to the
            // threshold: 4 against 0.01 gives the root of 400, which is 20. The colour already
            // includes freespot_factor, so raising that factor also extends the range.
            light.range = std::sqrt(luminance / config.luminance_threshold);
            light.inner_cone_cos = sub->cosHotspot;
            light.outer_cone_cos = sub->cosFalloff;
            Target.lights.push_back(light);
            GatherModel(Target, sub->child, Skins, OwnerDistance2, world);
        }
        else
        {
            // Sub-models of the remaining types draw nothing themselves and only pass their
            // transform on.
            GatherModel(Target, sub->child, Skins, OwnerDistance2, world);
        }
    }
}

void NvRenderer::GatherDynamic(DynamicRecord& Record, std::uint64_t)
{
    auto& vehicle = *Record.vehicle;
    // Set for the whole walk, so that code run for a sub-model can tell whose model it belongs to,
    // and cleared at the end.
    TSubModel::currentInstance = &vehicle;
    // Comes before the placement is taken, so whatever it changes in the vehicle is already
    // included.
    vehicle.PrepareForRender(0.0);
    glm::dmat4 const placement = vehicle_placement(vehicle);
    auto const driven = vehicle_cab_hooks::installed().driven_vehicle;
    // The cab is gathered only for the vehicle being driven, and into a list of its own, apart
    // from the exterior.
    bool const cab = driven != nullptr && driven() == &vehicle && vehicle.CabModel != nullptr;

    auto& cache = GetMotionCache();
    // Makes the vehicle the owner of the motion entries that GatherModel looks up; it stays so
    // until this method returns.
    MotionCache::OwnerScope const scope(cache, &vehicle);
    Record.exterior.Clear();
    Record.cab.Clear();
    auto const gather = [&](GatheredModel& Into, TModel3d* Model, glm::dmat4 const& Placement)
    {
        if (Model != nullptr)
        {
            // All parts of the vehicle share its skins and the one distance in the record, so they
            // are range-tested alike.
            GatherModel(Into, Model->root, &vehicle.Skins, Record.distance2, Placement);
        }
    };
    gather(Record.exterior, vehicle.InteriorModel, placement);
    // the load sinks as it goes
    gather(Record.exterior, vehicle.LoadModel,
           placement * glm::translate(glm::dmat4(1.0), glm::dvec3(0.0, -vehicle.LoadLevelOffset, 0.0)));
    gather(Record.exterior, vehicle.MainModel, placement);
    for (auto* attachment : vehicle.attachments)
    {
        gather(Record.exterior, attachment, placement);
    }
    if (cab)
    {
        gather(Record.cab, vehicle.CabModel, placement);
    }
    // Done after the trees are walked, so the gathering still sees the state as it was changed.
    if (vehicle.VisualChanged)
    {
        vehicle.ResetVisualState();
    }
    TSubModel::currentInstance = nullptr;
}

void NvRenderer::GatherAnimObj(AnimObjRecord& Record, glm::dvec3 const& Camera, std::uint64_t Frame)
{
    Record.gathered = true;
    auto& model = *Record.model;
    model.Animate(static_cast<int>(Frame));
    model.Prepare();
    auto& cache = GetMotionCache();
    MotionCache::OwnerScope const scope(cache, &model);
    TSubModel::currentInstance = &model;
    Record.gathered_model.Clear();
    // Stays at -1 for an object that is not dynamic, which tells GatherModel to hand the range
    // limits to the draw items and give them no motion.
    double distance2 = -1.0;
    if (Record.dynamic)
    {
        glm::dvec3 const offset = Camera - model.area.center;
        // Left squared, as the limits it is compared with are: an offset of (3, 0, 4) gives 25.
        distance2 = glm::dot(offset, offset);
    }
    // An object without a model ends with the cleared, empty result, yet still counts as gathered.
    if (model.model != nullptr)
    {
        GatherModel(Record.gathered_model, model.model->root, &model.skinSet, distance2,
                    ModelPlacement(model.area.center, model.angles));
    }
    // the model's text and animations hold only during its gathering
    TSubModel::currentInstance = nullptr;
    TSubModel::currentText = nullptr;
}
