#pragma once

// Tables of higher layers that the application's start-up reads from "data/" below the working folder, after the
// settings. Each owner fills in its member from its install(); until then its table is not read and stays empty.

struct startup_hooks
{
    // Reads "data/load_weights.txt" into the load weights. The physics installs it.
    void (*read_load_weights)() = nullptr;

    // The one set of installed operations.
    static startup_hooks& installed();
};
