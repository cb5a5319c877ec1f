// The notices over the picture: how opaque a notice is as it ages, that the recording marker
// stays, and that every box lies inside the picture at the sizes of a small window and of full
// screen.
#include <gtest/gtest.h>

#include <chrono>

#include "host/sdl/sdl_notices.h"

namespace lumo {
namespace {

using Clock = PictureNotices::Clock;
using std::chrono::milliseconds;

// One age of a notice in milliseconds and the opacity expected then; a negative value leaves the
// exact level inside the fade open.
struct AgeCase {
  int ms;
  int opacity;  // -1: between 1 and 254
};

class NoticeAge : public ::testing::TestWithParam<AgeCase> {};

TEST_P(NoticeAge, FadesAfterASecondAndAHalfAndIsGoneAtTwo) {
  // The caller passes every time in, so the clock's epoch serves as the start and no test has to
  // sleep.
  const Clock::time_point start{};
  PictureNotices notices;
  notices.Say("screenshot saved as capture/lumo0000.png", start);
  const int opacity = notices.Opacity(start + milliseconds(GetParam().ms));
  if (GetParam().opacity < 0) {
    EXPECT_GT(opacity, 0);
    EXPECT_LT(opacity, 255);
  } else {
    EXPECT_EQ(opacity, GetParam().opacity);
  }
  // With no recording on, the notice is the only possible box: one is still there at 1990 ms, none
  // at 2000 ms.
  const PicturePlace place{0, 0, 960, 720};
  EXPECT_EQ(notices.Boxes(place, start + milliseconds(GetParam().ms)).size(),
            opacity > 0 ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Ages, NoticeAge,
                         ::testing::Values(AgeCase{0, 255}, AgeCase{1499, 255}, AgeCase{1600, -1},
                                           AgeCase{1990, -1}, AgeCase{2000, 0}, AgeCase{60000, 0}));

TEST(PictureNotices, TheRecordingMarkerStaysAndEveryBoxLiesInsideThePicture) {
  const Clock::time_point start{};
  // Two of the places start away from the window's corner, so a box laid out without adding the
  // picture's offset fails the lower bounds below.
  for (const PicturePlace& place : {PicturePlace{0, 0, 320, 240}, PicturePlace{100, 0, 1440, 1080},
                                    PicturePlace{0, 60, 640, 480}}) {
    SCOPED_TRACE(::testing::Message() << place.width << "x" << place.height);
    PictureNotices notices;
    notices.SetRecording(true);
    notices.Say("recording to a/very/long/folder/name/that/does/not/fit/at/all/lumo0000.mp4",
                start);
    const auto boxes = notices.Boxes(place, start);
    // The marker comes first and the notice second, an order the last check relies on; the
    // assertion also stops the test before boxes[1] could be read out of range.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(notices.Boxes(place, start + std::chrono::hours(1)).size(), 1u) << "the marker went";
    for (const NoticeBox& box : boxes) {
      EXPECT_GE(box.x, place.x);
      EXPECT_GE(box.y, place.y);
      EXPECT_LE(box.x + box.image.width, place.x + place.width);
      EXPECT_LE(box.y + box.image.height, place.y + place.height);
    }
    // The notice stops short of the marker.
    EXPECT_LT(boxes[1].x + boxes[1].image.width, boxes[0].x);
  }
}

TEST(PictureNotices, TheStampChangesWithEachNoticeAndEachStepOfTheFade) {
  const Clock::time_point start{};
  PictureNotices notices;
  const uint64_t silent = notices.Stamp(start);
  notices.Say("paused", start);
  const uint64_t said = notices.Stamp(start);
  EXPECT_NE(said, silent);
  // At 1800 ms the notice is partly faded, so its look differs though its words do not.
  EXPECT_NE(notices.Stamp(start + milliseconds(1800)), said);
  // Words and time both repeat here, so a stamp made from text and opacity alone would not change.
  notices.Say("paused", start);
  EXPECT_NE(notices.Stamp(start), said) << "the same words said again are a new notice";
}

}  // namespace
}  // namespace lumo
