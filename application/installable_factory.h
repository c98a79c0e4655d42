#pragma once

// The slot through which a subsystem built above the application shell installs the maker of its object. Until
// one is installed, `make` builds the shell's own stand-in.

#include <functional>
#include <memory>
#include <utility>

template <typename Interface, typename Standin>
class installable_factory
{
public:
    using factory = std::function<std::unique_ptr<Interface>()>;

    static void install(factory maker) { slot() = std::move(maker); }

    static std::unique_ptr<Interface> make()
    {
        if (auto const& maker = slot())
            return maker();
        return std::make_unique<Standin>();
    }

private:
    static factory& slot()
    {
        static factory maker;
        return maker;
    }
};
