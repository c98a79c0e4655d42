/*
 * Runs an external program that delivers raw RGB frames through a pipe, shows the newest one in a
 * panel and, on request, feeds the frames to a second program that records them. A reader thread
 * fills two buffers in turn and publishes each full one under m_lock; upload takes it for the
 * texture, and the recorder thread copies it for its own pipe. Each worker has an atomic state
 * that goes from idle through starting and running to finished, with stop_requested as the way to
 * end it early. render must be called regularly on the thread of the OpenGL context, since it also
 * starts, joins and restarts the workers.
 */
#include "ui/cameraview_panel.h"

#include <csignal>

#include <epoxy/gl.h>
#include <imgui.h>

#include "core/globals.h"
#include "core/log.h"
#include "core/translation.h"
#include "gfx/opengl_texture.h"
#include "ui/piped_proc.h"

namespace ui
{

// Replaces the first placeholder only: "rec {RECORD}.mp4" with the name "run1" gives "rec
// run1.mp4". An empty name leaves the command as it is, placeholder included.
std::string recording_command(std::string const& Command, std::string const& Name)
{
    static constexpr std::string_view placeholder = "{RECORD}";
    std::string result = Command;
    if (Name.empty())
    {
        return result;
    }
    auto const at = result.find(placeholder);
    if (at != std::string::npos)
    {
        result.replace(at, placeholder.size(), Name);
    }
    return result;
}

// Keeps the proportions of the frame: a width of 400 for 1280 x 720 gives 225. A frame width of 0
// or less gives a square instead of a division by zero.
float preview_height(float Width, int Frame_width, int Frame_height)
{
    return Frame_width > 0 ? Width * static_cast<float>(Frame_height) / static_cast<float>(Frame_width) : Width;
}

// Three bytes per pixel without row padding, so 640 x 480 gives 921600. The result 0 stands for a
// size out of range, and update_workers starts no worker then.
std::size_t cameraview_panel::frame_bytes()
{
    auto const [width, height] = Global.extcam_res;
    if (width < 1 || width > largest_side || height < 1 || height > largest_side)
    {
        return 0;
    }
    return static_cast<std::size_t>(static_cast<std::int64_t>(width) * height * 3);
}

cameraview_panel::cameraview_panel()
    : ui_panel(translation_table_instance().lookup_cstr("Camera preview", true), false)
{
}

// Both threads use members of the panel and must be joined before these go; destroying a
// std::thread that is still joinable ends the whole process.
cameraview_panel::~cameraview_panel()
{
    stop(m_recorder_state, m_recorder, m_recorder_program);
    stop(m_reader_state, m_reader, m_reader_program);
}

// Blocks until the worker has ended. A worker that was never started, or was joined already, is
// not joinable and needs nothing.
void cameraview_panel::stop(std::atomic<std::int32_t>& State, std::thread& Worker, std::atomic<pid_t>& Program)
{
    if (!Worker.joinable())
    {
        return;
    }
    std::int32_t expected = running;
    State.compare_exchange_strong(expected, stop_requested);
    expected = starting;
    State.compare_exchange_strong(expected, stop_requested);
    // a program that neither writes nor reads would hold its worker: it is ended, which ends the worker's pipe
    if (pid_t const program = Program.load(); program > 0)
    {
        ::kill(program, SIGTERM);
    }
    Worker.join();
    State = idle;
}

// Only notes the wish and tells whether it is new; update_workers starts or stops the recorder at
// the next render.
bool cameraview_panel::set_recording(bool Recording)
{
    bool const changed = Recording != m_recording;
    m_recording = Recording;
    return changed;
}

std::int32_t cameraview_panel::frames_received() const
{
    std::lock_guard lock(m_lock);
    return m_frame_count;
}

unsigned cameraview_panel::texture_name() const
{
    return m_texture ? m_texture->native_handle() : 0u;
}

void cameraview_panel::reader_thread()
{
    std::size_t const size = frame_bytes();
    piped_proc program(Global.extcam_cmd, false, !m_failing.load());
    m_reader_program = program.process();
    // Remembered beyond this thread: update_workers delays the next start when the program did not
    // come up.
    m_failing = !program.running();
    // The buffers belong to this call, while m_frame and m_latest point into them; both pointers
    // must be cleared before it returns.
    std::array<std::vector<unsigned char>, 2> buffers{std::vector<unsigned char>(size),
                                                     std::vector<unsigned char>(size)};
    std::size_t current = 0;
    std::size_t filled = 0;
    std::int32_t expected = starting;
    // Exchanged rather than stored, so that a stop requested during the start is not overwritten
    // and the loop below does not run.
    m_reader_state.compare_exchange_strong(expected, running);
    while (m_reader_state.load() == running && program.running())
    {
        auto& buffer = buffers[current];
        // A pipe may hand over any part of a frame, so the pieces are gathered until the buffer is
        // full.
        auto const got = program.read(buffer.data() + filled, size - filled);
        if (got <= 0)
        {
            break;
        }
        filled += static_cast<std::size_t>(got);
        if (filled == size)
        {
            {
                // Whoever uses a published buffer holds this lock throughout. The reader fills the
                // other buffer meanwhile and must get the lock to publish it before it can turn
                // back to the one in use.
                std::lock_guard lock(m_lock);
                m_frame = &buffer;
                m_latest = &buffer;
                ++m_frame_count;
            }
            m_frame_ready.notify_all();
            filled = 0;
            current = 1 - current;
        }
    }
    {
        // Taking the lock waits for an upload or a copy in progress, so the buffers are not freed
        // under it.
        std::lock_guard lock(m_lock);
        m_frame = nullptr;
        m_latest = nullptr;
    }
    m_reader_program = 0;
    // Tells update_workers that the thread can be joined; the join still waits for the local
    // objects to be destroyed.
    m_reader_state = finished;
}

void cameraview_panel::recorder_thread()
{
    std::size_t const size = frame_bytes();
    piped_proc program(recording_command(Global.extcam_rec, record_name), true);
    m_recorder_program = program.process();
    std::vector<unsigned char> buffer(size);
    // A count equal to the size means that nothing is left to write, so the loop begins by waiting
    // for a frame.
    std::size_t written = size;
    std::int32_t taken = 0;
    {
        std::lock_guard lock(m_lock);
        // Recording starts with the next frame to arrive, not with one already counted.
        taken = m_frame_count;
    }
    std::int32_t expected = starting;
    m_recorder_state.compare_exchange_strong(expected, running);
    while (m_recorder_state.load() == running && program.running())
    {
        if (written == size)
        {
            std::unique_lock lock(m_lock);
            // The time limit lets the loop look at its state and at the program again while no
            // frames come.
            bool const fresh = m_frame_ready.wait_for(lock, std::chrono::milliseconds(50),
                                                      [&] { return m_frame_count != taken; });
            if (!fresh || m_latest == nullptr)
            {
                continue;
            }
            // Copied so that the lock is not held during the write, which can block. Frames that
            // arrive meanwhile are skipped: if the last taken was 5 and the count is now 8, then 6
            // and 7 are not recorded.
            buffer = *m_latest;
            taken = m_frame_count;
            written = 0;
        }
        auto const put = program.write(buffer.data() + written, size - written);
        if (put <= 0)
        {
            // the recording program has gone
            break;
        }
        written += static_cast<std::size_t>(put);
    }
    m_recorder_program = 0;
    m_recorder_state = finished;
}

void cameraview_panel::update_workers()
{
    if (Global.extcam_cmd.empty())
    {
        return;
    }
    if (frame_bytes() == 0)
    {
        if (!m_size_reported)
        {
            write_error_log("Bad setting: \"extcam.res\" " + std::to_string(Global.extcam_res[0]) + " " +
                            std::to_string(Global.extcam_res[1]) + ": the sides must lie within 1..4096");
            m_size_reported = true;
        }
        return;
    }
    for (auto* worker : {&m_recorder, &m_reader})
    {
        auto& state = worker == &m_recorder ? m_recorder_state : m_reader_state;
        // A finished worker must be joined before its std::thread is assigned again. The pause of
        // one second keeps a program that fails at once from being started at every render.
        if (state.load() == finished)
        {
            worker->join();
            state = idle;
            if (worker == &m_reader && m_failing.load())
            {
                m_retry_at = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            }
            if (worker == &m_recorder && m_recording)
            {
                m_recorder_retry_at = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            }
        }
    }
    if (m_reader_state.load() == idle && std::chrono::steady_clock::now() >= m_retry_at)
    {
        // Set before the thread exists, because the worker expects to find starting; set
        // afterwards it could overwrite a later state.
        m_reader_state = starting;
        m_reader = std::thread([this] { reader_thread(); });
    }
    if (m_recording && m_recorder_state.load() == idle && std::chrono::steady_clock::now() >= m_recorder_retry_at)
    {
        m_recorder_state = starting;
        m_recorder = std::thread([this] { recorder_thread(); });
    }
    else if (!m_recording)
    {
        // Does not wait for the recorder: its loop ends when it next checks the state, and a later
        // call joins it.
        std::int32_t expected = running;
        m_recorder_state.compare_exchange_strong(expected, stop_requested);
        expected = starting;
        m_recorder_state.compare_exchange_strong(expected, stop_requested);
    }
}

void cameraview_panel::render()
{
    if (Global.extcam_cmd.empty())
    {
        return;
    }
    // Comes before the test for an open window, so that frames and a recording go on while the
    // panel is closed.
    update_workers();
    if (!is_open)
    {
        return;
    }
    ImGui::SetNextWindowSizeConstraints(
        ImVec2(200.f, 200.f), ImVec2(2500.f, 2500.f),
        [](ImGuiSizeCallbackData* Data)
        {
            Data->DesiredSize.y =
                preview_height(Data->DesiredSize.x, Global.extcam_res[0], Global.extcam_res[1]);
        });
    // ImGui takes the window's identity from "###" onwards, so the title can change without the
    // window losing its place and size.
    std::string const label = (title.empty() ? name : title) + "###" + name;
    if (ImGui::Begin(label.c_str(), &is_open))
    {
        render_contents();
    }
    // ImGui requires End after each Begin, even when Begin returns false.
    ImGui::End();
}

void cameraview_panel::upload()
{
    if (!m_texture)
    {
        m_texture = std::make_unique<opengl_texture>();
        m_texture->make_stub();
    }
    m_texture->bind(0);
    // Held to the end of the method, since glTexImage2D reads straight from the reader's buffer.
    std::lock_guard lock(m_lock);
    if (m_frame == nullptr)
    {
        return;
    }
    // The rows are packed without padding. At a width of 638 a row takes 1914 bytes, but the
    // default alignment of 4 would step by 1916 and skew the picture.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8, Global.extcam_res[0], Global.extcam_res[1], 0, GL_RGB,
                 GL_UNSIGNED_BYTE, m_frame->data());
    // Each frame is uploaded once; m_latest keeps pointing to it for the recorder.
    m_frame = nullptr;
    ++m_uploaded;
    if (Global.python_mipmaps)
    {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glGenerateMipmap(GL_TEXTURE_2D);
    }
    else
    {
        // The default filter of OpenGL needs mipmaps; without them the texture would be
        // incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
}

void cameraview_panel::render_contents()
{
    upload();
    auto const id = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(m_texture->native_handle()));
    ImGui::Image(id, ImGui::GetContentRegionAvail(), ImVec2(0.f, 0.f), ImVec2(1.f, 1.f));
}

} // namespace ui
