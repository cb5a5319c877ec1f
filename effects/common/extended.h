// Extended-precision arithmetic with the results of the x87's 64-bit significand on any platform,
// for the few effects that compute in long double.
//
// On x86 long double is the x87 format itself and every function here is the plain operation.
// Where long double is IEEE binary128 (WebAssembly), each sum is formed exactly as an unevaluated
// pair of binary128 values and each product exactly in integers, then rounded once to 64
// significant bits, halves to even, so no result is rounded twice. The operands must themselves
// carry at most 64 significant bits (x87 values, doubles, small integers), which every caller's
// do; division is left out, as the effects divide only by two, which is exact in either format.
#pragma once

#include <cfloat>
#include <cstdint>
#include <cstring>

namespace lumo {

#if LDBL_MANT_DIG == 64

inline long double ExtendedSum(long double a, long double b) {
  return a + b;
}

inline long double ExtendedProduct(long double a, long double b) {
  return a * b;
}

#elif LDBL_MANT_DIG == 113

// The binary128 value is handled in its bits: integer operations on them are many times faster
// than the format's software arithmetic, and they say exactly which bits are kept.
namespace extended_detail {

// The two halves of a binary128 value in memory (WebAssembly is little-endian): `high` holds the
// sign, the 15-bit exponent and the top 48 of the 112 fraction bits, `low` the other 64.
struct Bits {
  uint64_t low;
  uint64_t high;
};
static_assert(sizeof(Bits) == sizeof(long double));

inline Bits BitsOf(long double value) {
  Bits bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

inline long double ValueOf(Bits bits) {
  long double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

inline constexpr uint64_t kSignBit = uint64_t{1} << 63;
inline constexpr uint64_t kExponentField = uint64_t{0x7FFF} << 48;
inline constexpr uint64_t kHighFraction = (uint64_t{1} << 48) - 1;
inline constexpr int kExponentBias = 16383;
// A 64-bit significand keeps the implicit bit and 63 fraction bits: the low 49 are dropped.
inline constexpr int kDroppedBits = 49;
inline constexpr uint64_t kDroppedMask = (uint64_t{1} << kDroppedBits) - 1;

// Zeros, the smallest (subnormal) values, infinities and NaNs, which pass through unrounded: the
// effects meet none of them.
inline bool IsSpecial(const Bits& bits) {
  const uint64_t exponent = bits.high & kExponentField;
  return exponent == 0 || exponent == kExponentField;
}

// Rounds the exact value head + tail to 64 significant bits, halves to even. tail is at most half
// a binary128 unit of head, so only a head lying exactly on a halfway point of the 64-bit grid
// needs it: there its sign says which way the exact value lies.
inline long double RoundToSignificand(long double head, long double tail) {
  Bits bits = BitsOf(head);
  if (IsSpecial(bits)) return head;
  const uint64_t dropped = bits.low & kDroppedMask;
  const uint64_t half = uint64_t{1} << (kDroppedBits - 1);
  bits.low &= ~kDroppedMask;
  bool up = dropped > half;
  if (dropped == half) {
    const Bits tailBits = BitsOf(tail);
    const bool tailZero = (tailBits.high & ~kSignBit) == 0 && tailBits.low == 0;
    const bool tailOutwards = ((tailBits.high ^ bits.high) & kSignBit) == 0;
    up = tailZero ? ((bits.low >> kDroppedBits) & 1) != 0 : tailOutwards;
  }
  if (up) {
    // A carry out of the fraction steps the exponent up, which is the right result.
    bits.low += uint64_t{1} << kDroppedBits;
    if (bits.low == 0) ++bits.high;
  }
  return ValueOf(bits);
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

// The 64-bit significand of a value that has no more, implicit bit included, and its exponent
// (the value is significand * 2^(exponent - 63)).
inline uint64_t SignificandOf(const Bits& bits) {
  return (uint64_t{1} << 63) | ((bits.high & kHighFraction) << 15) | (bits.low >> kDroppedBits);
}

inline int ExponentOf(const Bits& bits) {
  return static_cast<int>((bits.high & kExponentField) >> 48) - kExponentBias;
}

// The 128-bit product of two 64-bit integers, from four 32-bit partial products.
struct Wide {
  uint64_t high;
  uint64_t low;
};

inline Wide WideProduct(uint64_t a, uint64_t b) {
  const uint64_t aLow = a & 0xFFFFFFFFu;
  const uint64_t aHigh = a >> 32;
  const uint64_t bLow = b & 0xFFFFFFFFu;
  const uint64_t bHigh = b >> 32;
  const uint64_t lowLow = aLow * bLow;
  const uint64_t lowHigh = aLow * bHigh;
  const uint64_t highLow = aHigh * bLow;
  const uint64_t middle = (lowLow >> 32) + (lowHigh & 0xFFFFFFFFu) + (highLow & 0xFFFFFFFFu);
  return {aHigh * bHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32),
          (middle << 32) | (lowLow & 0xFFFFFFFFu)};
}

}  // namespace extended_detail

inline long double ExtendedSum(long double a, long double b) {
  const extended_detail::ExactPair sum = extended_detail::TwoSum(a, b);
  return extended_detail::RoundToSignificand(sum.head, sum.tail);
}

// The product of two 64-bit significands has at most 128 bits, all of them known here, so it is
// rounded once, from the exact value.
inline long double ExtendedProduct(long double a, long double b) {
  using namespace extended_detail;
  const Bits aBits = BitsOf(a);
  const Bits bBits = BitsOf(b);
  if (IsSpecial(aBits) || IsSpecial(bBits)) return a * b;
  const Wide product = WideProduct(SignificandOf(aBits), SignificandOf(bBits));
  // The product lies in [2^126, 2^128): its top 64 bits start at bit 127 or at bit 126.
  int exponent = ExponentOf(aBits) + ExponentOf(bBits);
  uint64_t significand = 0;
  uint64_t dropped = 0;
  uint64_t half = 0;
  if ((product.high >> 63) != 0) {
    ++exponent;
    significand = product.high;
    dropped = product.low;
    half = uint64_t{1} << 63;
  } else {
    significand = (product.high << 1) | (product.low >> 63);
    dropped = product.low & ~kSignBit;
    half = uint64_t{1} << 62;
  }
  if (dropped > half || (dropped == half && (significand & 1) != 0)) {
    ++significand;
    if (significand == 0) {  // 2^64: one more binary place
      significand = uint64_t{1} << 63;
      ++exponent;
    }
  }
  const uint64_t sign = (aBits.high ^ bBits.high) & kSignBit;
  const auto biased = static_cast<uint64_t>(exponent + kExponentBias);
  if (biased == 0 || biased >= 0x7FFF) return a * b;  // beyond the range the effects reach
  const uint64_t fraction = significand & ~kSignBit;  // the 63 bits below the implicit one
  return ValueOf({fraction << kDroppedBits, sign | (biased << 48) | (fraction >> 15)});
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
