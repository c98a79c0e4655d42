#pragma once

// The appearance file's model section: models, attachments and the loads they show.

#include <map>
#include <string>

struct appearance_model_fields
{
    // "loads:": the model file shown for each kind of load, by the load's name
    std::map<std::string, std::string> loads;
};
