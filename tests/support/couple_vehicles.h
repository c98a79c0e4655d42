// Joining two physics objects by their couplers, as coupling would leave
// them, for the tests of what travels between coupled vehicles.
#pragma once

#include "physics/vehicle_parameters.h"

// Joins end EndA of A with end EndB of B with the coupling bits of Flags.
inline void couple_vehicles(TVehicleParameters& A, int EndA, TVehicleParameters& B, int EndB, int Flags)
{
    A.Couplers[EndA].Connected = &B;
    A.Couplers[EndA].ConnectedEnd = EndB;
    A.Couplers[EndA].CouplingFlags = Flags;
    B.Couplers[EndB].Connected = &A;
    B.Couplers[EndB].ConnectedEnd = EndA;
    B.Couplers[EndB].CouplingFlags = Flags;
}

// A vehicle with a neighbour at each end, each coupled the same way round:
// the rear of the front one at its front, the front of the rear one at its rear.
struct vehicle_in_train
{
    TVehicleParameters front{0.0, "car", "front", 0};
    TVehicleParameters v{0.0, "car", "v", 0};
    TVehicleParameters rear{0.0, "car", "rear", 0};

    explicit vehicle_in_train(int Flags)
    {
        couple_vehicles(front, 1, v, 0, Flags);
        couple_vehicles(v, 1, rear, 0, Flags);
    }

    template <typename Setup>
    void each(Setup&& Do)
    {
        Do(front);
        Do(v);
        Do(rear);
    }
};
