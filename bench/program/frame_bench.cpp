// The real program's frame as a user meets it: the simulator started in the current folder (a content tree) with
// the command line given after "--", its own main loop running the driving mode's update, the renderer's frame and
// the swap. Once the scenario has loaded and a number of frames have passed to settle it, a fixed number of frames is
// measured, each from the end of the last one to the end of its own (swap to swap), and then the program ends.
//
//     bench_program_frame_bench [--frames N] [--settle N] -- -s kq29demo.scn -v kq29-101
//
// Reported: the frame time (median, 95th percentile, worst), the main thread's CPU time a frame apart from that of
// the other threads (on a machine without graphics hardware they are the rasteriser's), and for every pass the
// renderer names (gfx/frame_passes.h) its draw calls a frame and, with the OpenGL renderers, the fragments it drew
// (a samples-passed query over the pass). The last line, starting "table", holds the figures of the table that
// bench/program/frame_table.sh prints for the three renderers. bench/program/frame_table.sh runs it under xvfb-run.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <dlfcn.h>
#include <epoxy/gl.h>
#include <vulkan/vulkan.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "application/application.h"
#include "application/main_loop.h"
#include "application/program_install.h"
#include "core/globals.h"
#include "gfx/frame_passes.h"

namespace
{

// --- the passes of the frame being measured ---

struct pass_figures
{
    std::uint64_t draws = 0;
    std::uint64_t fragments = 0;
    bool fragments_counted = false;
};

struct frame_record
{
    std::vector<std::string> order; // the passes in the order they first began
    std::map<std::string, pass_figures, std::less<>> passes;
};

frame_record g_frame;
pass_figures* g_pass = nullptr;
bool g_measuring = false;

pass_figures& pass_named(std::string_view name)
{
    auto found = g_frame.passes.find(name);
    if (found == g_frame.passes.end())
    {
        g_frame.order.emplace_back(name);
        found = g_frame.passes.emplace(std::string(name), pass_figures{}).first;
    }
    return found->second;
}

void count_draw()
{
    if (g_measuring)
    {
        (g_pass != nullptr ? *g_pass : pass_named("(before the first pass)")).draws += 1;
    }
}

// --- OpenGL: the draw entry points counted, a samples-passed query over every pass ---
//
// The program calls OpenGL through libepoxy's entry-point variables: each one counted is pointed at a wrapper that
// counts and calls the driver's entry point.

template <auto* Slot, typename Function>
struct gl_draw_hook;

template <auto* Slot, typename... Arguments>
struct gl_draw_hook<Slot, void (*)(Arguments...)>
{
    static inline void (*driver)(Arguments...) = nullptr;

    static void counted(Arguments... values)
    {
        count_draw();
        driver(values...);
    }
    static void install(char const* entry_point)
    {
        driver = reinterpret_cast<void (*)(Arguments...)>(glfwGetProcAddress(entry_point));
        if (driver != nullptr)
        {
            *Slot = &counted;
        }
    }
};

#define KQ29_COUNTED_GL_DRAWS(apply)                                                                                   \
    apply(glDrawArrays) apply(glDrawElements) apply(glDrawRangeElements) apply(glDrawRangeElementsBaseVertex)         \
        apply(glDrawElementsBaseVertex) apply(glDrawArraysInstanced) apply(glDrawElementsInstanced)                    \
            apply(glDrawElementsInstancedBaseVertex) apply(glCallList) apply(glBegin)

struct gl_fragments
{
    bool hooked = false;
    bool queries = false;
    std::vector<GLuint> free_queries;
    std::vector<std::pair<GLuint, pass_figures*>> frame_queries;
    GLuint active = 0;

    void hook_draws()
    {
        hooked = true;
#define KQ29_INSTALL(name) gl_draw_hook<&epoxy_##name, decltype(epoxy_##name)>::install(#name);
        KQ29_COUNTED_GL_DRAWS(KQ29_INSTALL)
#undef KQ29_INSTALL
        queries = epoxy_is_desktop_gl() && epoxy_gl_version() >= 15;
    }
    void end_query()
    {
        if (active != 0)
        {
            glEndQuery(GL_SAMPLES_PASSED);
            active = 0;
        }
    }
    void begin_query(pass_figures& pass)
    {
        end_query();
        if (!queries)
        {
            return;
        }
        if (free_queries.empty())
        {
            GLuint query = 0;
            glGenQueries(1, &query);
            free_queries.push_back(query);
        }
        active = free_queries.back();
        free_queries.pop_back();
        glBeginQuery(GL_SAMPLES_PASSED, active);
        frame_queries.emplace_back(active, &pass);
    }
    // the frame's queries read (the frame is presented: their results are there or nearly so)
    void collect()
    {
        end_query();
        for (auto const& [query, pass] : frame_queries)
        {
            GLuint64 samples = 0;
            glGetQueryObjectui64v(query, GL_QUERY_RESULT, &samples);
            pass->fragments += samples;
            pass->fragments_counted = true;
            free_queries.push_back(query);
        }
        frame_queries.clear();
    }
};

gl_fragments g_gl;

bool gl_context_current()
{
    return glfwGetCurrentContext() != nullptr;
}

void pass_begins(std::string_view name)
{
    if (!g_measuring)
    {
        return;
    }
    g_pass = &pass_named(name);
    if (gl_context_current())
    {
        g_gl.begin_query(*g_pass);
    }
}

// --- the frames ---

double clock_ms(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

struct frame_times
{
    double frame_ms;
    double main_cpu_ms;
    double other_cpu_ms;
};

struct run_options
{
    int frames = 300;
    int settle = 60;
};

struct measurement
{
    run_options options;
    int settled = 0;
    std::vector<frame_times> frames;
    std::map<std::string, pass_figures, std::less<>> totals;
    std::vector<std::string> order;
    std::chrono::steady_clock::time_point last;
    double last_main = 0.0;
    double last_process = 0.0;

    void start_frame()
    {
        last = std::chrono::steady_clock::now();
        last_main = clock_ms(CLOCK_THREAD_CPUTIME_ID);
        last_process = clock_ms(CLOCK_PROCESS_CPUTIME_ID);
        g_frame = {};
        g_pass = nullptr;
        g_measuring = true;
        if (gl_context_current() && !g_gl.hooked)
        {
            g_gl.hook_draws();
        }
    }

    // after every presented frame; false ends the program's loop
    bool frame_end()
    {
        if (!simulation::is_ready || settled < options.settle)
        {
            settled += simulation::is_ready ? 1 : 0;
            if (settled == options.settle)
            {
                start_frame();
            }
            return true;
        }
        if (gl_context_current())
        {
            g_gl.collect();
        }
        auto const now = std::chrono::steady_clock::now();
        double const main = clock_ms(CLOCK_THREAD_CPUTIME_ID);
        double const process = clock_ms(CLOCK_PROCESS_CPUTIME_ID);
        frames.push_back({std::chrono::duration<double, std::milli>(now - last).count(), main - last_main,
                          (process - last_process) - (main - last_main)});
        for (auto const& name : g_frame.order)
        {
            if (totals.find(name) == totals.end())
            {
                order.push_back(name);
            }
            auto const& figures = g_frame.passes[name];
            auto& total = totals[name];
            total.draws += figures.draws;
            total.fragments += figures.fragments;
            total.fragments_counted = total.fragments_counted || figures.fragments_counted;
        }
        if (static_cast<int>(frames.size()) >= options.frames)
        {
            g_measuring = false;
            return false;
        }
        start_frame();
        return true;
    }
};

double quantile(std::vector<double> values, double q)
{
    if (values.empty())
    {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    auto const index = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

std::vector<double> column(std::vector<frame_times> const& frames, double frame_times::*field)
{
    std::vector<double> values;
    for (auto const& frame : frames)
    {
        values.push_back(frame.*field);
    }
    return values;
}

std::string renderer_name()
{
    return chosen_renderer_name(Global.renderer_direct3d12, Global.renderer_legacy);
}

void report(measurement const& run, bool free_camera)
{
    auto const count = static_cast<double>(run.frames.size());
    auto const frame = column(run.frames, &frame_times::frame_ms);
    auto const main = column(run.frames, &frame_times::main_cpu_ms);
    auto const other = column(run.frames, &frame_times::other_cpu_ms);
    std::printf("renderer %s, %s, %zu frames measured after %d\n", renderer_name().c_str(),
                free_camera ? "free camera" : "cab", run.frames.size(), run.options.settle);
    std::printf("frame time, ms: median %.1f, 95th percentile %.1f, worst %.1f\n", quantile(frame, 0.5),
                quantile(frame, 0.95), quantile(frame, 1.0));
    std::printf("CPU time a frame, ms (median): main thread %.1f, other threads %.1f\n", quantile(main, 0.5),
                quantile(other, 0.5));
    std::printf("%-18s %14s %18s\n", "pass", "draws a frame", "fragments a frame");
    std::uint64_t draws = 0;
    for (auto const& name : run.order)
    {
        auto const& pass = run.totals.at(name);
        draws += pass.draws;
        if (pass.fragments_counted)
        {
            std::printf("%-18s %14.1f %18.0f\n", name.c_str(), static_cast<double>(pass.draws) / count,
                        static_cast<double>(pass.fragments) / count);
        }
        else
        {
            std::printf("%-18s %14.1f %18s\n", name.c_str(), static_cast<double>(pass.draws) / count, "-");
        }
    }
    std::printf("table %s|%s|%.1f|%.1f|%.1f|%.1f|%.0f\n", renderer_name().c_str(), free_camera ? "free camera" : "cab",
                quantile(frame, 0.5), quantile(frame, 0.95), quantile(main, 0.5), quantile(other, 0.5),
                static_cast<double>(draws) / count);
}

} // namespace

// --- Vulkan: the draw commands counted as they are recorded, on the recording thread's current pass ---

extern "C"
{
VKAPI_ATTR void VKAPI_CALL vkCmdDraw(VkCommandBuffer buffer, std::uint32_t vertices, std::uint32_t instances,
                                     std::uint32_t first_vertex, std::uint32_t first_instance)
{
    static auto const real = reinterpret_cast<PFN_vkCmdDraw>(dlsym(RTLD_NEXT, "vkCmdDraw"));
    count_draw();
    real(buffer, vertices, instances, first_vertex, first_instance);
}

VKAPI_ATTR void VKAPI_CALL vkCmdDrawIndexed(VkCommandBuffer buffer, std::uint32_t indices, std::uint32_t instances,
                                            std::uint32_t first_index, std::int32_t vertex_offset,
                                            std::uint32_t first_instance)
{
    static auto const real = reinterpret_cast<PFN_vkCmdDrawIndexed>(dlsym(RTLD_NEXT, "vkCmdDrawIndexed"));
    count_draw();
    real(buffer, indices, instances, first_index, vertex_offset, first_instance);
}

VKAPI_ATTR void VKAPI_CALL vkCmdDrawIndirect(VkCommandBuffer buffer, VkBuffer arguments, VkDeviceSize offset,
                                             std::uint32_t draws, std::uint32_t stride)
{
    static auto const real = reinterpret_cast<PFN_vkCmdDrawIndirect>(dlsym(RTLD_NEXT, "vkCmdDrawIndirect"));
    count_draw();
    real(buffer, arguments, offset, draws, stride);
}

VKAPI_ATTR void VKAPI_CALL vkCmdDrawIndexedIndirect(VkCommandBuffer buffer, VkBuffer arguments, VkDeviceSize offset,
                                                    std::uint32_t draws, std::uint32_t stride)
{
    static auto const real =
        reinterpret_cast<PFN_vkCmdDrawIndexedIndirect>(dlsym(RTLD_NEXT, "vkCmdDrawIndexedIndirect"));
    count_draw();
    real(buffer, arguments, offset, draws, stride);
}
}

int main(int argc, char** argv)
{
    run_options options;
    std::vector<char const*> program{argv[0]};
    bool program_arguments = false;
    for (int index = 1; index < argc; ++index)
    {
        std::string_view const argument = argv[index];
        if (program_arguments)
        {
            program.push_back(argv[index]);
        }
        else if (argument == "--")
        {
            program_arguments = true;
        }
        else if ((argument == "--frames" || argument == "--settle") && index + 1 < argc)
        {
            int const value = std::atoi(argv[++index]);
            (argument == "--frames" ? options.frames : options.settle) = std::max(value, argument == "--frames" ? 1 : 0);
        }
        else
        {
            std::fprintf(stderr, "usage: %s [--frames N] [--settle N] -- <the simulator's arguments>\n", argv[0]);
            return 2;
        }
    }
    bool const free_camera = std::find_if(program.begin(), program.end(), [](char const* argument) {
                                 return std::strcmp(argument, "-v") == 0;
                             }) == program.end();

    install_program_folders();
    measurement run;
    run.options = options;
    frame_passes::set_listener(pass_begins);
    main_loop_hooks::set_frame_end([&run] { return run.frame_end(); });
    if (Application.init(static_cast<int>(program.size()), program.data()) != 0)
    {
        std::fprintf(stderr, "frame bench: the program did not start\n");
        std::_Exit(EXIT_FAILURE);
    }
    Application.run();
    int code = EXIT_SUCCESS;
    if (static_cast<int>(run.frames.size()) < options.frames)
    {
        std::fprintf(stderr, "frame bench: the program ended after %zu of %d frames\n", run.frames.size(),
                     options.frames);
        code = EXIT_FAILURE;
    }
    else
    {
        report(run, free_camera);
    }
    std::fflush(nullptr);
    Application.exit();
    std::_Exit(code);
}
