// The pixel shaders of the "legacy_specgloss" material template.
#define SPECGLOSS_TEXTURE 1
#include "material_surface.hlsli"
