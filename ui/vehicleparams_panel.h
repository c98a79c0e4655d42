#pragma once

// The "Vehicle parameters" window of one vehicle: its train's cab screens in windows of their own, its devices,
// controllers, brakes, forces and the energy of its consist as text, a small picture of the vehicle with its
// pantographs, switches, horn and lights marked on it, and buttons for service actions. The vehicle list opens it;
// it closes itself once its vehicle is gone. Main thread only.

#include "application/ui_layer.h"
#include "gfx/texture.h"

#include <string>

class TDynamicObject;

namespace ui
{

class vehicleparams_panel : public ui_panel
{
public:
    explicit vehicleparams_panel(std::string const& Vehicle);

    // closes the window once its vehicle is gone, so that the layer deletes it
    void update() override;
    void render_contents() override;

    std::string const& vehicle_name() const { return m_vehicle_name; }

    // The texts shown for the vehicle, in order: devices, controllers, brakes, the pantograph tank (a vehicle drawing
    // from a wire), forces, and the consist's electricity (when any energy was drawn or returned).
    static std::vector<std::string> texts(TDynamicObject const& Vehicle);
    // "~0" for a radius above 10000 m either way, else the radius in whole metres.
    static std::string radius_text(double Radius);

    // One mark on the vehicle's picture, at a point of the picture's 512 x 118 grid; (-1, -1) follows the previous
    // mark on its line.
    struct mark
    {
        char const* text;
        float x;
        float y;
        glm::vec4 colour;
    };
    static std::vector<mark> marks(TDynamicObject const& Vehicle);

private:
    void render_screens(TDynamicObject const& Vehicle);
    void render_picture(TDynamicObject const& Vehicle);
    void render_buttons(TDynamicObject const& Vehicle);

    std::string m_vehicle_name;
    texture_handle m_picture{null_texture_handle};
    // the releaser button was held down in the last frame
    bool m_releasing{false};
};

} // namespace ui
