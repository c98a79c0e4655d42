/*
 * Finds a switch's sub-models by name suffix and shows those its two state flags select; Apply
 * does nothing until FindSubModels has found some.
 */
#include "vehicle/submodel_switch.h"

#include "model/model3d.h"

void TSubModelSwitch::FindSubModels(TModel3d const* Model, std::string const& Name)
{
    if (Model == nullptr)
    {
        // Pointers into a former model are dropped, so Apply touches none of its sub-models.
        On = Off = XOn = nullptr;
        return;
    }
    On = Model->FindSubModel(Name + "_on");
    Off = Model->FindSubModel(Name + "_off");
    XOn = Model->FindSubModel(Name + "_xon");
}

void TSubModelSwitch::Apply() const
{
    if (On != nullptr)
    {
        On->visible = StateOn ? 1 : 0;
    }
    if (XOn != nullptr)
    {
        XOn->visible = StateXOn ? 1 : 0;
    }
    if (Off != nullptr)
    {
        Off->visible = (!StateOn && !StateXOn) ? 1 : 0;
    }
}

int TSubModelSwitch::VariantCount() const
{
    if (XOn != nullptr)
    {
        return 2;
    }
    return On != nullptr ? 1 : 0;
}
