#pragma once

#include <cstddef>

namespace gl
{

// What a material puts into the components of a parameter its definition leaves unset: the codes of the "#param"
// default words.
enum param_default_code : int
{
    param_required = 0,   // the material must set it; unset, it is reported and left not-a-number
    param_nan = 1,        // left not-a-number
    param_zero = 2,       // 0.0
    param_one = 3,        // 1.0
    param_ambient = 4,    // filled at draw time from the drawn object's ambient colour
    param_diffuse = 5,    // from its diffuse colour
    param_specular = 6,   // from its specular colour
    param_glossiness = 7, // from the material's glossiness
};

// One "#param" directive of a shader: which components of a material's three
// parameter vectors it covers and what they default to when a material leaves them unset.
struct param_binding
{
    std::size_t slot{0};   // parameter vector, 0 to 2
    std::size_t offset{0}; // first component, 0 to 3
    std::size_t size{0};   // component count, offset + size at most 4
    int default_value{0};  // code of the default word
};

} // namespace gl
