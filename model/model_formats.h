#pragma once

// What the readers of both model file formats share.

#include <glm/glm.hpp>

class TSubModel;

// A transform read from a model file that scales the geometry (a factor of its first three columns differing from 1
// by more than 0.01) is reported, and the node's normals are marked for rescaling (uniform scale) or renormalising.
// Gives the mean of the three factors.
float check_transform_scale(TSubModel& node, glm::mat4 const& matrix);
