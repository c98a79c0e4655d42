/*
 * Records which folders have run their install() and logs, once per folder, those that are linked
 * but did not. Each scope marks its folder and counts itself open, and fillers::check_slowly reads
 * the same mutex-guarded records, putting off its verdict while a scope is open.
 */
#include "core/installs.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <string>

#include "core/log.h"

// The folders the program links, separated by spaces; the build writes it into every program it makes.
extern "C" __attribute__((weak)) char const kq29_linked_folders[];

namespace installs
{
namespace
{

struct records
{
    std::mutex lock;
    std::set<std::string, std::less<>> installed;
    std::set<std::string, std::less<>> reported;
    int open_scopes{0};
};

records& state()
{
    static records kept;
    return kept;
}

} // namespace

scope::scope(std::string_view folder)
{
    auto& kept = state();
    std::lock_guard const guard(kept.lock);
    // The folder is marked before its install() body runs, so folders that install each other in a
    // circle stop at the second entry.
    m_first = kept.installed.emplace(folder).second;
    ++kept.open_scopes;
}

scope::~scope()
{
    auto& kept = state();
    std::lock_guard const guard(kept.lock);
    --kept.open_scopes;
}

bool installed(std::string_view folder)
{
    auto& kept = state();
    std::lock_guard const guard(kept.lock);
    return kept.installed.contains(folder);
}

bool linked(std::string_view folder)
{
    if (kq29_linked_folders == nullptr)
    {
        return true;
    }
    std::string_view list(kq29_linked_folders);
    while (!list.empty())
    {
        // In "scene vehicle" the first word ends at 5 and 6 characters go; the next find has no
        // hit, so min gives 7, the rest of the list.
        auto const end = std::min(list.find(' '), list.size());
        if (list.substr(0, end) == folder)
        {
            return true;
        }
        list.remove_prefix(std::min(end + 1, list.size()));
    }
    return false;
}

void report_missing(std::string_view folder)
{
    std::string name(folder);
    write_log("Stand-ins answer for " + name + ": " + name + "::install() was not called");
}

void fillers::check_slowly() const
{
    auto& kept = state();
    std::vector<std::string_view> missing;
    {
        std::lock_guard const guard(kept.lock);
        if (kept.open_scopes > 0)
        {
            // being filled: the stand-ins are not in use yet
            return;
        }
        for (auto const folder : m_folders)
        {
            // The insert into reported comes last, so it happens just for a linked folder that is
            // missing, and another table naming that folder stays quiet.
            if (!kept.installed.contains(folder) && linked(folder) && kept.reported.emplace(folder).second)
            {
                missing.push_back(folder);
            }
        }
        m_settled.store(true, std::memory_order_release);
    }
    for (auto const folder : missing)
    {
        report_missing(folder);
    }
}

} // namespace installs
