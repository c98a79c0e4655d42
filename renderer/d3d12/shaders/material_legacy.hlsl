// The pixel shaders of the "legacy" material template.
#include "material_surface.hlsli"
