// The training report window in whole frames: the start button starts the training, the end button opens the
// modal, which closes itself with the form reset once the report is written, or shows the failure until "OK".

#include "tests/ui/ui_frame.h"

#include <ctime>
#include <filesystem>
#include <string>

#include "tests/support/files.h"
#include "ui/trainingcard_panel.h"

namespace
{

class training_layer : public ui_layer
{
public:
    explicit training_layer(trainingcard_panel& Panel) { panels = {&Panel}; }
};

class training_frames : public ui_frames
{
protected:
    void SetUp() override
    {
        start();
        panel.clock = [] { return std::time_t{1'741'000'000}; };
        // room for the whole form and its buttons
        panel.size = {500, 560};
        frames(layer, 2);
        // the pointer over the window, as when the user presses its buttons
        glfwSetCursorPos(window.get(), 300, 300);
        frames(layer, 2);
    }

    // The button of the label in the window pressed, as the keyboard's navigation presses it.
    void press(ImGuiWindow* Window, char const* Label)
    {
        ASSERT_NE(Window, nullptr);
        ImGui::ActivateItem(Window->GetID(Label));
        frames(layer, 2);
    }
    void press(char const* Window, char const* Label) { press(ImGui::FindWindowByName(Window), Label); }
    static ImGuiWindow* modal()
    {
        auto& stack = ImGui::GetCurrentContext()->OpenPopupStack;
        return stack.empty() ? nullptr : stack.back().Window;
    }

    trainingcard_panel panel{"Training report", true};
    training_layer layer{panel};
    char const* const window_name = "Raport szkolenia###Training report";
};

TEST_F(training_frames, a_training_runs_from_start_to_the_written_report)
{
    write_file("report_template.html", "<html><body>\n{{CONTENT}}\n</body></html>\n");
    press(window_name, "Rozpocznij szkolenie");
    ASSERT_TRUE(panel.started);
    ASSERT_NE(panel.recording_name(), nullptr);
    std::string const name = *panel.recording_name();
    press(window_name, "Zakończ szkolenie");
    panel.join();
    frames(layer, 3);
    EXPECT_EQ(modal(), nullptr) << "the modal closes itself once the report is written";
    EXPECT_FALSE(panel.started);
    EXPECT_EQ(panel.recording_name(), nullptr) << "the form reset";
    EXPECT_TRUE(std::filesystem::exists("reports/" + name + ".html"));
}

TEST_F(training_frames, a_failure_stays_shown_until_ok)
{
    press(window_name, "Rozpocznij szkolenie");
    press(window_name, "Zakończ szkolenie");
    panel.join();
    frames(layer, 2);
    EXPECT_EQ(panel.status(), 0) << "no template";
    auto* shown = modal();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(panel.started) << "the form stays until OK";
    press(shown, "OK");
    EXPECT_EQ(modal(), nullptr);
    EXPECT_FALSE(panel.started);
}

} // namespace
