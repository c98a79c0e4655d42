#pragma once

// Installs what the OpenGL renderers bring: the "modern" and "legacy" renderers in the renderer registry, and the matrix stacks
// in the model code's hooks. A second call does nothing.

namespace renderer_opengl
{

void install();

} // namespace renderer_opengl
