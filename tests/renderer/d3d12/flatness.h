// How evenly a picture shows a surface: the high-frequency energy of a value over the pixels of a region, the mean
// squared difference between each pixel's value and the mean of its four neighbours (a discrete Laplacian), taken
// over the pixels whose four neighbours lie in the region too. A flat or smoothly graded surface gives about 0, a
// speckle of amplitude a about a² (a checker of ±a gives 4 a²). Beside it, how many of those pixels differ from
// their neighbours by more than a step: a speckle makes most of them, the sharp edge of a shadow a line of them.
#pragma once

#include <cstddef>

namespace flatness
{

struct energy
{
    double value = 0.0;      // mean squared difference
    std::size_t pixels = 0; // pixels it was taken over
    std::size_t uneven = 0; // of them, those that differ by more than the step
};

// `In(x, y)` says whether the pixel belongs to the region, `At(x, y)` gives its value.
template <typename Inside, typename Value>
energy high_frequency_energy(int Width, int Height, Inside&& In, Value&& At, double Step = 3.0)
{
    energy result;
    double sum = 0.0;
    for (int y = 1; y + 1 < Height; ++y)
    {
        for (int x = 1; x + 1 < Width; ++x)
        {
            if (!In(x, y) || !In(x - 1, y) || !In(x + 1, y) || !In(x, y - 1) || !In(x, y + 1))
            {
                continue;
            }
            double const around = (static_cast<double>(At(x - 1, y)) + At(x + 1, y) + At(x, y - 1) + At(x, y + 1)) / 4.0;
            double const difference = static_cast<double>(At(x, y)) - around;
            sum += difference * difference;
            ++result.pixels;
            result.uneven += difference > Step || difference < -Step ? 1 : 0;
        }
    }
    result.value = result.pixels > 0 ? sum / static_cast<double>(result.pixels) : 0.0;
    return result;
}

} // namespace flatness
