#include "vehicle/cab_switch.h"

#include "model/model3d.h"

bool TCabSwitch::FindSubModels(std::string const& Name, TModel3d const* Model, bool Initial)
{
    SubModelOn = nullptr;
    SubModelOff = nullptr;
    if (Model != nullptr)
    {
        SubModelOn = Model->FindSubModel(Name + "_on");
        SubModelOff = Model->FindSubModel(Name + "_off");
    }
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
    State = On;
    (On ? SoundOn : SoundOff).play();
    Update(true);
}

void TCabSwitch::Update(bool Power)
{
    bool const on = Power && State;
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
}
