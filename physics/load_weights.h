// The mass of one unit of each kind of load a vehicle may carry, read once at
// start-up from "data/load_weights.txt".
#pragma once

#include <string>
#include <unordered_map>

// load name (lower case) -> kilograms per unit of that load; empty until
// start-up reads the file
extern std::unordered_map<std::string, float> load_weights;

// Reads "data/load_weights.txt" below the working folder, when there is one,
// into load_weights in place of what it held: a block in braces of a name
// ending in a separator (the "coal:" of "coal: 1500") and its weight. A name
// given twice keeps its first weight.
void read_load_weights();
