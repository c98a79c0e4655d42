-- a script that does nothing but load
local loaded = true
