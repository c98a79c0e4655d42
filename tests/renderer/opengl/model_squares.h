// Text model files of the drawing tests: square sub-models, each a mesh of its own.
#pragma once

#include <string>

namespace model_squares
{

// A square sub-model of a text model file in the plane 0 of its depth (model files: depth second, height third),
// from x0 to x1 and half_height up and down, with both windings.
inline std::string square_submodel(std::string const& name, float x0, float x1, int opacity, std::string const& map,
                                   std::string const& parent = "none", float half_height = 2.f,
                                   std::string const& transform = "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1",
                                   std::string const& diffuse = "255 255 255")
{
    auto const corner = [](float x, float height)
    { return std::to_string(x) + " 0 " + std::to_string(height) + " 0 0 "; };
    auto const a = corner(x0, -half_height), b = corner(x0, half_height), c = corner(x1, half_height),
               d = corner(x1, -half_height);
    return "parent: " + parent + " type: mesh name: " + name +
           " anim: false\nambient: 255 255 255 diffuse: " + diffuse +
           " specular: 0 0 0\n"
           "selfillum: false wire: false wirewidth: 1 opacity: " +
           std::to_string(opacity) + " map: " + map + "\nmaxdistance: 0 mindistance: 0 transform:\n" + transform +
           "\nnumverts: 12\n1 " + a + b + c + "\n1 " + a + c + d + "\n1 " + a + c + b + "\n1 " + a + d + c + "\n";
}

} // namespace model_squares
