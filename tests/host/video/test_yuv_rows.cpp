// The conversion to YUV keeps the values of repeated pixels and blocks: whatever repeats where,
// each byte must be what the pixel or block gives on its own, and the anchors of limited range
// hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/video/yuv_rows.h"

namespace lumo {
namespace {

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0xAA0000, kBlue = 0x0000AA;

// A row of pixels and, in the second row, the same with some changed.
struct RowCase {
  const char* name;
  std::vector<uint32_t> upper;
  std::vector<uint32_t> lower;
};

std::vector<RowCase> Cases() {
  return {
      {"flat", std::vector<uint32_t>(8, kRed), std::vector<uint32_t>(8, kRed)},
      {"last_pixel_differs",
       {kRed, kRed, kRed, kRed, kRed, kRed, kRed, kBlue},
       {kRed, kRed, kRed, kRed, kRed, kRed, kRed, kRed}},
      {"alternating",
       {kBlack, kWhite, kBlack, kWhite, kBlack, kWhite, kBlack, kWhite},
       {kWhite, kBlack, kWhite, kBlack, kWhite, kBlack, kWhite, kBlack}},
      {"first_pixel_black",
       {kBlack, kBlue, kBlue, kBlue, kBlue, kBlue, kBlue, kBlue},
       {kBlue, kBlue, kBlue, kBlue, kBlue, kBlue, kBlue, kBlue}},
      {"black_first_block",
       {kBlack, kBlack, kRed, kRed, kRed, kRed, kRed, kRed},
       {kBlack, kBlack, kRed, kRed, kRed, kRed, kRed, kRed}},
      {"lower_block_differs",
       {kBlue, kBlue, kBlue, kBlue, kBlue, kBlue, kBlue, kBlue},
       {kBlue, kBlue, kBlue, kBlue, kBlue, kRed, kBlue, kBlue}},
      {"alpha_only_differs",
       {0xFF0000AA, kBlue, 0x010000AA, kBlue, kBlue, kBlue, kBlue, kBlue},
       {kBlue, kBlue, kBlue, kBlue, kBlue, kBlue, kBlue, kBlue}},
  };
}

// Each pixel converted alone, as a one-pixel row.
uint8_t Alone(uint32_t pixel, int plane) {
  uint8_t out = 0;
  ConvertPlaneRow(&pixel, &out, 1, plane);
  return out;
}

class YuvRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(YuvRows, RepeatedPixelsGetTheirOwnValues) {
  const RowCase& row = GetParam();
  for (int plane = 0; plane < 3; ++plane) {
    std::vector<uint8_t> out(row.upper.size());
    ConvertPlaneRow(row.upper.data(), out.data(), out.size(), plane);
    for (size_t x = 0; x < out.size(); ++x) {
      EXPECT_EQ(out[x], Alone(row.upper[x], plane)) << "plane " << plane << ", pixel " << x;
    }
  }
}

TEST_P(YuvRows, RepeatedBlocksGetTheirOwnValues) {
  const RowCase& row = GetParam();
  const size_t blocks = row.upper.size() / 2;
  std::vector<uint8_t> cb(blocks), cr(blocks);
  AverageColourRow(row.upper.data(), row.lower.data(), cb.data(), cr.data(), blocks);
  for (size_t x = 0; x < blocks; ++x) {
    uint8_t oneCb = 0, oneCr = 0;
    AverageColourRow(&row.upper[2 * x], &row.lower[2 * x], &oneCb, &oneCr, 1);
    EXPECT_EQ(cb[x], oneCb) << "block " << x;
    EXPECT_EQ(cr[x], oneCr) << "block " << x;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, YuvRows, ::testing::ValuesIn(Cases()),
                         [](const auto& test) { return std::string(test.param.name); });

// Limited range: black and white at 16 and 235, no colour at 128; a block of one colour is that
// colour's own Cb and Cr.
TEST(YuvRowsRange, BlackWhiteAndUniformBlocks) {
  EXPECT_EQ(Alone(kBlack, 0), 16);
  EXPECT_EQ(Alone(kWhite, 0), 235);
  for (const uint32_t grey : {kBlack, kWhite}) {
    EXPECT_EQ(Alone(grey, 1), 128);
    EXPECT_EQ(Alone(grey, 2), 128);
  }
  for (const uint32_t colour : {kBlack, kRed, kBlue, kWhite}) {
    const uint32_t pair[2] = {colour, colour};
    uint8_t cb = 0, cr = 0;
    AverageColourRow(pair, pair, &cb, &cr, 1);
    EXPECT_EQ(cb, Alone(colour, 1));
    EXPECT_EQ(cr, Alone(colour, 2));
  }
}

}  // namespace
}  // namespace lumo
