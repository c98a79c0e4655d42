// The cab's script-driven screens: their entries in the cab definition, their binding to the texture of a cab-model
// sub-model, their update times and their refresh, which hands the screen renderers the train's state.

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "application/application.h"
#include "application/script_screens.h"
#include "cab/driver_cab.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/parser.h"
#include "core/timer.h"
#include "core/utilities.h"
#include "gfx/renderer.h"
#include "gfx/texture.h"
#include "model/model3d.h"
#include "vehicle/dynamic_object.h"

namespace
{

// Commas and square brackets break the elements of an entry but not the values, so a value that
// holds them stays one token.
constexpr char const* element_breaks = "\n\r\t  ,;[]";
constexpr char const* value_breaks = "\n\r\t ;";

// The texture of the screens without a sub-model, which only a window of their own shows: it holds no picture of
// its own.
class screen_placeholder final : public ITexture
{
public:
    bool create(bool) override { return true; }
    int width() const override { return 1; }
    int height() const override { return 1; }
    unsigned int native_handle() const override { return 0; }
    void release() override {}
    void make_stub() override { m_stub = true; }
    std::string_view traits() const override { return {}; }
    std::string_view name() const override { return "screen placeholder"; }
    std::string_view type() const override { return {}; }
    bool is_stub() const override { return m_stub; }
    bool has_alpha() const override { return false; }
    bool is_ready() const override { return true; }
    void set_format_hint(int) override {}
    void make_from_memory(int, int, unsigned char const*) override {}
    void update_from_memory(int, int, unsigned char const*) override {}

private:
    bool m_stub{false};
};

// One static object serves all screens whose target is "none". It lives until the program ends, so
// the pointer a render target keeps to it stays valid; marking it a stub again on each call
// changes nothing.
ITexture& placeholder_texture()
{
    static screen_placeholder texture;
    texture.make_stub();
    return texture;
}

} // namespace

// Reads one element per call; true means that the entry goes on, false that it is finished. The
// block "{ gauges target: lcd updatetime: 200 }" takes four calls, the last of them false at the
// brace, while the short form "lcd gauges" takes one. A word that matches no key is taken as the
// target of the short form, so a new attribute has to be tested before that point.
bool TDriverCab::ReadScreenEntryElement(cab_screen& Screen, cParser& Parser)
{
    std::string const token = Parser.readString(true, element_breaks);
    // An empty token ends the entry like the closing brace, so a loop over the elements also stops
    // when the input runs out.
    if (token.empty() || token == "}")
    {
        return false;
    }
    if (token == "{")
    {
        Screen.renderer = Parser.readString(true, value_breaks);
        return true;
    }
    if (token == "target:")
    {
        Screen.target = Parser.readString(true, value_breaks);
        return true;
    }
    if (token == "updatetime:")
    {
        // Without a token the time stays 0, for which SetScreenUpdateTimes picks the default.
        int time = 0;
        if (Parser.fetchTokens(1, true, value_breaks))
        {
            Parser.takeInt(time);
        }
        Screen.update_time = time;
        return true;
    }
    if (token == "parameters:")
    {
        Screen.parameters = dictionary_source(Parser.readString(true, value_breaks));
        return true;
    }
    // the short form: the target, then the renderer
    Screen.target = token;
    Screen.renderer = Parser.readString(true, value_breaks);
    return false;
}

// Takes the screen by value, completes it and moves it into the list as the last step. A failed
// check logs its reason and returns before that, so the list holds only screens with a render
// target and a touch list.
void TDriverCab::BindScreen(cab_screen Screen)
{
    std::string const folder = Vehicle != nullptr ? Vehicle->AssetFolder : std::string();
    // A bare name is looked for in the vehicle's folder, a name with a slash is kept as written.
    // The two parts are joined as they stand, with no separator added.
    if (!Screen.renderer.empty() && Screen.renderer.find('/') == std::string::npos)
    {
        Screen.renderer = folder + Screen.renderer;
    }
    // the renderer's name names a script file: it stays inside the data tree
    if (!inside_data_tree(Screen.renderer))
    {
        write_log("Python Screen: renderer " + Screen.renderer + " lies outside the data folders - Ignoring screen",
                  log_type::generic);
        return;
    }
    ITexture* texture = nullptr;
    TSubModel* submodel = nullptr;
    if (Screen.target != "none")
    {
        // The interior model is a substitute for an absent cab model only: a name that an existing
        // cab model lacks is not looked up in the interior.
        TModel3d const* model = Vehicle == nullptr
                                    ? nullptr
                                    : (Vehicle->CabModel != nullptr ? Vehicle->CabModel : Vehicle->InteriorModel);
        submodel = model != nullptr ? model->FindSubModel(Screen.target) : nullptr;
        if (submodel == nullptr)
        {
            write_log("Python Screen: submodel " + Screen.target + " not found - Ignoring screen", log_type::generic);
            return;
        }
        if (submodel->material <= 0 || current_renderer == nullptr)
        {
            write_log("Python Screen: invalid texture id " + std::to_string(submodel->material) + " - Ignoring screen",
                      log_type::generic);
            return;
        }
        try
        {
            texture = &current_renderer->texture(current_renderer->material(submodel->material).texture(0));
        }
        catch (std::exception const&)
        {
            // a renderer that keeps no textures (the null renderer) has none to give
            write_log("Python Screen: invalid texture id " + std::to_string(submodel->material) +
                          " - Ignoring screen",
                      log_type::generic);
            return;
        }
    }
    else
    {
        texture = &placeholder_texture();
    }
    texture->create();
    Screen.render_target = std::make_shared<python_rt>(texture);
    // The sub-model and the window receive this same list, and RefreshScreens empties it in place.
    // Giving the screen a new list later would cut it off from them.
    Screen.touches = std::make_shared<std::vector<glm::vec2>>();
    Screen.timer = 0.0;
    if (submodel != nullptr)
    {
        submodel->control = Screen.touches;
    }
    if (Global.python_displaywindows)
    {
        if (auto const open = script_screen_hooks::installed().open_window)
        {
            Screen.window = open(Screen.render_target, Screen.touches, Screen.renderer);
        }
    }
    m_screens.push_back(std::move(Screen));
}

// Turns milliseconds into seconds in place, so it may run only once per screen. With a setting of
// 100, an entry of 200 becomes 0.2; a second run would truncate 0.2 to 0 and raise it to the
// setting, giving 0.1.
void TDriverCab::SetScreenUpdateTimes()
{
    double const setting = Global.python_updatetime;
    for (auto& screen : m_screens)
    {
        double const entry = screen.update_time;
        if (entry > 0.0)
        {
            // The global setting is a lower limit: with a setting of 200, an entry of 50 gives 0.2
            // s and one of 500 gives 0.5 s.
            screen.update_time = std::max(std::trunc(entry), setting) / 1000.0;
        }
        else if (entry == 0.0)
        {
            screen.update_time = std::max(setting, static_cast<double>(ScreenUpdateTime)) / 1000.0;
        }
        else if (entry < -1.0)
        {
            // A negative entry gets past the global setting: -50 gives 0.05 s whatever the setting
            // is.
            screen.update_time = -entry / 1000.0;
        }
        // -1 up to 0: refreshed once
    }
}

// Each screen counts its own time. With an update time of 0.1 and steps of 0.03 the fourth step
// reaches 0.12 and refreshes; the surplus 0.02 is dropped.
void TDriverCab::RefreshScreens(double dt)
{
    for (auto& screen : m_screens)
    {
        if (screen.timer >= 0.0)
        {
            screen.timer += dt;
        }
        if (screen.timer <= screen.update_time)
        {
            continue;
        }
        // A negative timer no longer counts, which is how a screen with an update time of -1 is
        // refreshed once: 0 + dt lies above -1, then the timer becomes -1 and stays there.
        screen.timer = screen.update_time > 0.0 ? 0.0 : -1.0;
        auto values = BuildStateDictionary(screen.parameters);
        if (values == nullptr)
        {
            continue;
        }
        // The points are copied before the list is emptied, so each touch reaches the renderer
        // once. When no dictionary was built the loop has already moved on, and the touches wait
        // for the next refresh.
        values->vec2_lists.emplace_back("touches", *screen.touches);
        screen.touches->clear();
        Application.queue_python_render({screen.renderer, std::move(values), screen.render_target});
    }
}

// Steps the screens by the simulation's time delta, then returns the cab's own list. References to
// its elements may dangle after a later BindScreen makes the list grow.
std::vector<cab_screen> const& TDriverCab::RefreshStateDictionary()
{
    RefreshScreens(timer_sim_delta());
    return m_screens;
}
