#pragma once

// The models of a vehicle's files, taken from the model cache.

#include <string>

class TModel3d;

// The vehicle model of the file in the folder; null when it does not load, when the name is empty or when it would
// leave the data tree (reported, as a missing file is, when ReportMissing is set).
TModel3d* acquire_vehicle_model(std::string const& Folder, std::string const& File, bool ReportMissing);
