// The kernel's shared arithmetic: floor division for every sign, and the sixteen-byte helpers
// the flood fill and the image blits stand on. A build with LUMO_PORTABLE_VECTORS runs the same
// cases against the plain fallbacks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kernel/arithmetic.h"

namespace lumo::testing {
namespace {

TEST(KernelArithmetic, FloorAndCeilDivisionRoundTheWayTheirNamesSay) {
  // The small range takes in exact and inexact quotients with both signs of either operand. Plain
  // `/` truncates towards zero and would fail here: -7 / 2 is -3.5, so the floor is -4 and the
  // ceiling -3, while truncation gives -3 for both.
  for (int64_t n = -13; n <= 13; ++n) {
    for (const int64_t d : {-5, -3, -2, -1, 1, 2, 3, 7}) {
      SCOPED_TRACE(::testing::Message() << n << " / " << d);
      const double exact = static_cast<double>(n) / static_cast<double>(d);
      EXPECT_EQ(FloorDiv(n, d), static_cast<int64_t>(std::floor(exact)));
      EXPECT_EQ(CeilDiv(n, d), static_cast<int64_t>(std::ceil(exact)));
    }
  }
  // Far from zero, where a quotient taken through a double would no longer be exact.
  constexpr int64_t kBig = int64_t{1} << 60;
  // A double holds 53 significant bits, so 2^60 + 1 would round to 2^60 and lose the half that
  // decides the result. The exact quotient is -(2^59 + 0.5), whose floor is -2^59 - 1.
  EXPECT_EQ(FloorDiv(-(kBig + 1), 2), -(kBig / 2) - 1);
  EXPECT_EQ(CeilDiv(kBig + 1, 2), kBig / 2 + 1);
  static_assert(FloorDiv(-7, 2) == -4, "usable in constant expressions");
}

// The multiply's quotient is checked against FloorDiv over small numerators, at and beside the
// multiples of the divisor next to the edges of its reach, across the switch to plain division,
// and at the ends of int64.
TEST(KernelArithmetic, FloorDividerAgreesWithFloorDivision) {
  constexpr int64_t kTop = int64_t{1} << 32;
  for (const int64_t d : {int64_t{1}, int64_t{2}, int64_t{3}, int64_t{7}, int64_t{84}, int64_t{168},
                          int64_t{280}, int64_t{65537}, kTop - 1}) {
    const FloorDivider divide(d);
    SCOPED_TRACE(::testing::Message() << "divisor " << d << ", reach " << divide.Reach());
    std::vector<int64_t> numerators = {kTop - 1, kTop, kTop + 1, INT64_MAX, INT64_MIN + 1};
    for (int64_t n = -3000; n <= 3000; ++n) numerators.push_back(n);
    const int64_t edge = divide.Reach() / d * d;
    for (int64_t k = 0; k < 4; ++k) {
      for (int64_t off = -2; off <= 2; ++off) numerators.push_back(edge - k * d + off);
    }
    for (const int64_t n : std::vector<int64_t>(numerators)) numerators.push_back(-n);
    numerators.push_back(INT64_MIN);
    for (const int64_t n : numerators) {
      SCOPED_TRACE(::testing::Message() << n << " / " << d);
      EXPECT_EQ(divide(n), FloorDiv(n, d));
    }
  }
  EXPECT_GT(FloorDivider(280).Reach(), int64_t{1} << 22);  // far past any line of text
}

// The reference to an array of exactly 16 makes a shorter array a compile error, and memcpy puts
// no alignment demand on the source.
Bytes16 Load(const uint8_t (&bytes)[16]) {
  Bytes16 v;
  std::memcpy(&v, bytes, 16);
  return v;
}

uint32_t Signs(const uint8_t (&bytes)[16]) {
  return ByteSigns(Load(bytes));
}

TEST(KernelArithmetic, ByteSignsGatherTheTopBitsFirstByteLowest) {
  struct Case {
    const char* name;
    uint8_t bytes[16];
    uint32_t signs;
  };
  // Byte i gives bit i. In "across the halves", bytes 7 and 8 give 0x80 + 0x100 = 0x0180, which
  // catches a wrong join of two eight-byte halves. The 0x7F row shows that lower bits do not leak
  // into the mask.
  const Case cases[] = {
      {"none",
       {0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F,
        0x7F},
       0x0000},
      {"all",
       {0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80,
        0xFF},
       0xFFFF},
      {"first", {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0x0001},
      {"last", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}, 0x8000},
      {"across the halves", {0, 0, 0, 0, 0, 0, 0, 0xC0, 0x90, 0, 0, 0, 0, 0, 0, 0}, 0x0180},
      {"mixed", {0xFF, 0x01, 0x80, 0x7F, 0, 0, 0x81, 0, 0, 0xFE, 0, 0, 0, 0, 0x80, 0}, 0x4245},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Signs(c.bytes), c.signs);
  }
}

TEST(KernelArithmetic, EqualBytesAndTheLaneOperatorsWorkByteByByte) {
  const uint8_t a[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 200};
  const uint8_t b[16] = {0, 99, 2, 99, 4, 99, 6, 99, 8, 99, 10, 99, 12, 99, 14, 200};
  const Bytes16 equal = EqualBytes(Load(a), Load(b));
  // The even bytes match, giving 0x5555, and byte 15 matches as well, adding 0x8000.
  EXPECT_EQ(ByteSigns(equal), 0xD555u);
  uint8_t bytes[16];
  std::memcpy(bytes, &equal, 16);
  // ByteSigns sees just the top bit, so the whole byte is checked here: a match has to be usable
  // as a full mask.
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(bytes[i] == 0x00 || bytes[i] == 0xFF) << i;

  // For byte 1, 1 ^ 99 is 0x62, the OR makes it 0xE2 and the inverted mask leaves 0xE0.
  const Bytes16 mixed = ((Load(a) ^ Load(b)) | BroadcastBytes(0x80)) & ~BroadcastBytes(0x0F);
  std::memcpy(bytes, &mixed, 16);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(bytes[i], static_cast<uint8_t>(((a[i] ^ b[i]) | 0x80) & 0xF0)) << i;
  }
}

}  // namespace
}  // namespace lumo::testing
