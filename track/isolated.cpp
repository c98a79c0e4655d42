#include "track/isolated.h"

#include <utility>

namespace
{

// The head of the list of sections and, through it, their owner.
struct section_list
{
    TIsolated* first{nullptr};

    ~section_list() { TIsolated::DeleteAll(); }
};

section_list& sections()
{
    static section_list list;
    return list;
}

} // namespace

TIsolated::TIsolated(std::string Name, TIsolated* Next) : name(std::move(Name)), next(Next) {}

TIsolated* TIsolated::FindOrCreate(std::string const& Name)
{
    auto& list = sections();
    for (auto* section = list.first; section != nullptr; section = section->next)
    {
        if (section->name == Name)
        {
            return section;
        }
    }
    list.first = new TIsolated(Name, list.first);
    return list.first;
}

TIsolated* TIsolated::First()
{
    return sections().first;
}

void TIsolated::DeleteAll()
{
    auto& list = sections();
    // one at a time rather than through the links' destructors, so that a long list needs no deep recursion
    while (list.first != nullptr)
    {
        auto* section = list.first;
        list.first = section->next;
        delete section;
    }
}
