// Data of the program that the overlaid sequences read: the opening titles, the hummingbird's
// outline, and the degree-to-radian factor of the program's own arithmetic.
#pragma once

#include <array>
#include <string>

#include "kernel/graphics.h"

namespace lumo {

extern const std::array<std::string, 4> OpeningTitles;
inline constexpr int kHummingbirdPoints = 252;
extern const std::array<PointType, kHummingbirdPoints> HummingbirdOutline;
inline constexpr double kDegreesToRadians = 0.0174533;

}  // namespace lumo
