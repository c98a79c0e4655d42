// The material vertex shaders of the environment's cube faces.
#define CUBEMAP 1
#include "material_vertex.hlsl"
