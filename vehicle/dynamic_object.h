#pragma once

// TDynamicObject, one rail or road vehicle of the scenario: the object the scenery places, the vehicle table steps,
// the renderers draw, the cab drives and the AI driver commands. It owns its physics object, its own driver when it
// has one, its sounds and animations, and the switched sub-models through which it shows couplers, hoses, lamps and
// signals; it refers to shared models, to the track it stands on and to its coupled neighbours.
//
// Its fields come in groups, one plain struct of its own per group in a header of its own; the class derives from
// all of them (no virtual anything), so every field is reached by its plain name (vehicle.AxleDistance). Two groups
// must not name the same field. The operations of each group are declared below under the group's heading and
// defined in a source file of the group's own.
//
// Main thread only.

#include <string>

#include <glm/vec3.hpp>

#include "vehicle/animation_fields.h"
#include "vehicle/appearance_data_fields.h"
#include "vehicle/appearance_model_fields.h"
#include "vehicle/cab_shake_fields.h"
#include "vehicle/loading_fields.h"
#include "vehicle/passenger_fields.h"
#include "vehicle/skin_fields.h"
#include "vehicle/sound_fields.h"
#include "vehicle/train_fields.h"
#include "vehicle/vehicle_object_fields.h"
#include "vehicle/vehicle_table_fields.h"
#include "vehicle/vehicle_update_fields.h"
#include "vehicle/visual_state_fields.h"

class TModel3d;
class TSubModel;
class TTrack;

class TDynamicObject : public vehicle_object_fields,
                       public loading_fields,
                       public visual_state_fields,
                       public sound_fields,
                       public cab_shake_fields,
                       public train_fields,
                       public vehicle_table_fields,
                       public vehicle_update_fields,
                       public appearance_model_fields,
                       public appearance_data_fields,
                       public animation_fields,
                       public skin_fields,
                       public passenger_fields
{
public:
    // --- the object (dynamic_object.cpp) ---

    // Every field at its default; nothing loaded, on no track.
    TDynamicObject();
    // Deletes the own driver (never the controlling one), then the physics object, then the rest in reverse order
    // of construction; the shared models stay in the cache.
    ~TDynamicObject();
    TDynamicObject(TDynamicObject const&) = delete;
    TDynamicObject& operator=(TDynamicObject const&) = delete;

    // A copy of FrameMovement, for the renderers.
    glm::dvec3 FrameMovementVector() const;
    // Half the diagonal of the physics object's box, 0.5 * sqrt(L² + H² + W²), in single precision: the renderers'
    // culling radius. 0 without a physics object.
    double BoundingRadius() const;
    // Offsets every model of the vehicle (the cab view moves them).
    void SetViewOffset(glm::dvec3 const& Offset);
    // The sub-model of the name in the model, null when there is no model or no such sub-model.
    static TSubModel* FindSubModelByName(TModel3d const* Model, std::string Name);
    // The model that shows the load of that name ("none" when empty): the one "loads" names, else
    // type + "_" + name, else name, each in the vehicle's folder, marked animated. Null when none loads; a name
    // that would reach outside the vehicle's folder is not tried.
    TModel3d* FindLoadModel(std::string const& LoadName);
    // Asks for a load exchange through the door sides; nothing when Sides is 0.
    void QueueLoadExchange(int Unload, int Load, int Sides);
    // The route the vehicle's own driver has chosen through the crossing; 0 without a driver.
    int SpeedTableEventState(TTrack const& Crossing) const;
    // Whether, among the lamps of the mask, the vehicle's end lights exactly what it has lit there.
    bool EndHasLightBits(int End, int Mask) const;

    // --- loading ---

    // --- visual state before drawing ---

    // --- sounds ---

    // --- cab shake and vehicle services ---

    // --- moving and placing the vehicle, trains (train_movement.cpp) ---

    // Moves both axles by the signed distance (the leading one first), then the body between them. A move that
    // takes an axle off the network clears Enabled.
    void Move(double Distance);
    // Puts the vehicle on the track with its reference point at the offset along it, standing against the track
    // when reversed, and makes the track its own.
    void PlaceOnTrack(TTrack* Track, double Offset, bool Reversed);

    // --- vehicle table step ---

    // --- vehicle update ---

    // --- appearance file: models ---

    // --- appearance file: sounds, locations and internal data ---

    // --- sub-model animations ---

    // --- skins and destination signs ---

    // --- passenger exchange and announcements ---

private:
    // The body between the two axles: position, vectors, matrix, offsets, end positions and the light of the
    // surroundings.
    void UpdateBody();
};
