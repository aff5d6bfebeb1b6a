#pragma once

#include <cfenv>
#include <cmath>

namespace ZOLT::Win10::Core::Models {

// A double rounded to n places: scaled by 10^n, rounded to a whole number with
// a half going to the even neighbour, scaled back. Nothing in the till rounds
// a half away from zero. std::nearbyint follows the current rounding mode,
// which the till never changes from round-to-nearest-even.
inline double RoundTo(double x, int n)
{
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double scale = (n >= 0 && n <= 15) ? kPowers[n] : std::pow(10.0, n);
    return std::nearbyint(x * scale) / scale;
}

inline double Round2(double x)
{
    return RoundTo(x, 2);
}

}  // namespace ZOLT::Win10::Core::Models
