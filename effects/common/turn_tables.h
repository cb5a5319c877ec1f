// The extended-precision cosines and sines the polygons and the circular motion take, as tables
// made at build time by tools/turn_tables.cpp from the x87 build's own library results.
//
// No other math library gives the x87 library's last bits, so a build whose long double is
// another format reads the same numbers from the tables and draws the same pixels. The effects
// take few angles: whole degrees, and step numbers times or over a handful of constants. The
// angle formulas live here, once, for the generator and for the effects' step numbers beyond the
// tables (which the show never reaches).
#pragma once

#include <cstddef>
#include <cstdint>
#include <numbers>

namespace lumo {

struct ExtendedTurn {
  long double cos = 0;
  long double sin = 0;
};

// Whole degrees become radians in extended precision, so that 60-degree multiples land exactly on
// half a pixel for odd radii and round to even there instead of to whichever side the error of a
// double-precision cosine falls.
inline constexpr long double kPiOver180 = std::numbers::pi_v<long double> / 180;
inline constexpr int kTabledDegrees = 361;  // 0 to 360

inline long double DegreeAngle(int degrees) {
  return static_cast<long double>(degrees) * kPiOver180;
}

// The angle rules of the circular motion's step n.
enum class CircularAngle : uint8_t {
  TimesPoint2,    // 0.2 n
  OverPoint2,     // n / 0.2
  OverPoint501,   // n / 0.501
  TimesPoint3,    // 0.3 n
  OverPoint5102,  // n / 0.5102
  OverPoint401,   // n / 0.401
  TimesPoint1,    // 0.1 n
};
inline constexpr int kCircularAngles = 7;
// Step numbers 0 to this are tabled for every rule: the longest block of the show has 200 points.
inline constexpr uint16_t kTabledSteps = 200;

inline long double CircularAngleOf(CircularAngle rule, long double n) {
  switch (rule) {
    case CircularAngle::TimesPoint2:
      return 0.2L * n;
    case CircularAngle::OverPoint2:
      return n / 0.2L;
    case CircularAngle::OverPoint501:
      return n / 0.501L;
    case CircularAngle::TimesPoint3:
      return 0.3L * n;
    case CircularAngle::OverPoint5102:
      return n / 0.5102L;
    case CircularAngle::OverPoint401:
      return n / 0.401L;
    case CircularAngle::TimesPoint1:
      return 0.1L * n;
  }
  return 0;
}

// The generated tables (tools/turn_tables.cpp).
extern const ExtendedTurn kDegreeTurns[kTabledDegrees];
extern const ExtendedTurn kCircularTurns[kCircularAngles][kTabledSteps + 1];

// The cosine and sine of a whole number of degrees, 0 to 360.
inline const ExtendedTurn& DegreeTurn(int degrees) {
  return kDegreeTurns[static_cast<size_t>(degrees)];
}

// The cosine and sine of step n's angle by one rule, or nullptr beyond the tables.
inline const ExtendedTurn* CircularTurn(CircularAngle rule, uint16_t n) {
  if (n > kTabledSteps) return nullptr;
  return &kCircularTurns[static_cast<size_t>(rule)][n];
}

}  // namespace lumo
