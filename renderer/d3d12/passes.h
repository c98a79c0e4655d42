#pragma once

// The passes and parts of the advanced renderer that the renderer object makes in its initialisation, as shells:
// each is made, initialised and kept in its place; its own work arrives with the issue that builds it (the
// lighting, the sky, shadows, environment, ambient occlusion, upscaling, exposure,
// bloom).

#include <cstdint>
#include <memory>

#include <glm/vec3.hpp>

#include "renderer/d3d12/gbuffer.h"
#include "renderer/d3d12/resource_registry.h"
#include "renderer/d3d12/rhi/rhi.h"

class NvRenderer;

#define KQ29_PASS_SHELL(Name)                                                                                          \
    struct Name                                                                                                        \
    {                                                                                                                  \
        explicit Name(NvRenderer* Renderer) : renderer(Renderer) {}                                                    \
        bool Init() { return true; }                                                                                   \
        NvRenderer* renderer;                                                                                          \
    }

KQ29_PASS_SHELL(InstanceBank);

#undef KQ29_PASS_SHELL
