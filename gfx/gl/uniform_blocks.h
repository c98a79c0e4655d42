#pragma once

// The CPU side of the three uniform blocks that the common shader text declares, in the std140 layout the shaders
// read: the renderer fills these records and uploads them whole into the uniform buffers of the same names.

#include <array>
#include <cstddef>
#include <cstdint>

#include <glm/glm.hpp>

namespace gl
{

// Array bounds of the blocks, written into the common text as well.
inline constexpr std::size_t max_lights = 8;
inline constexpr std::size_t max_cascades = 3;
inline constexpr std::size_t max_params = 3;

// Binding points of the blocks.
inline constexpr std::uint32_t scene_ubo_binding = 0;
inline constexpr std::uint32_t model_ubo_binding = 1;
inline constexpr std::uint32_t light_ubo_binding = 2;

// Kinds of light, the type field of a light.
inline constexpr std::uint32_t light_spot = 0;
inline constexpr std::uint32_t light_point = 1;
inline constexpr std::uint32_t light_dir = 2;
inline constexpr std::uint32_t light_headlights = 3;

// "scene_ubo": what stays the same for a whole pass.
struct scene_ubo_data
{
    glm::mat4 projection{1.f};
    glm::mat4 inv_view{1.f};
    std::array<glm::mat4, max_cascades> lightview{glm::mat4(1.f), glm::mat4(1.f), glm::mat4(1.f)};
    glm::vec3 cascade_end{0.f};
    float time{0.f};
};

// "model_ubo": what changes from one drawn object to the next.
struct model_ubo_data
{
    glm::mat4 modelview{1.f};
    // a mat3 in std140: three columns of 16 bytes
    glm::mat3x4 modelviewnormal{1.f};
    // the material's three parameter vectors
    std::array<glm::vec4, max_params> param{glm::vec4(0.f), glm::vec4(0.f), glm::vec4(0.f)};
    glm::mat4 future{1.f};
    float opacity{0.f};
    float emission{0.f};
    float fog_density{0.f};
    float alpha_mult{0.f};
    float shadow_tone{0.f};
    std::array<float, 3> unused{};
};

// One light of "light_ubo" ("light_s" in the shaders).
struct light_element_data
{
    glm::vec3 pos{0.f};
    std::uint32_t type{light_spot};
    glm::vec3 dir{0.f};
    float in_cutoff{0.f};
    glm::vec3 color{0.f};
    float out_cutoff{0.f};
    float linear{0.f};
    float quadratic{0.f};
    float intensity{0.f};
    float ambient{0.f};
    glm::mat4 headlight_projection{1.f};
    glm::vec4 headlight_weights{0.f};
};

// "light_ubo": the lights of a colour pass and the fog.
struct light_ubo_data
{
    glm::vec3 ambient{0.f};
    float unused{0.f};
    glm::vec3 fog_color{0.f};
    std::uint32_t lights_count{0};
    std::array<light_element_data, max_lights> lights{};
};

static_assert(sizeof(scene_ubo_data) == 336);
static_assert(offsetof(scene_ubo_data, cascade_end) == 320 && offsetof(scene_ubo_data, time) == 332);
static_assert(sizeof(model_ubo_data) == 256);
static_assert(offsetof(model_ubo_data, param) == 112 && offsetof(model_ubo_data, future) == 160 &&
              offsetof(model_ubo_data, opacity) == 224 && offsetof(model_ubo_data, shadow_tone) == 240);
static_assert(sizeof(light_element_data) == 144);
static_assert(offsetof(light_element_data, headlight_projection) == 64 &&
              offsetof(light_element_data, headlight_weights) == 128);
static_assert(sizeof(light_ubo_data) == 1184);
static_assert(offsetof(light_ubo_data, lights_count) == 28 && offsetof(light_ubo_data, lights) == 32);

} // namespace gl
