// The pixel shaders of the "legacy_normalmap_specgloss" material template.
#define NORMAL_TEXTURE 1
#define SPECGLOSS_TEXTURE 1
#include "material_surface.hlsli"
