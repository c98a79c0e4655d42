#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene/named_table.h"

namespace
{

// Counts its own destruction.
struct item
{
    item(std::string Name, int& Destroyed) : label(std::move(Name)), destroyed(&Destroyed) {}
    ~item() { ++*destroyed; }
    std::string const& name() const { return label; }

    std::string label;
    int* destroyed;
};

class removable_table : public simulation::named_table<item>
{
public:
    // empties the slot and keeps the name, as the editor's removal of a model does
    void remove(item const* Item)
    {
        for (auto& slot : m_items)
        {
            if (slot.get() == Item)
            {
                slot.reset();
            }
        }
    }
};

TEST(NamedTable, FindsByNameAndKeepsEveryItem)
{
    int destroyed = 0;
    {
        removable_table table;
        EXPECT_TRUE(table.insert(std::make_unique<item>("a", destroyed), "a"));
        // no name, "none": owned and iterated, never found; "None" is a name like any other
        EXPECT_TRUE(table.insert(std::make_unique<item>("", destroyed), ""));
        EXPECT_TRUE(table.insert(std::make_unique<item>("none", destroyed)));
        EXPECT_TRUE(table.insert(std::make_unique<item>("None", destroyed)));
        EXPECT_EQ(table.find(""), nullptr);
        EXPECT_EQ(table.find("none"), nullptr);
        ASSERT_NE(table.find("None"), nullptr);
        EXPECT_EQ(table.find("A"), nullptr); // exact case

        // a taken name: false, and the name now leads to the newer item; both stay
        auto second = std::make_unique<item>("a", destroyed);
        auto const* newer = second.get();
        EXPECT_FALSE(table.insert(std::move(second), "a"));
        EXPECT_EQ(table.find("a"), newer);
        std::vector<std::string> order;
        for (auto const& slot : table)
        {
            order.push_back(slot ? slot->name() : "-");
        }
        EXPECT_EQ(order, (std::vector<std::string>{"a", "", "none", "None", "a"}));

        // an emptied slot: not found, met as null
        table.remove(newer);
        EXPECT_EQ(table.find("a"), nullptr);
        EXPECT_EQ(table.size(), 5u);
        EXPECT_EQ(table.begin()[4], nullptr);
        EXPECT_EQ(destroyed, 1);
    }
    EXPECT_EQ(destroyed, 5);
}

TEST(NamedTable, AnEmptyTableGoesQuietly)
{
    simulation::named_table<item> table;
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.find("x"), nullptr);
}

} // namespace
