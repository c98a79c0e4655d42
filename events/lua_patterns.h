#pragma once

// The pattern functions of the scripts' string library: string.find, string.match, string.gmatch and string.gsub,
// with the engine's own pattern language, arguments, results and error messages, written again here so that their
// work is bounded. A single call of the engine's own functions backtracks for as long as its pattern asks (a few
// quantifiers over a long text take longer than the simulation runs) and runs no instruction that the host's
// instruction count could stop; these count their matching steps instead, and every few thousand steps (and before
// each call back into a script's replacement function or table) they call the checkpoint, which stops the script by
// raising its error when its call is over its budget.
//
// Their texts and results are the engine's: a pattern ends at its first zero byte, while a search for a plain text
// (no special character in the whole pattern, or the fourth argument of find) takes the pattern whole; numbers are
// taken as the engine takes them (32-bit, truncated). What they build (the result of gsub) grows in memory of the
// script state, so that the state's memory bound holds for it too.

struct lua_State;
using lua_CFunction = int (*)(lua_State*);

// Replaces find, match, gmatch and gsub in the global table "string" of the state; Checkpoint is called with the
// state of the running script and raises an error (never returns) when the work is to stop.
void install_pattern_functions(lua_State* State, lua_CFunction Checkpoint);
