#pragma once

// What a vehicle is and where it stands: its names and files, its placement and body vectors, the objects it owns
// and those it only refers to, the switched sub-models through which it shows couplers, hoses, lamps and signals,
// the lamps it has, its sections, its view and driver flags, the pending load exchange and its soundproofing.

#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "physics/vehicle_parameters.h"
#include "vehicle/axle_tracker.h"
#include "vehicle/cab_switch.h"
#include "vehicle/driver_hooks.h"
#include "vehicle/submodel_switch.h"

class TAIDriver;
class TModel3d;
class TSubModel;
class TTrack;

// A cab or a compartment of the vehicle, lit and filled with load on its own.
struct SectionLight
{
    TSubModel* compartment{nullptr}; // the section's sub-model
    TSubModel* load{nullptr};        // its load part; none until the load sections are built
    int load_count{0};
    float level{0.f}; // light level, 0..1
};

// The soundproofing factors a vehicle starts with: one row per sound placement (internal, engine, external,
// placement 4, custom), one column per listener location (-1 outside the vehicle, 0 to 4).
inline constexpr float soundproofing_a = 0.8062258f; // sqrt(0.65)
inline constexpr float soundproofing_b = 0.4472136f; // sqrt(0.2)
inline constexpr std::array<std::array<float, 6>, 5> default_soundproofing{{
    {1.f, soundproofing_b, 1.f, soundproofing_a, soundproofing_b, soundproofing_b},
    {soundproofing_b, 1.f, soundproofing_b, soundproofing_a, soundproofing_a, soundproofing_a},
    {soundproofing_b, soundproofing_b, soundproofing_b, soundproofing_a, soundproofing_a, 1.f},
    {0.1f, 0.1f, 0.1f, soundproofing_b, soundproofing_b, 1.f},
    {1.f, 1.f, 1.f, 1.f, 1.f, 1.f},
}};

struct vehicle_object_fields
{
    // --- identity and files ---
    std::string Name;        // the vehicle's scenery name
    std::string AssetFolder; // "dynamic/" + the type's folder + "/": the prefix of every file of the vehicle
    std::string TypeName;
    std::string SkinName;
    std::string ModelFileName;
    std::string Destination{"none"};

    // --- placement and motion ---
    glm::dvec3 Position{0.0}; // the vehicle's centre: the midpoint of the two axles
    std::array<glm::dvec3, 2> EndPosition{glm::dvec3{0.0}, glm::dvec3{0.0}};
    glm::dvec3 VectorUp{0.0, 1.0, 0.0};
    glm::dvec3 VectorFront{0.0, 0.0, 1.0};
    glm::dvec3 VectorSide{1.0, 0.0, 0.0};
    glm::dvec3 Rotation{0.0}; // radians; the third is the heading, the first two stay 0
    // the centre's displacement of the last update per step time, times the frame's wall-clock duration
    glm::dvec3 FrameMovement{0.0};
    int DirectionFlag{1}; // 1 when the vehicle stands forward in its train, 0 reversed
    // axle 0 towards end 0 of the vehicle, axle 1 towards end 1
    std::array<TAxleTracker, 2> Axle;
    int AxleCount{0};               // 2 once the vehicle is placed
    float AxleDistance{0.f};        // m between the two tracked axles
    TTrack* CurrentTrack{nullptr};  // the track whose occupants hold the vehicle
    TTrack* PreviousTrack{nullptr}; // the track the vehicle was placed on

    // --- owned and referenced objects ---
    std::unique_ptr<TVehicleParameters> Physics; // made by the loading
    // the pending load exchange, which every reduced movement step looks at, next to the physics pointer it reads
    float LoadExchangeUnload{0.f}; // still to move
    float LoadExchangeLoad{0.f};
    int LoadExchangeSide{0};     // door sides asked for
    float LoadExchangeTime{0.f}; // s
    std::unique_ptr<TAIDriver, driver_deleter> OwnDriver; // the vehicle's own driver
    TAIDriver* ControllingDriver{nullptr};                // the driver of the train the vehicle belongs to; not owned
    // shared from the model cache, never freed here
    TModel3d* MainModel{nullptr};
    TModel3d* LoadModel{nullptr};
    TModel3d* CabModel{nullptr}; // the occupied cab's, set by the cab definition reader
    TModel3d* InteriorModel{nullptr};
    std::ofstream EdBrakeLog; // the ED-brake blending log, written by the vehicle update

    // --- switched sub-models ---
    std::array<TSubModelSwitch, 2> Coupler;
    std::array<TSubModelSwitch, 2> BrakeHose;
    std::array<TSubModelSwitch, 2> BrakeHoseR;
    std::array<TSubModelSwitch, 2> MainHose;
    std::array<TSubModelSwitch, 2> MainHoseR;
    std::array<TCabSwitch, 2> ControlCable;
    std::array<TCabSwitch, 2> Gangway;
    std::array<TCabSwitch, 8> EndSignal;      // by end_signal_switch_names
    std::array<TSubModelSwitch, 14> HeadLamp; // by head_lamp_switch_names
    TCabSwitch ExternalOnly;
    std::array<TCabSwitch, 2> DriverFigure; // in InteriorModel
    std::array<TCabSwitch, 2> Shutters;
    // the hose variant shown at the brake hose of end 0, the main hose of end 0, the brake hose and the main hose of
    // end 1
    std::array<std::uint8_t, 4> HoseVariant{};

    // --- lamps ---
    std::array<std::int32_t, 2> LightMask{}; // per end, the light bits of the lamps the vehicle has there
    bool HeadlightsDimmed{false};
    bool HighBeams{false};

    // --- other sub-models ---
    std::array<TSubModel*, 2> Bogie{};
    std::array<glm::dvec3, 2> BogieRotation{glm::dvec3{0.0}, glm::dvec3{0.0}}; // degrees
    std::array<TSubModel*, 2> BufferLeft{};
    std::array<TSubModel*, 2> BufferRight{};
    std::array<TSubModel*, 3> CabSections{}; // "cab0" to "cab2" of InteriorModel
    std::array<TSubModel*, 4> PendulumParts{};
    float pendulumamplitude{0.f};

    // --- sections ---
    std::vector<SectionLight> Sections; // the cab sections first, then the compartments
    bool SectionLightsOn{false};        // the compartment lights are on
    // one entry per load-part child of a section; points into Sections, which does not change once they are built
    std::vector<SectionLight*> LoadSlots;

    // --- view and drawing ---
    bool Visible{false};         // the renderer's size test passed this frame
    bool VisualChanged{false};   // the last preparation turned a switch
    bool InteriorView{false};    // the user looks from this vehicle's cab
    glm::dvec3 ModelOffset{0.0}; // added to the position of every model of the vehicle

    // --- driver and control ---
    bool AIControlled{true};
    int PantographUnit{0}; // the current collector's bit among its train's: 1, 2, 4, ... in consist order; 0 none
    int HornSelector{1};

    // --- soundproofing: rows by sound placement 1 to 5, columns by listener location -1 to 4 ---
    std::array<std::array<float, 6>, 5> soundproofing{default_soundproofing};
};
