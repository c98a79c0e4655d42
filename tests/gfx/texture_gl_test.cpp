// Textures on a real graphics context: an OpenGL 3.3 core one and an OpenGL ES 3.0 one, each test in both.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "gfx/texture_manager.h"
#include "tests/gfx/gl_calls.h"
#include "tests/gfx/texture_files.h"
#include "tests/support/gl_context.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_clock.h"

using namespace texture_files;

namespace
{

// GoogleTest calls this for both parameters to build the last part of the test's name, so the two
// kinds must give different names made of letters, digits and underscores.
std::string context_name(::testing::TestParamInfo<gl_context_kind> const& info)
{
    return gl_context_name(info.param);
}

// The settings the textures read, put back after every test.
struct texture_settings
{
    // The initialisers copy the globals when the object is made, so it has to exist before a test
    // changes any of them.
    bool compresstex{Global.compresstex};
    bool sweep{Global.gfx_resource_sweep};
    bool move{Global.gfx_resource_move};
    bool gles{Global.gfx_usegles};
    std::string path{Global.texture_path};
    float anisotropy{Global.anisotropicfiltering};

    // Runs as well when an ASSERT_ leaves the test early, so a changed setting does not reach the
    // next test in the same process.
    ~texture_settings()
    {
        Global.anisotropicfiltering = anisotropy;
        Global.compresstex = compresstex;
        Global.gfx_resource_sweep = sweep;
        Global.gfx_resource_move = move;
        Global.gfx_usegles = gles;
        Global.texture_path = path;
    }
};

// Each test gets a context, a texture store and a scratch folder of its own. The store needs a
// current context from its first upload to its end, which fixes the order of steps in SetUp() and
// TearDown().
class texture_gl_test : public ::testing::TestWithParam<gl_context_kind>
{
protected:
    void SetUp() override
    {
        // Comes first: the check below and the calls into opengl_texture ask the current context.
        m_context = std::make_unique<test_gl_context>(GetParam());
        // A failure here leaves SetUp() and skips the test body, but TearDown() still runs;
        // `textures` is empty then, and resetting an empty pointer does nothing.
        ASSERT_EQ(epoxy_is_desktop_gl(), !gles());
        Global.gfx_usegles = gles();
        // With the sweep on, update() may release idle textures; with move off, the image stays in
        // memory after its upload. Tests that need other values set them themselves.
        Global.gfx_resource_sweep = true;
        Global.gfx_resource_move = false;
        Global.compresstex = false;
        std::filesystem::create_directory("textures");
        opengl_texture::query_context();
        // The cache is static and outlives a context. Names start over in a new context, so an
        // entry left by the test before could match a new texture and its bind would be skipped.
        opengl_texture::reset_unit_cache();
        textures = std::make_unique<texture_manager>();
    }
    void TearDown() override
    {
        // the textures go while their context is there
        textures.reset();
        m_context.reset();
    }

    bool gles() const { return GetParam() == gl_context_kind::es_30; }

    // a level parameter of the texture, read without disturbing what the units hold
    GLint level_parameter(opengl_texture const& texture, GLenum parameter, GLint level = 0)
    {
        // The bind below goes straight to OpenGL, past the unit cache. Without putting the old
        // texture back, the cache and the active unit would disagree and later binds could be
        // skipped wrongly. Only the GL_TEXTURE_2D binding is saved, so this works for plain 2D
        // textures and not for arrays or multisampled ones.
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, texture.native_handle());
        GLint value = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, parameter, &value);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
        return value;
    }
    // Wrap, filter and level settings belong to the whole texture, so no level is asked for; the
    // binding is saved and put back as in level_parameter().
    GLint texture_parameter(opengl_texture const& texture, GLenum parameter)
    {
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, texture.native_handle());
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
        return value;
    }

    // level 0 of an uncompressed texture as RGBA bytes
    bytes read_back(opengl_texture const& texture)
    {
        // Four bytes a pixel make each row a multiple of 4, so OpenGL's default pack alignment
        // adds no padding. The row that was uploaded first comes first.
        bytes pixels(static_cast<std::size_t>(texture.width()) * texture.height() * 4);
        GLint previous_texture = 0;
        GLint previous_framebuffer = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous_texture);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous_framebuffer);
        if (gles())
        {
            // OpenGL ES has no glGetTexImage, so the texture is attached to a temporary
            // framebuffer and its pixels are read from there. This needs a format that can be
            // rendered to, which is why the framebuffer status is checked.
            GLuint framebuffer = 0;
            glGenFramebuffers(1, &framebuffer);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
            glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.native_handle(),
                                   0);
            EXPECT_EQ(glCheckFramebufferStatus(GL_READ_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
            glReadPixels(0, 0, texture.width(), texture.height(), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous_framebuffer));
            glDeleteFramebuffers(1, &framebuffer);
        }
        else
        {
            glBindTexture(GL_TEXTURE_2D, texture.native_handle());
            glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous_texture));
        }
        return pixels;
    }

    // the texture bound to GL_TEXTURE_2D of the unit, the active unit left as it was
    GLuint bound_texture(int unit)
    {
        // Asks OpenGL and not the unit cache, so a test can compare the two. The binding query
        // answers for the active unit, hence the switch there and back.
        GLint active = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glActiveTexture(static_cast<GLenum>(active));
        return static_cast<GLuint>(bound);
    }

    // The `true` has the file read at once, not at the first bind. A null handle is recorded as a
    // failure together with the name, but does not stop the test.
    opengl_texture& load(std::string const& name, int hint = GL_SRGB_ALPHA)
    {
        auto const handle = textures->create(name, true, hint);
        EXPECT_NE(handle, null_texture_handle) << name;
        return textures->texture(handle);
    }

    texture_settings settings;
    // The tests reach the same files through folder.path() and through relative "textures/..."
    // paths, so the working directory has to be this folder while a test runs.
    scratch_folder folder{"kq29-texture-gl-"};
    std::unique_ptr<texture_manager> textures;

private:
    // Members are destroyed in reverse order, so this one would go before `textures`. That is why
    // TearDown() resets both by hand, the store first.
    std::unique_ptr<test_gl_context> m_context;
};

// Asked for a generic compressed format, the driver chooses a specific one, so a family is
// accepted and not one value. The S3TC sRGB formats have consecutive values, which lets a range
// cover them.
bool is_srgb_compressed(GLint format)
{
    return format == GL_COMPRESSED_SRGB || format == GL_COMPRESSED_SRGB_ALPHA ||
           (format >= GL_COMPRESSED_SRGB_S3TC_DXT1_EXT && format <= GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT);
}

// Each byte is index * 37 + seed modulo 256: seed 3 gives 3, 40, 77, 114. As 37 is odd, 256 bytes
// in a row all differ, so within a picture of up to 8 × 8 a swapped channel or row shows. Two
// seeds less than 256 apart differ in every byte.
bytes pattern(int width, int height, int seed)
{
    bytes out(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t index = 0; index < out.size(); ++index)
    {
        out[index] = static_cast<std::uint8_t>(index * 37 + seed);
    }
    return out;
}

TEST_P(texture_gl_test, uploads_take_the_internal_format_of_the_tables)
{
    // 4 × 4 pictures: RGBA bytes from memory, and BGR pixels from a 24-bit TGA
    auto const rgba = pattern(4, 4, 3);
    imagemagick("-size 4x4 gradient:red-blue -type TrueColor", folder.path() / "textures" / "bgr.tga");
    struct upload_case
    {
        // Chooses the source of the pixels: the TGA file through the store, or the RGBA bytes
        // through make_from_memory().
        bool from_tga;
        int hint;
        bool compresstex;
        GLint uncompressed; // the internal format expected when the upload is not compressed
    };
    // For BGR pixels with the sRGB hint, OpenGL ES is expected to use the format with alpha.
    // GL_SRGB8 cannot be rendered to in OpenGL ES 3.0, so read_back() could not read it; GL_RGB8
    // can, and stays the same in both contexts.
    std::vector<upload_case> const cases{
        {false, GL_SRGB_ALPHA, false, GL_SRGB8_ALPHA8},
        {false, GL_SRGB_ALPHA, true, GL_SRGB8_ALPHA8},
        {false, GL_RGBA, false, GL_RGBA8},
        {true, GL_SRGB_ALPHA, false, gles() ? GL_SRGB8_ALPHA8 : GL_SRGB8},
        {true, GL_SRGB_ALPHA, true, gles() ? GL_SRGB8_ALPHA8 : GL_SRGB8},
        {true, GL_RGB, false, GL_RGB8},
    };
    int count = 0;
    for (auto const& upload : cases)
    {
        SCOPED_TRACE(::testing::Message() << "case " << count);
        Global.compresstex = upload.compresstex;
        opengl_texture* texture = nullptr;
        // Made in every round, also when the file is used, so that it lives until the end of the
        // round: `texture` may point to it long after the branch below.
        opengl_texture from_memory("memory", "", "", upload.hint);
        if (upload.from_tga)
        {
            // one file per case: the name of a texture made once gives that texture again
            std::string const name = "bgr" + std::to_string(count);
            std::filesystem::copy_file("textures/bgr.tga", "textures/" + name + ".tga");
            texture = &load(name, upload.hint);
        }
        else
        {
            from_memory.make_from_memory(4, 4, rgba.data());
            texture = &from_memory;
        }
        // Counted before the checks because the compressed case leaves the round by `continue`.
        // Counted at the end, case 5 would take the name "bgr4" again and copy_file would throw on
        // the existing file.
        ++count;
        ASSERT_TRUE(texture->create());
        GLint const internal_format = level_parameter(*texture, GL_TEXTURE_INTERNAL_FORMAT);
        GLint const compressed = level_parameter(*texture, GL_TEXTURE_COMPRESSED);
        // OpenGL ES has no generic compressed formats: data goes up uncompressed whatever "compresstex" says
        if (upload.compresstex && !gles())
        {
            EXPECT_EQ(compressed, GL_TRUE);
            EXPECT_TRUE(is_srgb_compressed(internal_format)) << std::hex << internal_format;
            // Compression loses detail, so the pixels are not compared with the source.
            continue;
        }
        EXPECT_EQ(compressed, GL_FALSE);
        EXPECT_EQ(internal_format, upload.uncompressed) << std::hex << internal_format;
        auto expected = rgba;
        if (upload.from_tga)
        {
            // ImageMagick gives the top row first while the texture holds the bottom row first, so
            // row 0 of the decode is expected as row 3.
            expected = flip_rows(imagemagick_rgba(folder.path() / "textures" / "bgr.tga"), 4, 4);
        }
        EXPECT_EQ(read_back(*texture), expected);
    }
    // OpenGL keeps an error until it is read, so one check at the end covers the calls of the
    // whole test.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(texture_gl_test, compressed_files_go_up_level_by_level_in_their_own_format)
{
    // 16 × 8 with four levels: the chain stops at 2 × 1 and is still complete
    imagemagick("-size 16x8 gradient:red-blue -define dds:compression=dxt1 -define dds:mipmaps=3",
                folder.path() / "textures" / "Wall.dds");
    // The name differs from the file "Wall.dds" in the case of its letters and carries traits
    // after the colon; it has to find the file all the same.
    auto& wall = load("Textures/Wall.DDS:st");
    ASSERT_TRUE(wall.bind(0));
    EXPECT_EQ(level_parameter(wall, GL_TEXTURE_INTERNAL_FORMAT), GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT);
    EXPECT_EQ(level_parameter(wall, GL_TEXTURE_WIDTH, 3), 2);
    EXPECT_EQ(level_parameter(wall, GL_TEXTURE_HEIGHT, 3), 1);
    // Levels 0 to 3 are 16 × 8, 8 × 4, 4 × 2 and 2 × 1. A full chain would go on to 1 × 1, so
    // without this limit a mipmap filter would find the texture incomplete.
    EXPECT_EQ(texture_parameter(wall, GL_TEXTURE_MAX_LEVEL), 3);
    // the traits clamp both coordinates
    EXPECT_EQ(texture_parameter(wall, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(texture_parameter(wall, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);

    // Blocks of 16 bytes cover 4 × 4 pixels: the 8 × 8 level takes four, 64 bytes, and the 4 × 4
    // level one, 16 bytes.
    write_bytes("textures/etc.ktx", ktx_file(0x9278, 8, 8, {bytes(64, 0x21), bytes(16, 0x43)}));
    auto& etc = load("etc", GL_RGBA);
    ASSERT_TRUE(etc.bind(1));
    EXPECT_EQ(level_parameter(etc, GL_TEXTURE_INTERNAL_FORMAT), GL_COMPRESSED_RGBA8_ETC2_EAC);
    EXPECT_EQ(level_parameter(etc, GL_TEXTURE_WIDTH, 1), 4);
    // No traits in the name, so the coordinates repeat, unlike those of the wall above.
    EXPECT_EQ(texture_parameter(etc, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(texture_gl_test, the_software_rasteriser_filters_trilinearly_whatever_anisotropy_is_set)
{
    // the tests draw with Mesa's llvmpipe, whose anisotropic filter costs seconds a frame at a textured horizon
    std::string const renderer = reinterpret_cast<char const*>(glGetString(GL_RENDERER));
    // The expectations below hold for this renderer only, so another one stops the test here.
    ASSERT_TRUE(renderer.starts_with("llvmpipe")) << renderer;
    Global.anisotropicfiltering = 8.f;
    // SetUp() has already queried the context under the old setting, so it is queried again with
    // the new one.
    opengl_texture::query_context();
    opengl_texture texture("memory", "", "", GL_SRGB_ALPHA);
    auto const pixels = pattern(4, 4, 1);
    texture.make_from_memory(4, 4, pixels.data());
    ASSERT_TRUE(texture.create());
    EXPECT_EQ(texture_parameter(texture, GL_TEXTURE_MAX_ANISOTROPY), 1);
    EXPECT_EQ(texture_parameter(texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(texture_gl_test, binding_goes_through_the_unit_cache)
{
    // No file is written for these two: names beginning with "make:" give textures that can be
    // bound without one.
    auto const a = textures->create("make:a");
    auto const b = textures->create("make:b");
    textures->bind(2, a);
    textures->bind(5, b);
    auto const& first = textures->texture(a);
    auto const& second = textures->texture(b);
    ASSERT_TRUE(first.is_ready());
    EXPECT_EQ(bound_texture(2), first.native_handle());
    EXPECT_EQ(bound_texture(5), second.native_handle());
    EXPECT_EQ(opengl_texture::unit_cache().units[2], first.native_handle());
    EXPECT_EQ(opengl_texture::unit_cache().units[5], second.native_handle());
    // the texture was made on the unit it went to: nothing else changed
    EXPECT_EQ(bound_texture(0), 0u);

    // a repeated bind issues no call
    {
        gl_call_log log;
        textures->bind(2, a);
        textures->bind(5, b);
        // A negative unit is ignored and issues no call either.
        textures->bind(-1, a);
        EXPECT_TRUE(log.take().empty());
        // The counterpart to the empty log: a bind that does change the unit is recorded, so the
        // log really sees the calls.
        textures->bind(5, a);
        EXPECT_FALSE(log.take().empty());
    }
    EXPECT_EQ(bound_texture(5), first.native_handle());

    // handle 0 empties the unit
    textures->bind(2, null_texture_handle);
    EXPECT_EQ(bound_texture(2), 0u);
    EXPECT_EQ(opengl_texture::unit_cache().units[2], 0u);

    // a texture whose file did not load binds no texture
    write_bytes("textures/broken.tex", bytes{'R', 'G', 'B', 'A', 9, 0, 0, 0, 9, 0, 0, 0});
    auto const broken = textures->create("broken");
    // Unit 5 still holds the first texture here, so reading 0 afterwards shows that the unit was
    // emptied and not just left alone.
    textures->bind(5, broken);
    EXPECT_EQ(bound_texture(5), 0u);
    // also once the sweep has passed over it
    textures->texture(broken).release();
    // Fills unit 5 again; otherwise the 0 from the check before would still be there and the next
    // one would prove nothing.
    textures->bind(5, a);
    textures->bind(5, broken);
    EXPECT_EQ(bound_texture(5), 0u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(texture_gl_test, an_idle_texture_is_released_and_made_again_at_its_next_bind)
{
    auto const rgba = pattern(4, 4, 9);
    bytes file{'R', 'G', 'B', 'A'};
    put_u32(file, 4, 4);
    put_u32(file, 8, 4);
    file.insert(file.end(), rgba.begin(), rgba.end());
    write_bytes("textures/idle.tex", file);

    // with the image kept in memory, and with it read back from the graphics card when released
    for (bool const move : {false, true})
    {
        SCOPED_TRACE(move ? "read back" : "kept");
        Global.gfx_resource_move = move;
        test_clock clock(1000 * test_clock::ns_per_s);
        // A store for each round, so "idle" is read afresh under the round's setting. It is
        // declared after the clock and so destroyed before it.
        texture_manager store;
        auto const idle = store.create("idle");
        auto const busy = store.create("make:busy");
        store.bind(0, idle);
        store.bind(1, busy);
        auto& texture = store.texture(idle);
        ASSERT_TRUE(texture.is_ready());
        // With move on, the image leaves memory once it is uploaded; with it off, it stays.
        EXPECT_EQ(texture.data_state, move ? texture_data_state::none : texture_data_state::loaded);

        // 599 after its bind the idle texture must survive the sweep; 2 later, at 601, it must go.
        // The busy one, bound in between, has been unused for only 2 by then.
        clock.advance(599);
        store.update();
        EXPECT_TRUE(texture.is_ready());
        store.bind(1, busy); // used after that sweep

        clock.advance(2);
        store.update();
        EXPECT_FALSE(texture.is_ready());
        EXPECT_EQ(texture.native_handle(), opengl_texture::no_name);
        EXPECT_TRUE(store.texture(busy).is_ready());
        // Both ways end with the image in memory: it never left, or release() read it back before
        // deleting the texture.
        EXPECT_EQ(texture.data_state, texture_data_state::loaded);
        // Unknown is not the same as empty: the entry matches no texture, so the next bind to unit
        // 0 is really issued.
        EXPECT_EQ(opengl_texture::unit_cache().units[0], texture_unit_cache::unknown);

        store.bind(0, idle);
        ASSERT_TRUE(texture.is_ready());
        EXPECT_EQ(bound_texture(0), texture.native_handle());
        // With move on, these bytes have gone to the graphics card, back to memory and up again,
        // and must come through unchanged.
        EXPECT_EQ(read_back(texture), rgba);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(texture_gl_test, a_texture_made_without_its_file_reads_it_at_its_first_bind)
{
    auto const rgba = pattern(2, 2, 3);
    bytes file{'R', 'G', 'B', 'A'};
    put_u32(file, 4, 2);
    put_u32(file, 8, 2);
    file.insert(file.end(), rgba.begin(), rgba.end());
    write_bytes("textures/later.tex", file);

    // The `false` leaves the file unread: the handle is valid, but there is neither an image nor
    // an OpenGL texture yet.
    auto const later = textures->create("later", false);
    auto& texture = textures->texture(later);
    EXPECT_EQ(texture.data_state, texture_data_state::none);
    EXPECT_FALSE(texture.is_ready());

    textures->bind(3, later);
    ASSERT_TRUE(texture.is_ready());
    EXPECT_EQ(bound_texture(3), texture.native_handle());
    EXPECT_EQ(read_back(texture), rgba);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(texture_gl_test, deleting_the_textures_forgets_what_the_units_hold)
{
    auto const first = textures->create("make:first");
    textures->bind(4, first);
    // Copied, because the texture it belongs to is gone after delete_textures().
    GLuint const name = textures->texture(first).native_handle();
    ASSERT_EQ(opengl_texture::unit_cache().units[4], name);

    textures->delete_textures();
    EXPECT_NE(opengl_texture::unit_cache().units[4], name);

    // a new texture that gets the freed name again is really bound, not skipped as already there
    auto const second = textures->create("make:second");
    textures->bind(4, second);
    EXPECT_EQ(bound_texture(4), textures->texture(second).native_handle());
    EXPECT_EQ(opengl_texture::unit_cache().units[4], textures->texture(second).native_handle());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(texture_gl_test, update_from_memory_uploads_at_once)
{
    auto const small = pattern(2, 2, 5);
    opengl_texture texture("screen", "", "", 0);
    texture.make_from_memory(2, 2, small.data());
    // Uploads the 2 × 2 picture first, so that the update below has to change the size of a
    // texture already in use.
    ASSERT_TRUE(texture.bind(0));

    auto const first = pattern(8, 8, 11);
    texture.update_from_memory(8, 8, first.data());
    EXPECT_EQ(texture.width(), 8);
    // With a hint of 0 the picture still goes up as sRGB with alpha.
    EXPECT_EQ(texture.data.format, GL_SRGB8_ALPHA8);
    EXPECT_EQ(level_parameter(texture, GL_TEXTURE_INTERNAL_FORMAT), GL_SRGB8_ALPHA8);
    EXPECT_EQ(read_back(texture), first);
    auto const name = texture.native_handle();

    // the same size again goes into the same texture
    auto const second = pattern(8, 8, 12);
    texture.update_from_memory(8, 8, second.data());
    EXPECT_EQ(texture.native_handle(), name);
    EXPECT_EQ(read_back(texture), second);

    // released and made again, it shows the latest picture
    texture.release();
    // A texture made again from the first picture would be 2 wide, so the width of 8 and the
    // pixels show that the update replaced the stored image too.
    ASSERT_TRUE(texture.bind(0));
    EXPECT_EQ(texture.width(), 8);
    EXPECT_EQ(read_back(texture), second);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(texture_gl_test, render_targets_are_made_at_once)
{
    opengl_texture colour;
    // Size, layers, samples: one of each gives a plain 2D texture. It is ready with no bind() or
    // create() after it.
    colour.alloc_rendertarget(GL_RGBA8, GL_RGBA, 64, 32, 1, 1, GL_CLAMP_TO_EDGE);
    EXPECT_TRUE(colour.is_ready());
    EXPECT_EQ(colour.target, GL_TEXTURE_2D);
    EXPECT_EQ(level_parameter(colour, GL_TEXTURE_WIDTH), 64);
    EXPECT_EQ(level_parameter(colour, GL_TEXTURE_HEIGHT), 32);
    EXPECT_EQ(texture_parameter(colour, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);

    opengl_texture layered;
    // Three layers make it an array, and four samples below make it multisampled. For both only
    // `target` is checked for the kind, as level_parameter() and texture_parameter() bind to
    // GL_TEXTURE_2D.
    layered.alloc_rendertarget(GL_RGBA8, GL_RGBA, 16, 16, 3, 1, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(layered.target, GL_TEXTURE_2D_ARRAY);

    opengl_texture multisampled;
    multisampled.alloc_rendertarget(GL_RGBA8, GL_RGBA, 16, 16, 1, 4, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(multisampled.target, GL_TEXTURE_2D_MULTISAMPLE);
    EXPECT_TRUE(multisampled.is_ready());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Without this the TEST_P bodies would be run for no context. Each becomes two tests, told apart
// by the suffix from context_name().
INSTANTIATE_TEST_SUITE_P(contexts, texture_gl_test, ::testing::Values(gl_context_kind::core_33, gl_context_kind::es_30),
                         context_name);

} // namespace
