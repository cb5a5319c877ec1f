// Extended-precision arithmetic with the results of the x87's 64-bit significand on any platform,
// for the few effects that compute in long double.
//
// On x86 long double is the x87 format itself and every function here is the plain operation.
// Where long double is IEEE binary128 (WebAssembly), each sum and product is formed exactly as
// an unevaluated pair of binary128 values and rounded once to 64 significant bits, halves to
// even, so no result is rounded twice. The operands must themselves carry at most 64 significant
// bits (x87 values, doubles, small integers), which every caller's do; division is left out, as
// the effects divide only by two, which is exact in either format.
#pragma once

#include <cfloat>
#include <cmath>

namespace lumo {

#if LDBL_MANT_DIG == 64

inline long double ExtendedSum(long double a, long double b) {
  return a + b;
}

inline long double ExtendedProduct(long double a, long double b) {
  return a * b;
}

#elif LDBL_MANT_DIG == 113

namespace extended_detail {

inline constexpr int kSignificandBits = 64;

// Rounds the exact value head + tail to 64 significant bits, halves to even. tail is at most half
// a binary128 unit of head, so only a head lying exactly on a halfway point of the 64-bit grid
// needs it: there the sign of tail says which way the exact value lies.
inline long double RoundToSignificand(long double head, long double tail) {
  if (head == 0 || !std::isfinite(head)) return head;
  int exponent = 0;
  const long double scaled = std::ldexp(std::frexp(head, &exponent), kSignificandBits);
  const bool halfway = std::fabs(scaled - std::trunc(scaled)) == 0.5L;
  long double rounded = 0;
  if (halfway && tail > 0) {
    rounded = std::ceil(scaled);
  } else if (halfway && tail < 0) {
    rounded = std::floor(scaled);
  } else {
    rounded = std::nearbyint(scaled);
  }
  return std::ldexp(rounded, exponent - kSignificandBits);
}

// The sum of two binary128 values as head + tail exactly (Knuth's two-sum).
struct ExactPair {
  long double head;
  long double tail;
};

inline ExactPair TwoSum(long double a, long double b) {
  const long double head = a + b;
  const long double bPart = head - a;
  const long double aPart = head - bPart;
  return {head, (a - aPart) + (b - bPart)};
}

}  // namespace extended_detail

inline long double ExtendedSum(long double a, long double b) {
  const extended_detail::ExactPair sum = extended_detail::TwoSum(a, b);
  return extended_detail::RoundToSignificand(sum.head, sum.tail);
}

// Two 64-bit significands make up to 128 bits, more than binary128 holds; splitting b into its
// high and low 32 bits gives two partial products of at most 96 bits, each exact, whose exact
// sum is the product.
inline long double ExtendedProduct(long double a, long double b) {
  if (a == 0 || b == 0 || !std::isfinite(a) || !std::isfinite(b)) return a * b;
  int exponent = 0;
  const long double significand = std::frexp(b, &exponent);
  const long double bHigh = std::ldexp(std::trunc(std::ldexp(significand, 32)), exponent - 32);
  const long double bLow = b - bHigh;
  const extended_detail::ExactPair product = extended_detail::TwoSum(a * bHigh, a * bLow);
  return extended_detail::RoundToSignificand(product.head, product.tail);
}

#else
#error "long double is neither the x87 format nor binary128"
#endif

inline long double ExtendedDifference(long double a, long double b) {
  return ExtendedSum(a, -b);
}

// A constant given exactly, as a hexadecimal literal of at most 64 significant bits, beside the
// decimal the effect was written with. Where long double is the x87 format the build checks
// that the two are the same number; elsewhere the decimal would round to other bits.
consteval long double ExtendedConstant(long double exact, long double decimal) {
  if (LDBL_MANT_DIG == 64 && exact != decimal) throw "the exact constant is not the decimal";
  return exact;
}

}  // namespace lumo
