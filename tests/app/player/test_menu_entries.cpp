// The item menu's entries as the player builds them from the show's steps: one per step, in
// order, and the last one, which ends the program, says so.
#include <gtest/gtest.h>

#include <vector>

#include "app/player/player_session.h"

namespace lumo::player {
namespace {

TEST(MenuEntries, TheLastEntrySaysItEndsTheShow) {
  const std::vector<MenuEntry> entries = MenuEntries();
  ASSERT_FALSE(entries.empty());
  for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].step, static_cast<int>(i) + 1);
  EXPECT_EQ(entries.back().name, "text-mode");
  EXPECT_NE(entries.back().caption.find("the end of the show"), std::string::npos)
      << entries.back().caption;
}

}  // namespace
}  // namespace lumo::player
