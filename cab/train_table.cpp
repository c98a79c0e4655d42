#include "cab/train_table.h"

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
    if (cab != nullptr && PlayerTrain == cab.get())
    {
        PlayerTrain = nullptr;
    }
}

void train_table::clear()
{
    PlayerTrain = nullptr;
    m_names.clear();
    m_items.clear();
}

} // namespace simulation
