// The settings reader turns vertex array objects off through the hook the vertex arrays install: an extra window
// draws with a context of its own, which does not share them.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "core/parser.h"
#include "gfx/gl/vao.h"
#include "tests/support/log_lines.h"

namespace
{

TEST(vertex_array_settings, an_extra_window_turns_vertex_array_objects_off_once)
{
    ASSERT_TRUE(gl::vao::use_vertex_array_objects);
    log_lines lines;
    auto config = std::make_unique<global_config>();
    cParser main_only("extraviewport MAIN 800 600 1 1 2 3 4 5 6 7 8 9 10 11\n", cParser::buffer_TEXT);
    config->parse(main_only, config_source::settings_file);
    EXPECT_TRUE(gl::vao::use_vertex_array_objects);
    cParser extra("extraviewport Left 800 600 1 1 2 3 4 5 6 7 8 9 10 11\n"
                  "extraviewport Right 800 600 1 1 2 3 4 5 6 7 8 9 10 11\n",
                  cParser::buffer_TEXT);
    config->parse(extra, config_source::settings_file);
    EXPECT_FALSE(gl::vao::use_vertex_array_objects);
    EXPECT_EQ(lines.count_starting_with("using multiple windows, disabling vao!"), 1u);
    gl::vao::use_vertex_array_objects = true;
}

} // namespace
