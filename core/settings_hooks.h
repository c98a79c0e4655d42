#pragma once

// Services of higher layers that the settings reader calls. The core cannot depend on them, so each owner fills in
// its member from its install(); until then the stand-in named below takes its place.

struct settings_hooks
{
    // Stand-in for the cab feedback outputs (PoKeys::ModeSet): keeps nothing, the mode and port stay in Global.
    static void stand_in_feedback_mode_set(int mode, int port);
    // Stand-in for the world environment (world_environment::set_season_and_weather): sets no season or weather.
    static void stand_in_set_season_and_weather(float day_of_year);
    // For programs without the graphics library, whose vertex arrays install gl::disable_vertex_array_objects:
    // clears a flag of its own (true at start) and tells whether it was set.
    static bool stand_in_disable_vertex_array_objects();

    // Hands the cab feedback device mode and port to the feedback outputs after every reading of the settings. The
    // application installs it.
    using feedback_mode_set_function = void (*)(int mode, int port);
    feedback_mode_set_function feedback_mode_set = &stand_in_feedback_mode_set;
    // Sets the season and weather keys of Global for a day of the year (1 for 1 January).
    using season_and_weather_function = void (*)(float day_of_year);
    season_and_weather_function set_season_and_weather = &stand_in_set_season_and_weather;
    // Turns vertex array objects off, since they are not shared between the contexts of several windows; true when
    // they were in use until now. The graphics library installs it.
    using disable_vertex_array_objects_function = bool (*)();
    disable_vertex_array_objects_function disable_vertex_array_objects = &stand_in_disable_vertex_array_objects;

    // The one set of installed operations.
    static settings_hooks& installed();
};
