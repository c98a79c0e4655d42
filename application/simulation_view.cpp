#include "application/simulation_view.h"

#include "application/external_messaging.h"

namespace
{

// The world before a scenario runs: every table is empty, so each report holds only its closing entry.
class empty_simulation : public simulation_view
{
public:
    void for_each_vehicle(std::function<void(simulated_vehicle&)> const&) override {}
    simulated_vehicle* find_vehicle(std::string const&) override { return nullptr; }
    void report_vehicles(bool) override { external_messaging::send_text("none", 6); }
    std::optional<bool> track_occupied(std::string const&) override { return std::nullopt; }
    void report_occupied_tracks() override {}
    void report_isolated(std::string const& name) override { external_messaging::send_text(name, 10); }
    void report_all_isolated() override { external_messaging::send_text("none", 10); }
    std::optional<scenery_event_info> find_event(std::string const&) override { return std::nullopt; }
};

simulation_view*& installed_view()
{
    static simulation_view* view = nullptr;
    return view;
}

} // namespace

void set_simulation_view(simulation_view* view)
{
    installed_view() = view;
}

simulation_view& simulation_tables()
{
    static empty_simulation standin;
    simulation_view* const view = installed_view();
    return view != nullptr ? *view : standin;
}
