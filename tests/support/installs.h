#pragma once

// The install() of each top folder that the test, fuzz and benchmark programs of one folder link, in subsystem order
// (core/installs.h). Each folder defines it once, in tests/<folder>/installs.cpp; the tests' main, the fuzz
// harnesses' initialisation and the benchmarks' main call it before anything else.
void install_linked_folders();
