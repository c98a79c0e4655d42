// The handle kinds for table-driven tests, each with a maker of a fresh object.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "brakes/handles.h"

struct handle_kind
{
    std::string name;
    // Handles carry state between steps, so each test calls this for an object of its own.
    std::function<std::shared_ptr<TDriverHandle>()> make;
};

// Kind needs a default constructor and must derive from TDriverHandle, as its shared pointer is
// converted to the base.
template <typename Kind>
handle_kind kind_of(std::string name)
{
    return {std::move(name), [] { return std::make_shared<Kind>(); }};
}

inline std::vector<handle_kind> const& all_handle_kinds()
{
    // Built on the first call and shared afterwards, so callers may keep the reference.
    static std::vector<handle_kind> const kinds{
        kind_of<TDriverHandle>("base"), kind_of<TFV4aM>("TFV4aM"),   kind_of<TMHZ_EN57>("TMHZ_EN57"),
        kind_of<TMHZ_K5P>("TMHZ_K5P"),  kind_of<TMHZ_6P>("TMHZ_6P"), kind_of<TM394>("TM394"),
        kind_of<TH14K1>("TH14K1"),      kind_of<TSt113>("TSt113"),   kind_of<Ttest>("Ttest"),
        kind_of<TFD1>("TFD1"),          kind_of<TH1405>("TH1405"),   kind_of<TFVel6>("TFVel6"),
        kind_of<TFVE408>("TFVE408"),
    };
    return kinds;
}
