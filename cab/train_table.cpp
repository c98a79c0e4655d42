/*
 * Keeps the cabs in slots, with an index from name to slot beside them, and clears PlayerTrain
 * whenever it destroys the cab that pointer leads to. A slot emptied by erase_name or update stays
 * in place, so the slot numbers in m_names remain valid and every walk has to skip nulls. clear
 * alone drops the slots too.
 */
#include "cab/train_table.h"

#include "core/globals.h"

namespace simulation
{

train_table Trains;
TDriverCab* PlayerTrain{nullptr};

train_table::~train_table()
{
    clear();
}

TDriverCab* train_table::find_by_network_id(std::uint16_t Id) const
{
    if (Id == 0)
    {
        return nullptr;
    }
    for (auto const& cab : m_items)
    {
        if (cab != nullptr && cab->NetworkId() == Id)
        {
            return cab.get();
        }
    }
    return nullptr;
}

bool train_table::holds_network_id(std::uint16_t Id) const
{
    for (auto const& cab : m_items)
    {
        if (cab != nullptr && cab->AssignedNetworkId() == Id)
        {
            return true;
        }
    }
    return false;
}

std::unique_ptr<TDriverCab> train_table::erase_name(std::string const& Name)
{
    auto const entry = m_names.find(Name);
    if (entry == m_names.end())
    {
        return nullptr;
    }
    auto cab = std::move(m_items[entry->second]);
    m_names.erase(entry);
    return cab;
}

void train_table::destroy(std::string const& Name)
{
    auto cab = erase_name(Name);
    // The cab is still alive here and is destroyed on return, after the pointer has been cleared.
    if (cab != nullptr && PlayerTrain == cab.get())
    {
        PlayerTrain = nullptr;
    }
}

void train_table::update(double dt)
{
    bool const network = !Global.network_server.empty() || Global.network_client.has_value();
    // by index over the slots there are now: a cab that re-inserts itself (a move into another vehicle) lands in a
    // new slot beyond the walk and does not run twice
    std::size_t const count = m_items.size();
    for (std::size_t slot = 0; slot < count; ++slot)
    {
        TDriverCab* cab = m_items[slot].get();
        if (cab == nullptr)
        {
            continue;
        }
        cab->Update(dt);
        // Read again because the step may have moved this cab out of its slot or destroyed it, and
        // the old pointer would dangle.
        cab = m_items[slot].get();
        if (cab == nullptr)
        {
            continue;
        }
        if (cab->HandedOver || (!network && cab != PlayerTrain))
        {
            // The index leads from name to slot, so the name has to be searched for by its slot.
            for (auto entry = m_names.begin(); entry != m_names.end(); ++entry)
            {
                if (entry->second == slot)
                {
                    m_names.erase(entry);
                    break;
                }
            }
            if (PlayerTrain == cab)
            {
                PlayerTrain = nullptr;
            }
            m_items[slot].reset();
        }
    }
}

void train_table::clear()
{
    PlayerTrain = nullptr;
    m_names.clear();
    m_items.clear();
}

} // namespace simulation
