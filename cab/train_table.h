#pragma once

// The trains driven from a cab: the table owns every cab object under the name of the vehicle it sits in, and
// beside it the one pointer to the cab of the train the user drives (not owning; null while the user drives none).
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "cab/driver_cab.h"
#include "scene/named_table.h"

namespace simulation
{

class train_table : public named_table<TDriverCab>
{
public:
    using named_table::insert;
    ~train_table() override;

    // The cab with the network id, met in table order (cabs met on the way without an id get one); null for 0 and
    // for an id no cab has.
    TDriverCab* find_by_network_id(std::uint16_t Id) const;
    // Whether a cab of the table holds the id already; no id is assigned on the way.
    bool holds_network_id(std::uint16_t Id) const;
    // Takes the cab of the name out of the table and hands it to the caller; its slot stays, empty. Null when the
    // name is not in the table.
    std::unique_ptr<TDriverCab> erase_name(std::string const& Name);
    // Destroys the cab of the name, emptying its slot and dropping the name; the player pointer no longer leads to
    // it. Nothing when the name is not in the table.
    void destroy(std::string const& Name);
    // Destroys the cab of the name (the delete of a train); as destroy.
    void delete_train(std::string const& Name) { destroy(Name); }
    // Once a frame: every cab present when the walk starts runs its step; then a cab handed over to another train's
    // cab is destroyed, and without a network configuration so is every cab but the player train's.
    void update(double dt);
    // Destroys every cab (before the vehicles they sit in go); no train is driven afterwards.
    void clear();
};

extern train_table Trains;
// The cab of the train the user drives, owned by Trains; null for none.
extern TDriverCab* PlayerTrain;

} // namespace simulation
