#pragma once

// The tables that own the named objects of a scenario (memory cells, tracks, wire pieces, power sources, scenery
// models, vehicles, sounds, ...), one global table per kind, each made beside the code of its kind. Objects are kept
// in the order they were inserted, in slots that never move, and found by name in one hash look-up. The region and
// the node groups only point at the objects these tables own.

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>

namespace simulation
{

template <typename Type>
class named_table
{
public:
    using slots = std::deque<std::unique_ptr<Type>>;

    named_table() = default;
    named_table(named_table const&) = delete;
    named_table& operator=(named_table const&) = delete;
    virtual ~named_table() = default;

    // Appends the object and maps its name to it, unless the name is empty or exactly "none": such an object is
    // owned and iterated but cannot be found. False when the name was taken; it then leads to the newest object and
    // the older one stays in its slot. The caller reports the duplicate.
    bool insert(std::unique_ptr<Type> Item, std::string const& Name)
    {
        std::size_t const slot = m_items.size();
        m_items.push_back(std::move(Item));
        if (Name.empty() || Name == "none")
        {
            return true;
        }
        auto const [entry, added] = m_names.try_emplace(Name, slot);
        if (!added)
        {
            entry->second = slot;
        }
        return added;
    }
    // The same under the object's own name.
    bool insert(std::unique_ptr<Type> Item)
    {
        std::string const name = Item->name();
        return insert(std::move(Item), name);
    }

    // The object of that name (exact, case-sensitive), or null when none is known or its slot was emptied.
    Type* find(std::string const& Name) const
    {
        auto const entry = m_names.find(Name);
        return entry != m_names.end() ? m_items[entry->second].get() : nullptr;
    }

    // Every slot in insertion order; users skip emptied (null) slots.
    typename slots::const_iterator begin() const { return m_items.begin(); }
    typename slots::const_iterator end() const { return m_items.end(); }
    std::size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }

protected:
    // For the removals of the concrete tables: they empty a slot and may drop a name.
    slots m_items;
    std::unordered_map<std::string, std::size_t> m_names;
};

} // namespace simulation
