#pragma once

// The appearance file's model section: models, attachments and the loads they show.

#include <map>
#include <string>
#include <vector>

class TModel3d;
class TSubModel;

// The coupler adapter that replaces the built-in one: its model and two placement values.
struct coupler_adapter_data
{
    std::string model;
    float position{0.f};
    float shift{0.f};
};

struct appearance_model_fields
{
    // "loads:": the model file shown for each kind of load, by the load's name
    std::map<std::string, std::string> loads;
    coupler_adapter_data coupleradapter;
    std::vector<TModel3d*> attachments; // drawn with the vehicle; shared from the model cache
    TSubModel* brakemode{nullptr};      // turned by the brake-mode setting
    TSubModel* loadmode{nullptr};       // turned by the load-mode setting
};
