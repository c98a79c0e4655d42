// The vehicles on a track, the reports of occupied tracks to the outside program, and the view of the track network
// that the outside program's requests read.

#include <algorithm>
#include <optional>
#include <string>

#include "application/external_messaging.h"
#include "application/simulation_view.h"
#include "core/globals.h"
#include "track/install.h"
#include "track/isolated.h"
#include "track/track.h"

namespace
{

// The outside program's codes of a track's state.
constexpr int code_track_occupied = 8;
constexpr int code_track_free = 9;

// A track whose name is "none" (or which has none) never reports its state.
bool reports(TTrack const& Track)
{
    return Global.multiplayer != 0 && !Track.name().empty() && Track.name() != "none";
}

// The outside program's requests about tracks and isolated sections, answered from the track table and the list of
// sections; the vehicles and the events are not the track network's and stay empty.
class track_network_view : public empty_simulation_view
{
public:
    std::optional<bool> track_occupied(std::string const& name) override
    {
        auto const* track = simulation::path_table.find(name);
        return track != nullptr ? std::optional<bool>(!track->occupants.empty()) : std::nullopt;
    }
    void report_occupied_tracks() override { simulation::path_table.report_occupied(); }
    void report_isolated(std::string const& name) override { TIsolated::ReportState(name); }
    void report_all_isolated() override { TIsolated::ReportAll(); }
};

} // namespace

void track::install_network_view()
{
    static track_network_view view;
    set_simulation_view(&view);
}

bool TTrack::AddOccupant(TDynamicObject* Vehicle)
{
    auto const& hooks = track_hooks::installed();
    if ((category & category_buffer_end) != 0)
    {
        if (hooks.set_current_track != nullptr)
        {
            hooks.set_current_track(*Vehicle, nullptr);
        }
        return true;
    }
    if (occupants.empty() && reports(*this))
    {
        external_messaging::send_text(name(), code_track_occupied);
    }
    occupants.push_back(Vehicle);
    if (hooks.set_current_track != nullptr)
    {
        hooks.set_current_track(*Vehicle, this);
    }
    if (hooks.has_unit_bit != nullptr && hooks.update_unit_mask != nullptr && hooks.has_unit_bit(*Vehicle))
    {
        // the sign of the overhead tells the driver whether this unit runs under a wire
        hooks.update_unit_mask(*Vehicle, overhead);
    }
    return true;
}

bool TTrack::RemoveOccupant(TDynamicObject* Vehicle)
{
    bool found = true;
    if (!occupants.empty() && occupants.front() == Vehicle)
    {
        occupants.pop_front();
    }
    else if (!occupants.empty() && occupants.back() == Vehicle)
    {
        occupants.pop_back();
    }
    else if (auto const place = std::find(occupants.begin(), occupants.end(), Vehicle); place != occupants.end())
    {
        occupants.erase(place);
    }
    else
    {
        found = false;
    }
    if (occupants.empty() && reports(*this))
    {
        external_messaging::send_text(name(), code_track_free);
    }
    return found;
}

bool TTrack::HasOccupant(TDynamicObject const* Vehicle) const
{
    return std::find(occupants.begin(), occupants.end(), Vehicle) != occupants.end();
}

std::string TTrack::FirstPlainIsolatedName() const
{
    for (auto const* section : isolated_sections)
    {
        if (section->busy_event == nullptr && section->free_event == nullptr)
        {
            return section->name;
        }
    }
    return {};
}

void TTrack::RadioStopVehicles()
{
    if (auto const receive = track_hooks::installed().receive_radio_stop)
    {
        // by index: a vehicle's reaction may change the queue
        for (std::size_t index = 0; index < occupants.size(); ++index)
        {
            receive(*occupants[index]);
        }
    }
}

void TTrack::UpdateVehicleSounds()
{
    if (auto const update = track_hooks::installed().update_sounds)
    {
        for (std::size_t index = 0; index < occupants.size(); ++index)
        {
            update(*occupants[index]);
        }
    }
}

namespace simulation
{

void track_table::report_occupied() const
{
    for (auto const& track : m_items)
    {
        if (track != nullptr && !track->name().empty() && !track->occupants.empty())
        {
            external_messaging::send_text(track->name(), code_track_occupied);
        }
    }
}

} // namespace simulation
