// The screen renderers' queue as the cab tests see it: every request the cab queues is kept, in order, until a test
// takes them. The tests' installs put it in place of the stand-in, which refuses every request.
#pragma once

#include <memory>
#include <vector>

#include "application/script_screens.h"

inline std::vector<python_render_request>& recorded_screen_requests()
{
    static std::vector<python_render_request> requests;
    return requests;
}

class recorded_screens final : public script_screen_tasks
{
public:
    void init() override {}
    bool insert(python_render_request const& Request) override
    {
        recorded_screen_requests().push_back(Request);
        return true;
    }
    void update() override {}
    void exit() override {}
};
