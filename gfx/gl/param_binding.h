#pragma once

#include <cstddef>

namespace gl
{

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
