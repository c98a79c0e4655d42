// Preparing shader sources without a graphics context: version headers, FBOUT, includes with the common text, the
// "#texture" and "#param" directives and every report they give.
#include <epoxy/gl.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "gfx/gl/shader.h"
#include "tests/support/files.h"
#include "tests/support/log_lines.h"
#include "tests/support/scratch_folder.h"

namespace
{

// The settings the preparation reads, put back after every test.
struct shader_settings
{
    bool gles{Global.gfx_usegles};
    bool gamma{Global.gfx_shadergamma};
    bool skip{Global.gfx_skippipeline};
    bool shadows{Global.gfx_shadowmap_enabled};

    ~shader_settings()
    {
        Global.gfx_usegles = gles;
        Global.gfx_shadergamma = gamma;
        Global.gfx_skippipeline = skip;
        Global.gfx_shadowmap_enabled = shadows;
        // Comes last, because the common text is built from the values in Global at this moment;
        // earlier it would keep what the test had set.
        gl::glsl_common_setup();
    }
};

class shader_source_test : public ::testing::Test
{
protected:
    // The members are built first: settings has taken the old values and folder is in place before
    // this body changes Global and makes shaders/lib, a path relative to the working folder.
    shader_source_test()
    {
        Global.gfx_usegles = false;
        Global.gfx_shadergamma = false;
        std::filesystem::create_directories("shaders/lib");
    }

    static void put(std::string const& name, std::string const& text) { write_file("shaders/" + name, text); }

    // the text after the version header and FBOUT of a desktop shader
    static std::string body(gl::shader_source const& source)
    {
        // Fits only sources prepared with OpenGL ES and gamma both off, as the constructor leaves
        // them. The header is checked before it is cut away, so each caller tests it too.
        std::string const header = "#version 330 core\nvec4 FBOUT(vec4 x) { return x; }\n";
        EXPECT_EQ(source.text.substr(0, header.size()), header);
        return source.text.substr(header.size());
    }

    shader_settings settings;
    scratch_folder folder{"kq29-shader-source-"};
};

// GLSL ES gives float in fragment shaders and the shadow samplers no default precision, so a
// shader that uses them without such lines does not compile.
std::string const es_precision = "precision highp float;\n"
                                 "precision highp int;\n"
                                 "precision highp sampler2DShadow;\n"
                                 "precision highp sampler2DArrayShadow;\n";
std::string const plain_output = "vec4 FBOUT(vec4 x) { return x; }\n";
// Raises red, green and blue to the power 1 / 2.2 and keeps alpha: 0.5 becomes about 0.73.
std::string const gamma_output = "vec4 FBOUT(vec4 x) { return vec4(pow(x.rgb, vec3(1.0 / 2.2)), x.a); }\n";

TEST_F(shader_source_test, the_header_follows_the_settings_and_the_context)
{
    struct header_case
    {
        char const* name;
        bool gles;
        bool es31;
        bool gamma;
        GLenum kind;
        std::string header;
    };
    // The expected headers run version, extension, precision, FBOUT. GLSL wants #version before
    // everything else and #extension before ordinary declarations, so the order is part of what is
    // checked.
    std::vector<header_case> const cases{
        {"a.vert", false, false, false, GL_VERTEX_SHADER, "#version 330 core\n" + plain_output},
        // a desktop context takes no notice of what OpenGL ES would offer
        {"a.geom", false, true, false, GL_GEOMETRY_SHADER, "#version 330 core\n" + plain_output},
        {"a.frag", false, false, true, GL_FRAGMENT_SHADER, "#version 330 core\n" + gamma_output},
        {"a.frag", true, false, false, GL_FRAGMENT_SHADER, "#version 300 es\n" + es_precision + plain_output},
        {"a.frag", true, false, true, GL_FRAGMENT_SHADER, "#version 300 es\n" + es_precision + gamma_output},
        // OpenGL ES 3.0 has no geometry shaders: the shader gets the 3.0 header and fails to compile
        {"a.geom", true, false, false, GL_GEOMETRY_SHADER, "#version 300 es\n" + es_precision + plain_output},
        {"a.geom", true, true, false, GL_GEOMETRY_SHADER,
         "#version 310 es\n#extension GL_EXT_geometry_shader : require\n" + es_precision + plain_output},
        {"a.vert", true, true, false, GL_VERTEX_SHADER, "#version 310 es\n" + es_precision + plain_output},
    };
    std::string const file = "void main() {}\n";
    for (auto const& [name, gles, es31, gamma, kind, header] : cases)
    {
        SCOPED_TRACE(::testing::Message() << name << " gles " << gles << " es31 " << es31 << " gamma " << gamma);
        put(name, file);
        // The settings are read when the source is prepared, so it is enough to set them before
        // the call; whether OpenGL ES 3.1 is there comes in as an argument.
        Global.gfx_usegles = gles;
        Global.gfx_shadergamma = gamma;
        auto const source = gl::shader::process_source(name, es31);
        EXPECT_EQ(source.kind, kind);
        EXPECT_EQ(source.text, header + file);
    }
}

TEST_F(shader_source_test, includes_nest_and_common_is_the_text_built_from_the_settings)
{
    Global.gfx_skippipeline = false;
    Global.gfx_shadowmap_enabled = true;
    gl::glsl_common_setup();
    std::string const common = gl::glsl_common_text();
    // Everything up to the first constant is compared, which fixes the set of defines, their order
    // and their values.
    EXPECT_EQ(common.substr(0, common.find("const uint")), "#define SHADOWMAP_ENABLED 1\n"
                                                           "#define ENVMAP_ENABLED 1\n"
                                                           "#define MOTIONBLUR_ENABLED 1\n"
                                                           "#define POSTFX_ENABLED 1\n"
                                                           "#define EXTRAEFFECTS_ENABLED 1\n"
                                                           "#define MAX_LIGHTS 8U\n"
                                                           "#define MAX_CASCADES 3U\n"
                                                           "#define MAX_PARAMS 3U\n");
    for (char const* declaration : {"const uint LIGHT_HEADLIGHTS = 3U;", "struct light_s", "uniform light_ubo",
                                    "uniform model_ubo", "uniform scene_ubo"})
    {
        EXPECT_NE(common.find(declaration), std::string::npos) << declaration;
    }
    EXPECT_LT(common.find("uniform light_ubo"), common.find("uniform model_ubo"));
    EXPECT_LT(common.find("uniform model_ubo"), common.find("uniform scene_ubo"));

    put("main.frag", "A\n#include <lib/Inner.glsl>\nB #include <common> C\n");
    // found whatever the letter case, as data made on Windows names it
    put("lib/inner.glsl", "D\n#include <common>\nE\n");
    // An include is replaced by the file's text and the line break behind it stays, so E is
    // followed by two breaks. The common text goes in at both places, the nested one and the
    // direct one.
    EXPECT_EQ(body(gl::shader::process_source("main.frag", false)), "A\nD\n" + common + "\nE\n\nB " + common + " C\n");

    // the text of the last set-up counts
    Global.gfx_skippipeline = true;
    Global.gfx_shadowmap_enabled = false;
    gl::glsl_common_setup();
    auto const changed = body(gl::shader::process_source("main.frag", false));
    EXPECT_NE(changed.find("#define POSTFX_ENABLED 0\n"), std::string::npos);
    EXPECT_NE(changed.find("#define SHADOWMAP_ENABLED 0\n"), std::string::npos);

    // an include without its closing bracket ends the expansion, the rest stays as written
    put("open.frag", "#include <common>\n#include <common\n#include \"common\"\n");
    // Only the first line was expanded. The second has no closing bracket anywhere behind it, so
    // it and the quoted line come through unchanged.
    EXPECT_EQ(body(gl::shader::process_source("open.frag", false)),
              gl::glsl_common_text() + "\n#include <common\n#include \"common\"\n");
}

TEST_F(shader_source_test, directives_fill_the_binding_tables_and_leave_the_text)
{
    put("lib/params.glsl", "#param (shine, 1, 0, 1, glossiness)\n");
    // The third line shows what the parser puts up with: words before the bracket are dropped,
    // blanks round the arguments are trimmed, and the name is the first argument, normals.
    put("main.frag", "uniform sampler2D diffuse;\n"
                     "#texture (diffuse, 0, sRGB_A)\n"
                     "#texture diffuse map ( normals , 7 , RGB ) rest\n"
                     "#texture (diffuse, 5, R)\n"
                     "#param (tint, 0, 1, 3, one)\n"
                     "#param (color, 2, 0, 4, diffuse)\n"
                     "#include <lib/params.glsl>"
                     "void main() {}\n");
    log_lines lines;
    auto const source = gl::shader::process_source("main.frag", false);
    // The second #texture for diffuse is passed over without a report.
    EXPECT_TRUE(lines.take().empty());
    // A directive is cut from its '#' to the closing bracket and its line break stays. After
    // "rest" and its own break come four more: three from the directives below it and one from the
    // included file.
    EXPECT_EQ(body(source), "uniform sampler2D diffuse;\n\n rest\n\n\n\n\nvoid main() {}\n");

    ASSERT_EQ(source.texture_bindings.size(), 2u);
    // a name given twice keeps its first binding
    EXPECT_EQ(source.texture_bindings.at("diffuse").unit, 0u);
    EXPECT_EQ(source.texture_bindings.at("diffuse").components, GL_SRGB_ALPHA);
    EXPECT_EQ(source.texture_bindings.at("normals").unit, 7u);
    EXPECT_EQ(source.texture_bindings.at("normals").components, GL_RGB);

    struct param_case
    {
        char const* name;
        std::size_t slot, offset, size;
        int default_value;
    };
    ASSERT_EQ(source.param_bindings.size(), 3u);
    // Slot, offset and size come in the directive's order after the name. tint takes 3 values from
    // offset 1 and color 4 from offset 0, so both end exactly at 4, the edge that is still
    // accepted.
    for (auto const& [name, slot, offset, size, default_value] :
         {param_case{"tint", 0, 1, 3, gl::param_one}, param_case{"color", 2, 0, 4, gl::param_diffuse},
          param_case{"shine", 1, 0, 1, gl::param_glossiness}})
    {
        SCOPED_TRACE(name);
        auto const& binding = source.param_bindings.at(name);
        EXPECT_EQ(binding.slot, slot);
        EXPECT_EQ(binding.offset, offset);
        EXPECT_EQ(binding.size, size);
        EXPECT_EQ(binding.default_value, default_value);
    }
}

TEST_F(shader_source_test, a_faulty_directive_is_reported_and_dropped)
{
    struct directive_case
    {
        std::string directive;
        std::vector<std::string> reports;
        std::size_t textures, params;
    };
    // This is 2^64 - 1. Added to offset 1 it wraps to 0 in 64 bits, so a plain check of offset +
    // size against 4 would let it through; the case expects a report instead.
    std::string const huge = "18446744073709551615";
    // The limits: texture units 0 to 7, slots 0 to 2, and a parameter has to lie within 4 values,
    // so offset 2 with size 3 fails at 5. Offset 4 fails by itself even with size 0, where the sum
    // would fit. An unknown components word is reported before the number of arguments is, hence
    // two reports for the line with bgr and x.
    std::vector<directive_case> const cases{
        {"#texture (diffuse, 8, RGB)", {"invalid texture binding: 8"}, 0, 0},
        {"#texture (diffuse, 0)", {"invalid argument count to #texture"}, 0, 0},
        {"#texture ()", {"invalid argument count to #texture"}, 0, 0},
        {"#texture (diffuse, 0, RGB, more)", {"invalid argument count to #texture"}, 0, 0},
        {"#texture ( , 1, R)", {"empty name"}, 0, 0},
        // an unknown components word is reported, and the binding made without a format
        {"#texture (diffuse, 1, bgr)", {"unknown components: bgr"}, 1, 0},
        {"#texture (diffuse, 1, bgr, x)", {"unknown components: bgr", "invalid argument count to #texture"}, 0, 0},
        {"#texture (diffuse, seven, RGB)", {}, 1, 0}, // a malformed number reads as 0
        {"#param (tint, 0, 2, 3, one)", {"invalid size: 3"}, 0, 0},
        {"#param (tint, 0, 1, " + huge + ", one)", {"invalid size: " + huge}, 0, 0},
        {"#param (tint, 3, 0, 1, one)", {"invalid param binding: 3"}, 0, 0},
        {"#param (tint, 0, 4, 0, one)", {"invalid offset: 4"}, 0, 0},
        {"#param (tint, 0, 0, 1)", {"invalid argument count to #param"}, 0, 0},
        {"#param (, 0, 0, 1, zero)", {"empty name"}, 0, 0},
    };
    for (auto const& [directive, reports, textures, params] : cases)
    {
        SCOPED_TRACE(directive);
        put("d.frag", "A " + directive + " B\n");
        log_lines lines;
        auto const source = gl::shader::process_source("d.frag", false);
        std::vector<std::string> expected;
        for (auto const& report : reports)
        {
            expected.push_back("bad shader: d.frag: " + report);
        }
        EXPECT_EQ(lines.take(), expected);
        // A rejected directive is cut out like a good one; the two blanks are those that stood
        // round it.
        EXPECT_EQ(body(source), "A  B\n");
        EXPECT_EQ(source.texture_bindings.size(), textures);
        EXPECT_EQ(source.param_bindings.size(), params);
    }

    // a directive without its list ends the processing of its kind; the other kind goes on
    put("open.frag", "#param (p, 0, 0, 1, one) #texture (a, 1, R) #texture (b, 2, R\n#texture (c, 3, R\n");
    auto const open = gl::shader::process_source("open.frag", false);
    // The blanks are what lay round the two directives that were removed. Processing of #texture
    // ended at b, so c stays in the text too and gets no binding.
    EXPECT_EQ(body(open), "  #texture (b, 2, R\n#texture (c, 3, R\n");
    EXPECT_EQ(open.texture_bindings.size(), 1u);
    EXPECT_EQ(open.param_bindings.size(), 1u);
}

TEST_F(shader_source_test, an_unknown_default_word_is_reported_once_and_then_required)
{
    // The table of default words outlives a single shader. The first file reports bogus and enters
    // it as param_required, and the second then finds it known. Another test that used the word
    // earlier in the same process would take away the report expected here.
    put("first.frag", "#param (x, 0, 0, 1, bogus)\n");
    put("second.frag", "#param (y, 1, 2, 2, bogus)\n");
    log_lines lines;
    auto const first = gl::shader::process_source("first.frag", false);
    auto const second = gl::shader::process_source("second.frag", false);
    EXPECT_EQ(lines.take(), std::vector<std::string>{"bad shader: first.frag: unknown param default: bogus"});
    EXPECT_EQ(first.param_bindings.at("x").default_value, gl::param_required);
    EXPECT_EQ(second.param_bindings.at("y").default_value, gl::param_required);
    EXPECT_EQ(gl::param_defaults().at("bogus"), gl::param_required);
}

TEST_F(shader_source_test, what_cannot_be_read_fails_the_shader)
{
    put("empty.frag", "");
    put("includes_missing.frag", "#include <missing.glsl>\n");
    put("includes_outside.frag", "#include <../secret.glsl>\n");
    put("includes_absolute.frag", "#include </etc/passwd>\n");
    put("includes_folder.frag", "#include <lib>\n");
    // Lies in the working folder beside shaders/, where ../secret.glsl leads. Since it exists, the
    // failure comes from the path check and not from a failed read.
    write_file("secret.glsl", "void leak() {}\n");
    write_file("x.comp", "void main() {}\n");
    struct failure_case
    {
        char const* name;
        char const* message;
    };
    // No x.frag was written, only x.comp. An unreadable file is named with its shaders/ path, a
    // refused one as it was asked for. The last case shows that a backslash counts as a separator
    // too.
    for (auto const& [name, message] : {
             failure_case{"x.frag", "cannot read shader: shaders/x.frag"},
             failure_case{"empty.frag", "cannot read shader: shaders/empty.frag"},
             // the kind is known before the file is read
             failure_case{"../x.comp", "unknown shader ../x.comp"},
             failure_case{"x", "unknown shader x"},
             failure_case{"includes_missing.frag", "cannot read shader: shaders/missing.glsl"},
             failure_case{"includes_outside.frag", "shader outside shaders/: ../secret.glsl"},
             failure_case{"includes_absolute.frag", "shader outside shaders/: /etc/passwd"},
             failure_case{"includes_folder.frag", "cannot read shader: shaders/lib"},
             failure_case{"..\\secret.frag", "shader outside shaders/: ..\\secret.frag"},
         })
    {
        SCOPED_TRACE(name);
        try
        {
            gl::shader::process_source(name, false);
            ADD_FAILURE() << "no exception";
        }
        catch (gl::shader_exception const& failure)
        {
            EXPECT_STREQ(failure.what(), message);
        }
    }
}

TEST_F(shader_source_test, a_file_that_a_link_leads_out_of_the_data_tree_fails_one_linked_inside_is_read)
{
    temp_folder outside{"kq29-shader-outside-"};
    write_file(outside.path() / "secret.frag", "void leak() {}\n");
    write_file(outside.path() / "secret.glsl", "void leak() {}\n");
    // The names themselves stay inside shaders/, so only following the link shows where the file
    // lies.
    std::filesystem::create_symlink(outside.path() / "secret.frag", "shaders/out.frag");
    std::filesystem::create_symlink(outside.path() / "secret.glsl", "shaders/lib/out.glsl");
    put("includes_out.frag", "#include <lib/out.glsl>\n");
    // a file of the tree beside the shaders' folder
    std::filesystem::create_directories("common");
    write_file("common/in.frag", "void inside() {}\n");
    // A relative target is resolved from the link's own folder, shaders/, and leads to
    // common/in.frag in the same tree. For links the bound is thus the data tree and not shaders/,
    // while a ../ written in an include is refused.
    std::filesystem::create_symlink("../common/in.frag", "shaders/in.frag");
    struct link_case
    {
        char const* name;
        char const* message; // none when it is read
    };
    for (auto const& [name, message] : {
             link_case{"out.frag", "shader outside shaders/: out.frag"},
             link_case{"includes_out.frag", "shader outside shaders/: lib/out.glsl"},
             link_case{"in.frag", nullptr},
         })
    {
        SCOPED_TRACE(name);
        try
        {
            auto const source = gl::shader::process_source(name, false);
            EXPECT_EQ(message, nullptr);
            EXPECT_NE(source.text.find("inside"), std::string::npos);
        }
        catch (gl::shader_exception const& failure)
        {
            ASSERT_NE(message, nullptr) << failure.what();
            EXPECT_STREQ(failure.what(), message);
        }
    }
}

TEST_F(shader_source_test, runaway_includes_stop_at_their_bounds)
{
    // The file itself and 16 nested copies give 17 times S before the next include is refused.
    put("self.frag", "S\n#include <self.frag>\n");
    // each reading includes the file twice again
    put("fanout.glsl", "F#include <fanout.glsl>#include <fanout.glsl>");
    // Sixteen levels of doubling would make 2^16 - 1 = 65535 copies; the limit of 256 includes
    // stops this, with one F for each. The first branch reaches the nesting limit before that, so
    // its report comes first.
    put("fanout.frag", "#include <fanout.glsl>\n");
    // two files that include each other
    put("ping.glsl", "P#include <pong.glsl>");
    put("pong.glsl", "Q#include <ping.glsl>");
    // ping.glsl sits at the odd depths and pong.glsl at the even ones, so depths 2 to 16 hold 8
    // copies of Q and the include refused at depth 17 is ping.glsl.
    put("ping.frag", "#include <ping.glsl>\n");
    // a large file that includes itself twice: the text grows past its bound before the nesting does
    put("big.glsl", std::string(100000, 'B') + "#include <big.glsl>#include <big.glsl>");
    // Ten copies make 1000000 letters, below 1048576, and the eleventh is still taken whole, which
    // gives 1100000. That is 11 levels deep, within the 16 allowed.
    put("big.frag", "#include <big.glsl>\n");
    struct runaway_case
    {
        char const* name;
        std::vector<std::string> reports; // each bound is reported once
        std::size_t copies;               // of the text before the first include
        char copied;
    };
    for (auto const& [name, reports, copies, copied] : {
             runaway_case{"self.frag", {"includes nested deeper than 16: self.frag"}, 17, 'S'},
             runaway_case{"fanout.frag",
                          {"includes nested deeper than 16: fanout.glsl", "more than 256 includes: fanout.glsl"},
                          256,
                          'F'},
             runaway_case{"ping.frag", {"includes nested deeper than 16: ping.glsl"}, 8, 'Q'},
             runaway_case{"big.frag", {"text grows past 1048576 bytes at the include of big.glsl"}, 1100000, 'B'},
         })
    {
        SCOPED_TRACE(name);
        log_lines lines;
        // The counts need the header cut off, because FBOUT in it has an F and a B of its own.
        auto const text = body(gl::shader::process_source(name, false));
        std::vector<std::string> expected;
        for (auto const& report : reports)
        {
            expected.push_back(std::string("bad shader: ") + name + ": " + report);
        }
        EXPECT_EQ(lines.take(), expected);
        EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), copied)), copies);
        // Refused includes are removed from the text, unlike one without a closing bracket, which
        // stays as written.
        EXPECT_EQ(text.find("#include"), std::string::npos);
    }
}

} // namespace
