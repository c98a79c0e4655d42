/*
 * Shows a two-state switch by making one of two sub-models visible, and keeps its sounds and
 * feedback bit in step. Load reads the entry, finds the sub-models and places the sounds; after
 * that Turn and Update change the state. Visibility and the feedback bit are written in Update
 * alone, so the other methods end in a call to it when they have something to show.
 */
#include "vehicle/cab_switch.h"

#include <limits>

#include "application/pokeys.h"
#include "core/log.h"
#include "core/parser.h"
#include "model/model3d.h"
#include "vehicle/dynamic_object.h"

void log_missing_submodel(std::string const& Name, TDynamicObject const* Vehicle)
{
    write_error_log("Bad model: failed to locate sub-model \"" + Name + "\" in 3d model(s) of \"" +
                        (Vehicle != nullptr ? Vehicle->Name : std::string()) + "\"",
                    log_type::model);
}

void TCabSwitch::Init(int FeedbackNumber)
{
    *this = TCabSwitch{};
    // The shift is done unsigned so that number 31 can reach the top bit. A number outside the
    // range, such as the default -1, leaves the mask at 0 and the hardware untouched.
    if (FeedbackNumber >= 0 && FeedbackNumber <= 31)
    {
        FeedbackMask = static_cast<int>(1u << FeedbackNumber);
    }
    Update(true);
}

void TCabSwitch::Load(cParser& Parser, TDynamicObject* Vehicle)
{
    constexpr char const* breaks = "\n\r\t ;";
    std::string name = Parser.readString(true, breaks);
    if (name == "{")
    {
        name = Parser.readString(false, breaks);
        while (LoadAttribute(Parser))
        {
        }
    }
    SoundOn.owner(Vehicle);
    SoundOff.owner(Vehicle);
    bool found = false;
    if (Vehicle != nullptr)
    {
        for (TModel3d const* model : {Vehicle->CabModel, Vehicle->InteriorModel, Vehicle->MainModel})
        {
            // Each search first clears both pointers, so the loop has to stop at the first hit; a
            // later model without the sub-models would discard them.
            if (FindSubModels(name, model, false))
            {
                found = true;
                break;
            }
        }
    }
    if (!found)
    {
        log_missing_submodel(name, Vehicle);
    }
    auto const position = Position();
    for (auto* sound : {&SoundOn, &SoundOff})
    {
        // An offset of exactly zero counts as not given and is replaced by the lamp's position.
        if (sound->offset() == glm::vec3(0.f))
        {
            sound->offset(position);
        }
    }
}

bool TCabSwitch::LoadAttribute(cParser& Parser)
{
    std::string const key = Parser.readString(true, "\n\r\t ,;");
    // An empty key ends the block just as the brace does. An unknown key is passed over alone, so
    // its value is read as the next key.
    if (key.empty() || key == "}")
    {
        return false;
    }
    if (key == "soundinc:")
    {
        SoundOn.deserialize(Parser, 0, 0, 100);
    }
    else if (key == "sounddec:")
    {
        SoundOff.deserialize(Parser, 0, 0, 100);
    }
    return true;
}

bool TCabSwitch::FindSubModels(std::string const& Name, TModel3d const* Model, bool Initial)
{
    SubModelOn = nullptr;
    SubModelOff = nullptr;
    if (Model != nullptr)
    {
        SubModelOn = Model->FindSubModel(Name + "_on");
        SubModelOff = Model->FindSubModel(Name + "_off");
    }
    // Set directly instead of through Turn, so that taking the initial state plays no sound of its
    // own.
    State = Initial;
    Update(true);
    return SubModelOn != nullptr || SubModelOff != nullptr;
}

void TCabSwitch::Turn(bool On)
{
    if (On == State)
    {
        return;
    }
    // Stored before Update runs, which then finds no difference and does not play the sound a
    // second time.
    State = On;
    (On ? SoundOn : SoundOff).play();
    Update(true);
}

void TCabSwitch::Update(bool Power)
{
    bool const on = Power && (StateSource != nullptr ? *StateSource : State);
    // The result overwrites State. Without a state source, a switch that lost power therefore
    // stays off until Turn sets it again.
    if (on != State)
    {
        State = on;
        (on ? SoundOn : SoundOff).play();
    }
    if (SubModelOn != nullptr)
    {
        SubModelOn->visible = State ? 1 : 0;
    }
    if (SubModelOff != nullptr)
    {
        SubModelOff->visible = State ? 0 : 1;
    }
    if (FeedbackMask != 0)
    {
        if (State)
        {
            PoKeys::BitsSet(FeedbackMask);
        }
        else
        {
            PoKeys::BitsClear(FeedbackMask);
        }
    }
}

void TCabSwitch::SetGain(float Gain)
{
    SoundOn.gain(Gain);
    SoundOff.gain(Gain);
}

glm::vec3 TCabSwitch::Position() const
{
    TSubModel const* shown = SubModelOn != nullptr ? SubModelOn : SubModelOff;
    return shown != nullptr ? shown->ModelSpacePosition(std::numeric_limits<float>::max()) : glm::vec3(0.f);
}
