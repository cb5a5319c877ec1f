// The extended-precision cosines and sines the polygons and the circular motion take, as tables
// made at build time by tools/build/turn_tables.cpp from the x87 build's own library results.
//
// No other math library gives the x87 library's last bits, so a build whose long double is
// another format reads the same numbers from the tables and draws the same pixels. The effects
// take few angles: whole degrees, and step numbers times or over a handful of constants. The
// angle formulas live here, once, for the generator and for the effects' step numbers beyond the
// tables (which the show never reaches).
#pragma once

#include <array>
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

inline long double DegreeAngle(int degrees) {
  return static_cast<long double>(degrees) * kPiOver180;
}

// A regular polygon of n sides, 1 to this, takes the multiples k (360 div n) for k = 1 to n.
inline constexpr int kTabledPolygonSides = 11;
inline constexpr uint8_t kUntabledDegree = 0xFF;

// For each degree 0 to 360 its place in the degree table, or kUntabledDegree.
inline constexpr std::array<uint8_t, 361> kDegreeSlots = [] {
  std::array<bool, 361> taken{};
  for (int n = 1; n <= kTabledPolygonSides; ++n) {
    for (int k = 1; k <= n; ++k) taken[static_cast<size_t>(k * (360 / n))] = true;
  }
  std::array<uint8_t, 361> slots{};
  uint8_t next = 0;
  for (size_t degrees = 0; degrees < slots.size(); ++degrees) {
    slots[degrees] = taken[degrees] ? next++ : kUntabledDegree;
  }
  return slots;
}();

inline constexpr size_t kTabledDegrees = [] {
  size_t count = 0;
  for (uint8_t slot : kDegreeSlots) count += slot != kUntabledDegree ? 1 : 0;
  return count;
}();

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
// Each rule's step numbers 0 to the longest block of the variants that take it.
inline constexpr std::array<uint16_t, kCircularAngles> kTabledSteps = {180, 180, 200, 80,
                                                                       100, 50,  180};

// Where each rule's steps start in the one table of all rules, and its length.
inline constexpr size_t CircularTableStart(int rule) {
  size_t start = 0;
  for (int before = 0; before < rule; ++before) {
    start += kTabledSteps[static_cast<size_t>(before)] + size_t{1};
  }
  return start;
}
inline constexpr size_t kCircularTableLength = CircularTableStart(kCircularAngles);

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

// The generated tables (tools/build/turn_tables.cpp).
extern const ExtendedTurn kDegreeTurns[kTabledDegrees];
extern const ExtendedTurn kCircularTurns[kCircularTableLength];

// The cosine and sine of a whole number of degrees that a regular polygon's vertex takes, or
// nullptr for any other.
inline const ExtendedTurn* DegreeTurn(int degrees) {
  if (degrees < 0 || degrees > 360) return nullptr;
  const uint8_t slot = kDegreeSlots[static_cast<size_t>(degrees)];
  return slot == kUntabledDegree ? nullptr : &kDegreeTurns[slot];
}

// The cosine and sine of step n's angle by one rule, or nullptr beyond the tables.
inline const ExtendedTurn* CircularTurn(CircularAngle rule, uint16_t n) {
  const auto index = static_cast<size_t>(rule);
  if (n > kTabledSteps[index]) return nullptr;
  return &kCircularTurns[CircularTableStart(static_cast<int>(index)) + n];
}

}  // namespace lumo
