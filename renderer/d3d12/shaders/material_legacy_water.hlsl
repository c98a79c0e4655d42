// The pixel shaders of the "legacy_water" material template.
#define NORMAL_TEXTURE 1
#define WATER 1
#include "material_surface.hlsli"
