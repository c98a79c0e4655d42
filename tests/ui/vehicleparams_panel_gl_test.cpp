// The vehicle parameters window in whole frames of the library: it closes with its vehicle, its buttons and what
// they post, the screen windows of the train's cab and the vehicle's picture with its marks.

#include "tests/ui/ui_frame.h"

#include "application/command.h"
#include "application/command_queue.h"
#include "cab/driver_cab.h"
#include "cab/train_table.h"
#include "physics/vehicle_parameters.h"
#include "tests/support/saved_value.h"
#include "tests/ui/debug_vehicles.h"
#include "tests/ui/driving_fixture.h"
#include "tests/ui/hover_walk.h"
#include "ui/vehicleparams_panel.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/vehicle_table.h"

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace
{

using driving_test::take_posted;

// ImGui shows the part before ### as the title and builds the window's ID from ### onwards. The
// window's name keeps the whole string, so the whole string is needed to find it.
std::string const window_label = "Vehicle parameters: loco###Vehicle parameters: loco";

// An uncompressed 32-bit picture of the size, in one colour.
void write_picture(std::string const& Path, int Width, int Height)
{
    // The stream creates the file but no folders, so the caller has to make the directory first.
    std::ofstream file(Path, std::ios::binary);
    // Width and height take two bytes each, the low byte first. A width of 256 gives 0 and 1, and
    // a height of 59 gives 59 and 0.
    std::uint8_t const header[18]{0,
                                  0,
                                  2,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0,
                                  static_cast<std::uint8_t>(Width & 0xFF),
                                  static_cast<std::uint8_t>(Width >> 8),
                                  static_cast<std::uint8_t>(Height & 0xFF),
                                  static_cast<std::uint8_t>(Height >> 8),
                                  32,
                                  8};
    file.write(reinterpret_cast<char const*>(header), sizeof(header));
    // Every pixel is the same, so the order of rows and columns does not matter. A 256 x 59
    // picture adds 15104 pixels of four bytes, 60416 bytes in all, after the 18 of the header.
    for (int i = 0; i < Width * Height; ++i)
    {
        std::uint8_t const pixel[4]{40, 120, 200, 255};
        file.write(reinterpret_cast<char const*>(pixel), sizeof(pixel));
    }
}

class vehicleparams_frames : public ui_frames
{
protected:
    vehicleparams_frames()
    {
        // Posted commands outlive a single test, so leftovers are thrown away before anything is
        // counted.
        take_posted();
        auto made = debug_test::make_vehicle("emu", "loco");
        // The plain pointer is taken before the move, which leaves the local owner null. It stays
        // valid until the vehicle table is cleared.
        loco = made.get();
        simulation::Vehicles.insert(std::move(made));
    }
    // This body runs before the layer member and the ui_frames base are destroyed, so the panels
    // go while the rest of the fixture still stands. The queue is emptied last, so that commands
    // posted by the test or during this teardown do not reach the next one.
    ~vehicleparams_frames() override
    {
        layer.clear_panels();
        simulation::Vehicles.clear();
        simulation::Trains.clear();
        take_posted();
    }

    // starts the library and opens the window, 700 x 640 so that all of it shows
    void open()
    {
        start();
        auto panel = std::make_unique<ui::vehicleparams_panel>("loco");
        panel->size = {700, 640};
        layer.add_external_panel(std::move(panel));
        frames(layer, 2);
    }
    // Gives null when the window was not drawn, which the closing test relies on, so callers check
    // the result before using its position.
    ImGuiWindow* panel_window() { return shown_window(window_label); }

    // the labelled items met moving the pointer from one point of the window to another (window coordinates)
    std::vector<std::pair<std::string, ImVec2>> walk(std::vector<std::string> const& Labels, ImVec2 From, ImVec2 To)
    {
        // This local hides the fixture's member of the same name, hence this->window below
        // wherever the GLFW window is meant.
        ImGuiWindow* window = panel_window();
        if (window == nullptr)
        {
            ADD_FAILURE() << "no window";
            return {};
        }
        // The path is given relative to the window and is shifted by its position on the way in.
        // The points that come back are not relative: find subtracts the window position from them
        // again.
        auto const met = hover_walk(
            this->window.get(), [this] { frame(layer); }, window->ID, Labels,
            ImVec2(window->Pos.x + From.x, window->Pos.y + From.y), ImVec2(window->Pos.x + To.x, window->Pos.y + To.y));
        // The pointer is parked in the far corner and one more frame is run, so that the last item
        // walked over stops being hovered. Some items act on hover alone, as the brake releaser
        // does.
        glfwSetCursorPos(this->window.get(), width - 5, height - 5);
        frame(layer);
        return met;
    }
    // down the left edge of the contents
    std::vector<std::pair<std::string, ImVec2>> walk_down(std::vector<std::string> const& Labels)
    {
        return walk(Labels, ImVec2(30.f, 20.f), ImVec2(30.f, 635.f));
    }
    // The point of the labelled item, looked for down the left edge and then along the row of the first item of
    // its line.
    std::optional<ImVec2> find(std::string const& Label, std::string const& FirstOfLine)
    {
        // The first walk yields only the height of the line, through the item at its left end. The
        // second walk goes along that height to the wanted item. If either walk misses, the result
        // is empty.
        for (auto const& [label, at] : walk_down({FirstOfLine}))
        {
            ImGuiWindow const* window = panel_window();
            float const y = at.y - window->Pos.y;
            // This walk may cross items that post commands when hovered, so the tests empty the
            // queue after find and before they act.
            for (auto const& [found, point] : walk({Label}, ImVec2(20.f, y), ImVec2(690.f, y)))
            {
                return point;
            }
        }
        return std::nullopt;
    }
    // Keeps the order in which the items were met, so comparing with a list of labels also checks
    // their order from top to bottom.
    static std::vector<std::string> names(std::vector<std::pair<std::string, ImVec2>> const& Met)
    {
        std::vector<std::string> result;
        for (auto const& [label, at] : Met)
        {
            result.push_back(label);
        }
        return result;
    }

    // Owned by simulation::Vehicles and left dangling once that table is cleared.
    TDynamicObject* loco{nullptr};
    ui_layer layer;
};

TEST_F(vehicleparams_frames, the_window_closes_once_its_vehicle_is_gone)
{
    open();
    ASSERT_NE(panel_window(), nullptr);
    // This destroys the vehicle, so loco must not be used from here on. The panel was given only a
    // name, and a single frame is enough for it to close and for the layer to drop it.
    simulation::Vehicles.clear();
    frame(layer);
    EXPECT_EQ(panel_window(), nullptr) << "nothing drawn for a vehicle that is gone";
    EXPECT_TRUE(layer.owned_panels.empty()) << "the layer deleted the closed window";
}

TEST_F(vehicleparams_frames, the_move_buttons_show_only_while_the_vehicle_stands)
{
    open();
    std::vector<std::string> const labels{"Radiostop", "Refill main tank", "Move +500m"};
    EXPECT_EQ(names(walk_down(labels)), labels);
    // The speed is negative so that the sign matters: a bare comparison with a small positive
    // limit would take -0.02 for standing still.
    loco->Physics->Velocity = -0.02;
    EXPECT_EQ(names(walk_down(labels)), (std::vector<std::string>{"Radiostop", "Refill main tank"}));
    loco->Physics->Velocity = 0.0;

    // Both buttons stand on one line that begins with "Move +500m", so that label leads to either
    // of them.
    for (auto const& [label, value] : {std::pair<char const*, double>{"Move +500m", 500.0}, {"Move -500m", -500.0}})
    {
        auto const at = find(label, "Move +500m");
        ASSERT_TRUE(at.has_value()) << label;
        // Drops whatever the walks posted, so that the count of one below is the click alone.
        take_posted();
        click(layer, at->x, at->y);
        auto const posted = take_posted();
        ASSERT_EQ(posted.size(), 1u) << label;
        EXPECT_EQ(posted[0].command, command_named("trainsetmove"));
        // The two buttons post the same command and differ only in the sign of the distance.
        EXPECT_EQ(posted[0].param1, value);
        EXPECT_EQ(posted[0].action, command_press);
        EXPECT_EQ(posted[0].text, "loco");
    }
}

TEST_F(vehicleparams_frames, hovering_the_releaser_releases_and_leaving_it_ends_the_release_once)
{
    open();
    auto const at = find("independent brake releaser", "Refill main tank");
    ASSERT_TRUE(at.has_value());
    take_posted();
    glfwSetCursorPos(window.get(), at->x, at->y);
    // Three frames are run and two presses are enough, which leaves room for a frame that passes
    // before the hover is noticed.
    frames(layer, 3);
    auto posted = take_posted();
    ASSERT_GE(posted.size(), 2u) << "a press in every frame of the hover";
    for (auto const& record : posted)
    {
        EXPECT_EQ(record.command, command_named("consistreleaser"));
        EXPECT_EQ(record.action, command_press);
        EXPECT_EQ(record.text, "loco");
    }
    glfwSetCursorPos(window.get(), width - 5, height - 5);
    // Three frames without hover must give one release in total. A panel that posted a release in
    // every frame without hover would send more.
    frames(layer, 3);
    posted = take_posted();
    ASSERT_EQ(posted.size(), 1u) << "never clicked, the release still ends once";
    EXPECT_EQ(posted[0].command, command_named("consistreleaser"));
    EXPECT_EQ(posted[0].action, command_release);
}

TEST_F(vehicleparams_frames, reset_position_sends_the_consist_to_its_track_and_repairs_it)
{
    open();
    auto const at = find("Reset position", "Radiostop");
    ASSERT_TRUE(at.has_value());
    take_posted();
    click(layer, at->x, at->y);
    auto const posted = take_posted();
    // The order counts: the consist is sent to its track first and repaired second.
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].command, command_named("consistteleport"));
    EXPECT_EQ(posted[0].text, "loco%") << "a vehicle placed on no track";
    EXPECT_EQ(posted[1].command, command_named("resetconsist"));
    EXPECT_EQ(posted[1].text, "loco");
}

// The child window of the vehicle's picture drawn in the last frame, or null.
ImGuiWindow* picture_window()
{
    // ImGui's list also keeps windows that were not drawn lately, so the active flag is checked as
    // well. A child window's name is made of its parent's name, a slash, its own name and an ID,
    // which is why "/mini_" is searched for inside the name.
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
    {
        if (window->Active && std::string(window->Name).find("/mini_") != std::string::npos)
        {
            return window;
        }
    }
    return nullptr;
}

// Depends on no picture file being present. The next test writes one, under a path relative to the
// working directory.
TEST_F(vehicleparams_frames, without_its_picture_the_vehicle_has_no_picture_and_no_marks)
{
    open();
    EXPECT_EQ(picture_window(), nullptr);
}

TEST_F(vehicleparams_frames, the_picture_shows_the_battery_mark_where_the_grid_puts_it)
{
    std::filesystem::create_directories("textures");
    // The picture is written before the window opens, so it is already there when the panel first
    // draws.
    write_picture("textures/vehicle_mini.tga", 256, 59);
    loco->Physics->BatterySwitch = true;
    open();
    ImGuiWindow* picture = picture_window();
    ASSERT_NE(picture, nullptr);
    EXPECT_NEAR(picture->Size.y / picture->Size.x, 59.f / 256.f, 0.01f);
    int const first = 0; // the first mark: no pantograph is up
    // Rebuilds the ID the way ImGui nests them: the picture window's ID seeds the hash of the
    // mark's index, and that result seeds the hash of the label. A change in the order of the
    // marks changes the index and with it this ID.
    ImGuiID const mark = ImHashStr("bat.", 0, ImHashData(&first, sizeof(first), picture->ID));
    // Marks are placed on a grid of 512 x 118 whatever the drawn size. The point (120, 55) lies
    // 0.234 of the way across and 0.466 of the way down, so on a picture drawn 256 wide it is 60
    // pixels in.
    glfwSetCursorPos(window.get(), picture->Pos.x + 120.f / 512.f * picture->Size.x,
                     picture->Pos.y + 55.f / 118.f * picture->Size.y);
    frames(layer, 2);
    EXPECT_EQ(ImGui::GetCurrentContext()->HoveredId, mark) << "the mark centred on its grid point";
}

TEST_F(vehicleparams_frames, a_screen_window_for_each_cab_screen_the_settings_name)
{
    auto cab = std::make_unique<TDriverCab>();
    cab->Vehicle = loco;
    cab_screen screen;
    screen.renderer = "screen.py";
    cab->BindScreen(screen);
    simulation::Trains.insert(std::move(cab), "loco");
    saved_value<std::vector<python_viewport_config>> viewports{Global.python_viewport};
    std::string const screen_label = "Screen##none";
    struct row
    {
        std::string surface;
        glm::vec2 scale;
        bool shown;
    };
    open();
    // Only the first row meets both conditions. The second names a surface that the cab's screen
    // does not have, and the third names the right one but has a zero scale on one axis.
    for (row const& r :
         {row{"none", {1.f, 1.f}, true}, row{"other", {1.f, 1.f}, false}, row{"none", {0.f, 1.f}, false}})
    {
        Global.python_viewport = {python_viewport_config{r.surface, "", 400, 300, {0.f, 0.f}, r.scale}};
        frames(layer, 2);
        ImGuiWindow const* shown = shown_window(screen_label);
        EXPECT_EQ(shown != nullptr, r.shown) << r.surface << " " << r.scale.x;
        if (shown != nullptr)
        {
            // The entry is 400 x 300, so the height has to be 300 / 400 = 0.75 of the width.
            EXPECT_NEAR(shown->Size.y / shown->Size.x, 0.75f, 0.02f) << "the height follows the entry's aspect";
        }
    }
}

} // namespace
