// The camera preview's texture in whole frames: every frame the capture program writes is uploaded once, as it
// came, and read back from the texture.

#include "tests/ui/ui_frame.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/saved_value.h"
#include "ui/cameraview_panel.h"

namespace
{

// Holds the address of the panel, so the panel must outlive the layer. The test declares the panel
// first for that reason.
class preview_layer : public ui_layer
{
public:
    explicit preview_layer(ui::cameraview_panel& Panel) { panels = {&Panel}; }
};

class preview_frames : public ui_frames
{
protected:
    saved_value<std::string> command{Global.extcam_cmd};
    saved_value<std::array<int, 2>> resolution{Global.extcam_res, std::array<int, 2>{4, 2}};
    saved_value<bool> mipmaps{Global.python_mipmaps, true};
};

TEST_F(preview_frames, each_frame_is_uploaded_as_it_came)
{
    start();
    // two frames of 4 x 2 pixels, the second a gradient, a while apart
    write_file("producer.py", "import sys, time\n"
                              "out = sys.stdout.buffer\n"
                              "out.write(bytes([200]) * 24); out.flush(); time.sleep(0.4)\n"
                              "out.write(bytes(range(24))); out.flush(); time.sleep(0.4)\n");
    // One frame is 4 * 2 * 3 = 24 bytes. The first is filled with 200 and the second holds 0 to
    // 23, so in the second each byte equals its own index.
    Global.extcam_cmd = "python3 producer.py";
    ui::cameraview_panel panel;
    panel.is_open = true;
    preview_layer layer(panel);
    auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The deadline turns a capture program that never delivers into a failed assertion instead of
    // an endless loop. A panel that uploaded on every drawn frame would leave the loop early with
    // the first frame still in the texture, and the byte check would then read 200.
    while (panel.frames_uploaded() < 2 && std::chrono::steady_clock::now() < until)
    {
        frame(layer);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(panel.frames_uploaded(), 2) << "one upload for each frame";
    ASSERT_NE(panel.texture_name(), 0u);
    std::vector<unsigned char> texels(24);
    glBindTexture(GL_TEXTURE_2D, panel.texture_name());
    // Rows are read back without padding, so the 24 bytes lie next to each other whatever the row
    // length.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    // A gradient also shows the order of rows and channels: flipped rows would begin with 12, and
    // swapped red and blue with 2, 1, 0.
    for (int byte = 0; byte < 24; ++byte)
    {
        EXPECT_EQ(texels[static_cast<std::size_t>(byte)], byte) << byte;
    }
    GLint format = 0;
    // In an sRGB format the stored bytes are decoded only when the texture is sampled, so the
    // bytes read back above are still those the program wrote.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(format, GL_SRGB8);
}

} // namespace
