// The pixel shaders of the "legacy_normalmap" material template.
#define NORMAL_TEXTURE 1
#include "material_surface.hlsli"
