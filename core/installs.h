#pragma once

// Which folders have installed their operations into the hooks and factories of the folders below them.
//
// A folder that installs anything has one function `<folder>::install()`, declared in `<folder>/install.h`. It opens
// with an `installs::scope` of its own name, returns at once when the scope is not the first, calls the install() of
// the folders it needs and then fills in its hooks, factories, kinds, modes and renderers:
//
//     void vehicle::install()
//     {
//         installs::scope const scope("vehicle");
//         if (!scope.first())
//         {
//             return;
//         }
//         events::install();
//         event_hooks::installed().vehicle_name = ...;
//     }
//
// Nothing installs itself before main: the program and every test and fuzz program call the install() of the top
// folders they link, once, before they read the settings.
//
// The accessor of a hook table names the folders that fill it (`installs::fillers`). At its first use after the
// installs, each of those folders that the program links but did not install is reported by one log line, since the
// stand-ins then answer in its place. A program knows the folders it links from the list its build gives it (see
// cmake/kq29.cmake); a program built without that list counts every folder as linked.

#include <atomic>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace installs
{

// Marks the folder installed for its whole install(); while any install() runs, the tables are being filled and are
// not checked.
class scope
{
public:
    explicit scope(std::string_view folder);
    ~scope();
    scope(scope const&) = delete;
    scope& operator=(scope const&) = delete;

    // False when the folder had been installed before: its install() then does nothing.
    bool first() const { return m_first; }

private:
    bool m_first;
};

// The folder's install() has been called.
bool installed(std::string_view folder);

// The program links the folder's library.
bool linked(std::string_view folder);

// The folders that fill one hook table or factory, checked by its accessor.
class fillers
{
public:
    fillers(std::initializer_list<std::string_view> folders) : m_folders(folders) {}

    // Cheap once every folder is installed, absent or reported.
    void check() const
    {
        if (!m_settled.load(std::memory_order_acquire))
        {
            check_slowly();
        }
    }

    std::vector<std::string_view> const& folders() const { return m_folders; }

private:
    void check_slowly() const;

    std::vector<std::string_view> m_folders;
    mutable std::atomic<bool> m_settled{false};
};

// The line that reports the folder: "Stand-ins answer for <folder>: <folder>::install() was not called".
void report_missing(std::string_view folder);

} // namespace installs
