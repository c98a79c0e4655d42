#pragma once

// The "Camera preview" window: a live picture from an outside capture program ("extcam.cmd"), which writes raw
// frames of "extcam.res" width x height x 3 bytes (8-bit red, green, blue, rows in order, no header) to its output.
// While a training is recorded the same frames go into a recording program ("extcam.rec", its first "{RECORD}"
// replaced by the recording's name, a plain word) through its input.
//
// Two worker threads: the reader fills two frame buffers in turn and hands each complete one over under the lock
// (counting them); the recorder takes every new frame by its count and writes it out, skipping those that come
// while it is still writing. The main thread starts the workers from `render`, uploads the newest frame into the
// preview texture, and stops them: a stopped worker's program is ended, so stopping never waits on a silent
// program. A worker's state: 0 starting, 1 running, 2 stop requested, 3 finished (to be joined), 4 idle.
//
// Nothing runs while "extcam.cmd" is empty, nor with sides of "extcam.res" outside 1..4096 (one error line).

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

#include "application/ui_layer.h"

class opengl_texture;

namespace ui
{

// The recording program's command line: the first "{RECORD}" replaced by the name.
std::string recording_command(std::string const& Command, std::string const& Name);
// The window's height for its width, keeping the frames' proportions.
float preview_height(float Width, int Frame_width, int Frame_height);

class cameraview_panel : public ui_panel
{
public:
    enum worker_state : std::int32_t
    {
        starting = 0,
        running = 1,
        stop_requested = 2,
        finished = 3,
        idle = 4,
    };
    static constexpr int largest_side = 4096;

    cameraview_panel();
    ~cameraview_panel() override;
    cameraview_panel(cameraview_panel const&) = delete;
    cameraview_panel& operator=(cameraview_panel const&) = delete;

    // the workers, then the window while open
    void render() override;
    void render_contents() override;
    // true when the wish changed
    bool set_recording(bool Recording);

    // the workers as render drives them, without the window
    void update_workers();

    int reader() const { return m_reader_state.load(); }
    int recorder() const { return m_recorder_state.load(); }
    std::int32_t frames_received() const;
    std::int32_t frames_uploaded() const { return m_uploaded; }
    // the bytes of a frame for the setting, 0 for sides outside 1..4096
    static std::size_t frame_bytes();
    // the preview texture's GL name, 0 before it is built
    unsigned texture_name() const;

    std::string record_name;

private:
    void reader_thread();
    void recorder_thread();
    // stop request and end of the worker's program, then the join
    void stop(std::atomic<std::int32_t>& State, std::thread& Worker, std::atomic<pid_t>& Program);
    void upload();

    std::atomic<std::int32_t> m_reader_state{idle};
    std::atomic<std::int32_t> m_recorder_state{idle};
    std::thread m_reader;
    std::thread m_recorder;
    std::atomic<pid_t> m_reader_program{0};
    std::atomic<pid_t> m_recorder_program{0};
    mutable std::mutex m_lock;
    std::condition_variable m_frame_ready;
    std::int32_t m_frame_count{0};
    // the newest frame not yet uploaded, and the newest frame handed over (the recorder's)
    std::vector<unsigned char> const* m_frame{nullptr};
    std::vector<unsigned char> const* m_latest{nullptr};
    bool m_recording{false};
    std::unique_ptr<opengl_texture> m_texture;
    std::int32_t m_uploaded{0};
    // a capture program that failed to start is tried again a second later, reported once a run of failures
    std::chrono::steady_clock::time_point m_retry_at{};
    // a recording program that ended while the recording goes on is started again a second later
    std::chrono::steady_clock::time_point m_recorder_retry_at{};
    std::atomic<bool> m_failing{false};
    bool m_size_reported{false};
};

} // namespace ui
