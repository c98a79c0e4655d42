#pragma once

// The program's entry, as main runs it: with exactly five arguments, the first "-e3d", it converts one text model into
// the binary model format; otherwise it starts the application, runs its main loop and shuts it down. Returns the
// exit code: 0 only when everything it was asked to do succeeded. What is queued for the log files is written before
// it returns; the caller ends the process at once, since the service threads are never joined.
int program_entry(int argc, char const* const* argv);
