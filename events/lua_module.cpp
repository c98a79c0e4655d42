// The module "kq29.events", which scenery scripts load with require. It declares the program's exported script
// functions to the foreign-function interface and wraps them, so that scripts get Lua values only: texts as Lua
// strings, memory cell values as tables, and the simulation's objects as opaque handles. A handle is a value of its
// own per object (the same object gives the same handle, so handles compare with ==); it cannot be indexed, changed
// or used in arithmetic, and a function taking a handle of one kind refuses any other value but nil.
//
// The wrappers whose call may run a script again (an event launched at once calls its Lua handler from inside the
// C function) are kept out of JIT compilation: a C function called from compiled code must not call back into Lua.

extern char const* const lua_events_module_text;

char const* const lua_events_module_text = R"lua(
local ffi = require("ffi")
local jit = require("jit")
local host = require("kq29.host")

ffi.cdef [[
typedef struct memcell_values { const char *str; double num1; double num2; } memcell_values;
typedef struct TEvent TEvent;
typedef struct TTrack TTrack;
typedef struct TIsolated TIsolated;
typedef struct TDynamicObject TDynamicObject;
typedef struct TMemCell TMemCell;

TEvent *scriptapi_event_create(const char *name, double delay, double randomdelay,
                               void (*handler)(TEvent *, TDynamicObject *));
TEvent *scriptapi_event_find(const char *name);
const char *scriptapi_event_getname(TEvent *e);
void scriptapi_event_dispatch(TEvent *e, TDynamicObject *activator, double delay);
TTrack *scriptapi_track_find(const char *name);
bool scriptapi_track_isoccupied(TTrack *track);
TIsolated *scriptapi_isolated_find(const char *name);
bool scriptapi_isolated_isoccupied(TIsolated *isolated);
const char *scriptapi_train_getname(TDynamicObject *dynobj);
void scriptapi_dynobj_putvalues(TDynamicObject *dynobj, const char *str, double num1, double num2);
TMemCell *scriptapi_memcell_find(const char *name);
memcell_values scriptapi_memcell_read(TMemCell *mc);
void scriptapi_memcell_update(TMemCell *mc, const char *str, double num1, double num2);
double scriptapi_random(double a, double b);
void scriptapi_writelog(const char *txt);
void scriptapi_writeerrorlog(const char *txt);
]]

local C = ffi.C
local error, newproxy, getmetatable, setmetatable, tonumber, tostring, type =
    error, newproxy, getmetatable, setmetatable, tonumber, tostring, type
local cast, string_of = ffi.cast, ffi.string

-- One kind of handle: wrap turns a pointer into the kind's handle (nil for null), unwrap a handle or nil back.
local function handle_kind(name)
    local prototype = newproxy(true)
    local meta = getmetatable(prototype)
    local function refuse()
        error("a " .. name .. " handle is opaque", 2)
    end
    meta.__index = refuse
    meta.__newindex = refuse
    meta.__tostring = function()
        return name
    end
    meta.__metatable = name
    local pointers = setmetatable({}, { __mode = "k" })
    local handles = setmetatable({}, { __mode = "v" })
    local kind = {}
    function kind.wrap(pointer)
        if pointer == nil then
            return nil
        end
        local address = tonumber(cast("uintptr_t", pointer))
        local handle = handles[address]
        if handle == nil then
            handle = newproxy(prototype)
            handles[address] = handle
            pointers[handle] = pointer
        end
        return handle
    end
    function kind.unwrap(handle, position, caller)
        if handle == nil then
            return nil
        end
        local pointer = pointers[handle]
        if pointer == nil then
            error("bad argument #" .. position .. " to '" .. caller .. "' (" .. name .. " handle expected)", 3)
        end
        return pointer
    end
    return kind
end

local event = handle_kind("TEvent")
local track = handle_kind("TTrack")
local isolated = handle_kind("TIsolated")
local vehicle = handle_kind("TDynamicObject")
local memcell = handle_kind("TMemCell")
local handler = handle_kind("handler")

local handler_type = ffi.typeof("void (*)(TEvent *, TDynamicObject *)")
-- the callbacks live as long as the state
local callbacks = {}

local function text_of(pointer)
    if pointer == nil then
        return nil
    end
    return string_of(pointer)
end

-- A text for C: a string or nil. The interface would take any other userdata, a handle too, as a pointer to its
-- bytes and read on past them.
local function text_arg(value, position, caller, level)
    if value ~= nil and type(value) ~= "string" then
        error("bad argument #" .. position .. " to '" .. caller .. "' (string expected)", level or 3)
    end
    return value
end

local function values_of(values, caller)
    if type(values) ~= "table" then
        error("bad argument #2 to '" .. caller .. "' (table expected)", 3)
    end
    return text_arg(values.str, 2, caller, 4), values.num1 or 0, values.num2 or 0
end

local M = {}

-- What the host's runner of a handler calls, protected: the script's function with the handles of the event and the
-- vehicle.
local function call_handler(f, e, v)
    f(event.wrap(e), vehicle.wrap(v))
end

function M.event_preparefunc(f)
    if type(f) ~= "function" then
        error("bad argument #1 to 'event_preparefunc' (function expected)", 2)
    end
    -- the callback is the host's runner, in C: nothing raised while the handler runs leaves the callback
    local callback = cast(handler_type, host.handler_runner(f, call_handler))
    callbacks[#callbacks + 1] = callback
    return handler.wrap(callback)
end

function M.event_create(name, delay, randomdelay, prepared)
    return event.wrap(C.scriptapi_event_create(text_arg(name, 1, "event_create"), delay or 0, randomdelay or 0,
                                               handler.unwrap(prepared, 4, "event_create")))
end

function M.event_find(name)
    return event.wrap(C.scriptapi_event_find(text_arg(name, 1, "event_find")))
end

function M.event_getname(e)
    return text_of(C.scriptapi_event_getname(event.unwrap(e, 1, "event_getname")))
end

function M.event_dispatch(e, activator, delay)
    C.scriptapi_event_dispatch(event.unwrap(e, 1, "event_dispatch"), vehicle.unwrap(activator, 2, "event_dispatch"),
                               delay or 0)
end

function M.event_dispatch_n(name, activator, delay)
    C.scriptapi_event_dispatch(C.scriptapi_event_find(text_arg(name, 1, "event_dispatch_n")), vehicle.unwrap(activator, 2, "event_dispatch_n"),
                               delay or 0)
end

-- Tracks and isolated sections: found by name, asked for their occupancy by handle or by name.
local function occupancy_lookups(prefix, kind, find, isoccupied)
    M[prefix .. "_find"] = function(name)
        return kind.wrap(find(text_arg(name, 1, prefix .. "_find")))
    end
    M[prefix .. "_isoccupied"] = function(handle)
        return isoccupied(kind.unwrap(handle, 1, prefix .. "_isoccupied"))
    end
    M[prefix .. "_isoccupied_n"] = function(name)
        return isoccupied(find(text_arg(name, 1, prefix .. "_isoccupied_n")))
    end
end
occupancy_lookups("track", track, C.scriptapi_track_find, C.scriptapi_track_isoccupied)
occupancy_lookups("isolated", isolated, C.scriptapi_isolated_find, C.scriptapi_isolated_isoccupied)

function M.train_getname(v)
    return text_of(C.scriptapi_train_getname(vehicle.unwrap(v, 1, "train_getname")))
end

function M.dynobj_putvalues(v, values)
    local str, num1, num2 = values_of(values, "dynobj_putvalues")
    C.scriptapi_dynobj_putvalues(vehicle.unwrap(v, 1, "dynobj_putvalues"), str, num1, num2)
end

function M.memcell_find(name)
    return memcell.wrap(C.scriptapi_memcell_find(text_arg(name, 1, "memcell_find")))
end

local function read_cell(pointer)
    local values = C.scriptapi_memcell_read(pointer)
    return { str = text_of(values.str), num1 = values.num1, num2 = values.num2 }
end

function M.memcell_read(cell)
    return read_cell(memcell.unwrap(cell, 1, "memcell_read"))
end

function M.memcell_read_n(name)
    return read_cell(C.scriptapi_memcell_find(text_arg(name, 1, "memcell_read_n")))
end

function M.memcell_update(cell, values)
    local str, num1, num2 = values_of(values, "memcell_update")
    C.scriptapi_memcell_update(memcell.unwrap(cell, 1, "memcell_update"), str, num1, num2)
end

function M.memcell_update_n(name, values)
    local str, num1, num2 = values_of(values, "memcell_update_n")
    C.scriptapi_memcell_update(C.scriptapi_memcell_find(text_arg(name, 1, "memcell_update_n")), str, num1, num2)
end

function M.random(a, b)
    return C.scriptapi_random(a, b)
end

function M.writelog(text)
    C.scriptapi_writelog(tostring(text))
end

function M.writeerrorlog(text)
    C.scriptapi_writeerrorlog(tostring(text))
end

-- The foreign-function interface runs a callback on the thread that made its last call, which may be a coroutine
-- that has ended since, or been collected: the host has this called on the main thread before the simulation runs
-- a handler, which then runs there.
host.main_thread_call = function()
    C.scriptapi_event_getname(nil)
end

-- a C function that may run an event at once, and with it a Lua handler, is called from the interpreter only
for _, name in ipairs { "event_create", "event_dispatch", "event_dispatch_n", "dynobj_putvalues", "memcell_update",
                        "memcell_update_n" } do
    jit.off(M[name])
end

return M
)lua";
