#pragma once

#include <functional>

namespace qsn {

// Random whole numbers; tests install a scripted source.
class Rng
{
public:
    // A fresh random whole number from low to high - 1 (low when the range is empty).
    static int inRange(int low, int high);
    // Replaces the source: the function gets (low, high) and returns a number in [low, high). Empty restores it.
    static void install(std::function<int(int, int)> source);
};

} // namespace qsn
