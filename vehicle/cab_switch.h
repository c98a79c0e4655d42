#pragma once

// A two-state switch: the sub-models "<name>_on" and "<name>_off" of one model, one of them shown by a boolean state,
// with a sound for each change. The driver's cab shows its indicator lamps with it; a vehicle its control cables,
// gangways, end signals, driver figures and shutters.
//
// What is here is what the vehicles use: finding the sub-models, turning the switch and showing its state. The cab,
// built above the vehicles, adds to it what its lamps need besides (reading a lamp of the cab definition, a state
// that follows a flag, the feedback output bit).

#include <string>

#include "audio/sound_source.h"

class TModel3d;
class TSubModel;

class TCabSwitch
{
public:
    TSubModel* SubModelOn{nullptr};  // visible while the state is on
    TSubModel* SubModelOff{nullptr}; // visible while the state is off
    bool State{false};
    sound_source SoundOn{sound_placement::internal, 7.5f};  // played when the state turns on
    sound_source SoundOff{sound_placement::internal, 7.5f}; // played when the state turns off

    // Looks up Name + "_on" and Name + "_off" in the model, takes the initial state and shows it; true when either
    // sub-model exists. A missing model finds nothing.
    bool FindSubModels(std::string const& Name, TModel3d const* Model, bool Initial);
    // A change of the state is stored, sounded and shown; the same state again does nothing.
    void Turn(bool On);
    // Shows the state, off without power; a change it makes is sounded.
    void Update(bool Power);
};
