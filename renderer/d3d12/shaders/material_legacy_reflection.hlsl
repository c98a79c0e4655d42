// The pixel shaders of the "legacy_reflection" material template.
#define REFLECTION 1
#include "material_surface.hlsli"
