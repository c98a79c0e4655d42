// The user interface started on the scale and the font size the settings reader takes from values no setting
// should have, and on values set past the reader: the library starts, draws a panel and stops.

#include "tests/ui/ui_frame.h"

#include "core/parser.h"
#include "core/settings_hooks.h"

namespace
{

using ui_settings = ui_frames;

// The scale and the font size the reader takes from the text.
std::pair<float, float> read_scale_and_font(std::string const& Text)
{
    global_config read;
    cParser parser(Text, cParser::buffer_TEXT);
    read.parse(parser, config_source::settings_file);
    return {read.ui_scale, read.ui_fontsize};
}

TEST_F(ui_settings, AnyScaleOrFontSizeStartsTheLibraryAndDrawsAPanel)
{
    std::vector<std::pair<float, float>> settings;
    for (char const* value : {"0", "-5", "1e308", "nan", "2147483648"})
    {
        settings.push_back(read_scale_and_font(std::string("ui.scale ") + value + " ui.fontsize " + value));
    }
    // and values that some other code set, past the reader
    settings.emplace_back(0.f, 0.f);
    settings.emplace_back(-5.f, -5.f);
    settings.emplace_back(std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity());
    bool fonts_copied = false;
    for (auto const& [scale, font] : settings)
    {
        SCOPED_TRACE(std::to_string(scale) + " " + std::to_string(font));
        Global.ui_scale = scale;
        Global.ui_fontsize = font;
        if (fonts_copied)
            start({});
        else
            start();
        fonts_copied = true;
        ui_layer layer;
        ui_panel panel("sized", true);
        panel.size = {200, 100};
        panel.text_lines = {{"a line of text", glm::vec4(1.f)}};
        layer.panels.push_back(&panel);
        frames(layer, 2);
        ImGuiWindow const* const shown = shown_window("sized###sized");
        ASSERT_NE(shown, nullptr);
        EXPECT_GE(ImGui::GetStyle().WindowMinSize.x, 1.f);
        EXPECT_GT(ImGui::GetFontSize(), 0.f);
        ui_layer::shutdown();
        started = false;
    }
}

} // namespace
