#pragma once

// A two-state switch: the sub-models "<name>_on" and "<name>_off" of one model, one of them shown by a boolean state,
// with a sound for each change. The driver's cab shows its indicator lamps with it; a vehicle its control cables,
// gangways, end signals, driver figures and shutters.
//
// The state is what Turn set, or, with a state source, the flag the source points at; without power it is off.
// A cab lamp may also drive one output bit of the cab feedback hardware, which then follows the state shown.
// Main thread only.

#include <string>

#include <glm/vec3.hpp>

#include "audio/sound_source.h"

class cParser;
class TDynamicObject;
class TModel3d;
class TSubModel;

// Writes the model line of a sub-model the vehicle's models lack.
void log_missing_submodel(std::string const& Name, TDynamicObject const* Vehicle);

class TCabSwitch
{
public:
    TSubModel* SubModelOn{nullptr};  // visible while the state is on
    TSubModel* SubModelOff{nullptr}; // visible while the state is off
    bool State{false};
    bool const* StateSource{nullptr}; // when set, the state follows this flag instead of Turn
    int FeedbackMask{0};              // the feedback output bit that follows the state; 0 none
    sound_source SoundOn{sound_placement::internal, 7.5f};  // played when the state turns on
    sound_source SoundOff{sound_placement::internal, 7.5f}; // played when the state turns off

    // Every member back to its default; a feedback number 0 to 31 selects the output bit, which is then cleared.
    void Init(int FeedbackNumber = -1);
    // Reads the lamp's entry after its key, plain ("name") or a block ("{ Name soundinc: ... sounddec: ... }"), and
    // finds its sub-models in the vehicle's cab model, then its interior model, then its main model. A lamp whose
    // sub-models are missing is logged and works without them.
    void Load(cParser& Parser, TDynamicObject* Vehicle);
    // One attribute of a block entry; false at its end.
    bool LoadAttribute(cParser& Parser);
    // Looks up Name + "_on" and Name + "_off" in the model, takes the initial state and shows it; true when either
    // sub-model exists. A missing model finds nothing.
    bool FindSubModels(std::string const& Name, TModel3d const* Model, bool Initial);
    void AssignState(bool const* Source) { StateSource = Source; }
    // A change of the state is stored, sounded and shown; the same state again does nothing.
    void Turn(bool On);
    // Shows the state (the source's flag when there is one), off without power; a change it makes is sounded.
    void Update(bool Power);
    // Both sounds' gain, clamped to 0..2.
    void SetGain(float Gain);
    // The model-space position of the "_on" sub-model, else of the "_off" one; the origin without either.
    glm::vec3 Position() const;
};
