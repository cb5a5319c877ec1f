// The item menu as a model: it opens on the item playing now, keys move the selection within the
// list and keep it in view, Enter chooses, Esc closes, the menu key turns to the key page and back,
// a click on a row chooses that row's item and the wheel scrolls. The settings page after it lists
// each setting's values the same way, and a choice there is a setting's value. Its drawing marks
// the current item (and the values in force) and fits a small window. The font draws every
// printable character and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/sdl/item_menu.h"
#include "host/sdl/overlay_text.h"

namespace lumo {
namespace {

std::vector<MenuEntry> Entries(int count) {
  std::vector<MenuEntry> entries;
  for (int step = 1; step <= count; ++step) {
    entries.push_back(MenuEntry{step, "item-" + std::to_string(step), "CAPTION", step % 10 == 5});
  }
  return entries;
}

// A menu drawn once at a window size, so its layout is known.
ItemMenu OpenMenu(int count, int current, int width = 960, int height = 720) {
  ItemMenu menu;
  menu.SetEntries(Entries(count));
  menu.Open(ItemMenu::Page::Items, current);
  ArgbImage image;
  image.Resize(width, height);
  menu.Render(image);
  return menu;
}

TEST(ItemMenu, KeysMoveTheSelectionAndEnterChoosesIt) {
  ItemMenu menu = OpenMenu(74, 35);
  EXPECT_EQ(menu.SelectedStep(), 35) << "opens on the item playing now";
  const struct {
    MenuKey key;
    int step;
    ItemMenu::Outcome outcome;
  } moves[] = {
      {MenuKey::Down, 36, ItemMenu::Outcome::Redraw},
      {MenuKey::Up, 35, ItemMenu::Outcome::Redraw},
      {MenuKey::Home, 1, ItemMenu::Outcome::Redraw},
      {MenuKey::Up, 1, ItemMenu::Outcome::Nothing},
      {MenuKey::End, 74, ItemMenu::Outcome::Redraw},
      {MenuKey::Down, 74, ItemMenu::Outcome::Nothing},
      {MenuKey::PageUp, 74 - 55, ItemMenu::Outcome::Redraw},
      {MenuKey::PageDown, 74, ItemMenu::Outcome::Redraw},
  };
  for (const auto& move : moves) {
    SCOPED_TRACE(move.step);
    EXPECT_EQ(menu.Key(move.key), move.outcome);
    if (move.key == MenuKey::PageUp) {
      EXPECT_LT(menu.SelectedStep(), 74);
      EXPECT_GT(menu.SelectedStep(), 1);
    } else {
      EXPECT_EQ(menu.SelectedStep(), move.step);
    }
  }
  EXPECT_EQ(menu.Key(MenuKey::Home), ItemMenu::Outcome::Redraw);
  EXPECT_EQ(menu.Key(MenuKey::Enter), ItemMenu::Outcome::Choose);
  EXPECT_EQ(menu.SelectedStep(), 1);
  EXPECT_FALSE(menu.IsOpen());
  EXPECT_EQ(menu.Key(MenuKey::Down), ItemMenu::Outcome::Nothing) << "a closed menu takes no key";
}

int RowTop(ItemMenu& menu, int width, int height, int column);

std::vector<SettingGroup> Settings() {
  return {{SettingKind::Machine, "Machine", {{"vga", "VGA"}, {"ega", "EGA"}, {"cga", "CGA"}}},
          {SettingKind::Speed, "Speed", {{"8088", ""}, {"286", ""}, {"386", ""}, {"486", ""}}},
          {SettingKind::Monitor, "Monitor", {{"sharp", ""}, {"crt", ""}, {"crt-mask", ""}}}};
}

// Opened on the items with the settings in force marked, then turned to the settings page.
ItemMenu SettingsPage(int width = 960, int height = 720) {
  ItemMenu menu;
  menu.SetEntries(Entries(74));
  menu.SetSettings(Settings());
  menu.MarkSetting(SettingKind::Machine, "ega");
  menu.MarkSetting(SettingKind::Speed, "386");
  menu.MarkSetting(SettingKind::Monitor, "sharp");
  menu.Open(ItemMenu::Page::Items, 10);
  menu.Key(MenuKey::SwitchPage);
  menu.Key(MenuKey::SwitchPage);
  ArgbImage image;
  image.Resize(width, height);
  menu.Render(image);
  return menu;
}

TEST(ItemMenu, TheSettingsPageComesAfterTheKeysAndEnterChoosesAValue) {
  ItemMenu menu = SettingsPage();
  EXPECT_EQ(menu.CurrentPage(), ItemMenu::Page::Settings);
  EXPECT_EQ(menu.SelectedSetting(), (ChosenSetting{SettingKind::Machine, "ega"}))
      << "opens on the machine in force";
  const struct {
    MenuKey key;
    ChosenSetting selected;
  } moves[] = {
      {MenuKey::Down, {SettingKind::Machine, "cga"}},
      {MenuKey::Down, {SettingKind::Speed, "8088"}},
      {MenuKey::End, {SettingKind::Monitor, "crt-mask"}},
      {MenuKey::Up, {SettingKind::Monitor, "crt"}},
  };
  for (const auto& move : moves) {
    SCOPED_TRACE(move.selected.value);
    EXPECT_EQ(menu.Key(move.key), ItemMenu::Outcome::Redraw);
    EXPECT_EQ(menu.SelectedSetting(), move.selected);
  }
  EXPECT_EQ(menu.SelectedStep(), 10) << "the item list keeps its own selection";
  EXPECT_EQ(menu.Key(MenuKey::Enter), ItemMenu::Outcome::Set);
  EXPECT_FALSE(menu.IsOpen());
  EXPECT_EQ(menu.SelectedSetting(), (ChosenSetting{SettingKind::Monitor, "crt"}));

  ItemMenu again = SettingsPage();
  EXPECT_EQ(again.Key(MenuKey::SwitchPage), ItemMenu::Outcome::Redraw);
  EXPECT_EQ(again.CurrentPage(), ItemMenu::Page::Items) << "Tab goes round to the items";
}

TEST(ItemMenu, OnTheSettingsPageAClickChoosesTheRowAndTheWheelScrolls) {
  // In a strip of a window the ten values do not all fit, so the wheel has rows to scroll.
  ItemMenu menu = SettingsPage(300, 160);
  // The bar is on the machine in force, the second row.
  const int second = RowTop(menu, 300, 160, 150);
  ASSERT_GE(second, 0);
  EXPECT_EQ(menu.Wheel(-1), ItemMenu::Outcome::Redraw);
  EXPECT_EQ(menu.Wheel(+1), ItemMenu::Outcome::Redraw);
  EXPECT_EQ(menu.Wheel(+1), ItemMenu::Outcome::Nothing) << "already at the top";
  EXPECT_EQ(menu.Pointer(150, second + 11 * 3 + 5, false), ItemMenu::Outcome::Redraw);
  EXPECT_EQ(menu.SelectedSetting(), (ChosenSetting{SettingKind::Speed, "286"}));
  EXPECT_EQ(menu.Pointer(150, second + 11 * 5 + 5, true), ItemMenu::Outcome::Set);
  EXPECT_EQ(menu.SelectedSetting(), (ChosenSetting{SettingKind::Speed, "486"}));
  EXPECT_FALSE(menu.IsOpen());
}

// The race's window sets nothing: its menu key goes from the keys back to the items.
TEST(ItemMenu, AMenuWithNoSettingsHasNoSettingsPage) {
  ItemMenu menu = OpenMenu(74, 10);
  menu.Key(MenuKey::SwitchPage);
  EXPECT_EQ(menu.Key(MenuKey::SwitchPage), ItemMenu::Outcome::Redraw);
  EXPECT_EQ(menu.CurrentPage(), ItemMenu::Page::Items);
}

TEST(ItemMenu, EscClosesAndTheMenuKeyTurnsToTheKeyPage) {
  ItemMenu menu = OpenMenu(74, 10);
  EXPECT_EQ(menu.Key(MenuKey::SwitchPage), ItemMenu::Outcome::Redraw);
  EXPECT_EQ(menu.CurrentPage(), ItemMenu::Page::Keys);
  EXPECT_EQ(menu.Key(MenuKey::Down), ItemMenu::Outcome::Nothing);
  EXPECT_EQ(menu.SelectedStep(), 10) << "keys on the key page leave the selection alone";
  EXPECT_EQ(menu.Key(MenuKey::Enter), ItemMenu::Outcome::Redraw);
  EXPECT_EQ(menu.CurrentPage(), ItemMenu::Page::Items);
  EXPECT_TRUE(menu.IsOpen());
  EXPECT_EQ(menu.Key(MenuKey::Escape), ItemMenu::Outcome::Close);
  EXPECT_FALSE(menu.IsOpen());
}

// Finds the rows of the drawn list by their selection bar: the first row's top is where the bar
// is when the first entry is selected.
int RowTop(ItemMenu& menu, int width, int height, int column) {
  ArgbImage image;
  image.Resize(width, height);
  menu.Render(image);
  for (int y = 0; y < height; ++y) {
    if (image.pixels[static_cast<size_t>(y * width + column)] == 0xFF2848A0u) return y;
  }
  return -1;
}

TEST(ItemMenu, AClickChoosesTheRowUnderThePointerAndTheWheelScrolls) {
  ItemMenu menu = OpenMenu(74, 1);
  const int top = RowTop(menu, 960, 720, 480);
  ASSERT_GE(top, 0);
  const int rowHeight = 11;  // one cell at scale 1
  // Hovering over the fourth row selects it; a click there chooses it.
  EXPECT_EQ(menu.Pointer(480, top + 3 * rowHeight + 5, false), ItemMenu::Outcome::Redraw);
  EXPECT_EQ(menu.SelectedStep(), 4);
  EXPECT_EQ(menu.Pointer(2, top + 5, false), ItemMenu::Outcome::Nothing) << "outside the panel";
  // Scrolled down by the wheel, the first row shows a later item.
  EXPECT_EQ(menu.Wheel(-2), ItemMenu::Outcome::Redraw);
  EXPECT_EQ(menu.Wheel(+5), ItemMenu::Outcome::Redraw);
  EXPECT_EQ(menu.Wheel(+1), ItemMenu::Outcome::Nothing) << "already at the top";
  EXPECT_EQ(menu.Wheel(-2), ItemMenu::Outcome::Redraw);
  EXPECT_EQ(menu.Pointer(480, top + 5, true), ItemMenu::Outcome::Choose);
  EXPECT_EQ(menu.SelectedStep(), 7);
  EXPECT_FALSE(menu.IsOpen());
}

// Each value in force is marked with the arrow: one arrow per setting, seen at every size the
// rows fit.
TEST(ItemMenu, TheSettingsPageMarksTheValuesInForceAtEverySize) {
  for (const auto& [width, height] : {std::pair{960, 720}, {640, 350}, {1920, 1080}, {320, 240}}) {
    SCOPED_TRACE(::testing::Message() << width << "x" << height);
    ItemMenu menu = SettingsPage(width, height);
    ArgbImage image;
    image.Resize(width, height);
    menu.Render(image);
    ArgbImage arrow;
    arrow.Resize(kCellWidth, kCellHeight);
    DrawText(arrow, 0, 0, ">", 0xFF70FF70u, 1);
    const auto greenIn = [](const ArgbImage& picture) {
      return static_cast<size_t>(
          std::count(picture.pixels.begin(), picture.pixels.end(), 0xFF70FF70u));
    };
    const int scale = std::max(1, std::min(width / 640, height / 420));
    EXPECT_EQ(greenIn(image), 3 * greenIn(arrow) * static_cast<size_t>(scale * scale));
  }
}

TEST(ItemMenu, TheDrawingMarksTheCurrentItemAndFitsSmallWindows) {
  for (const auto& [width, height] : {std::pair{960, 720}, {640, 350}, {1920, 1080}, {200, 100}}) {
    SCOPED_TRACE(::testing::Message() << width << "x" << height);
    ItemMenu menu;
    menu.SetEntries(Entries(74));
    menu.Open(ItemMenu::Page::Items, 60);
    ArgbImage image;
    image.Resize(width, height);
    menu.Render(image);  // must stay inside the image whatever the size
    const size_t marker =
        static_cast<size_t>(std::count(image.pixels.begin(), image.pixels.end(), 0xFF70FF70u));
    if (width >= 640) {
      EXPECT_GT(marker, 0u) << "the current item's arrow is drawn";
      EXPECT_EQ(menu.SelectedStep(), 60);
    }
  }
}

// The foot of each page names every way to use it, and the key page the show's own keys too.
TEST(ItemMenu, TheFooterNamesEveryWayInAndTheKeyPageTheShowsKeys) {
  std::string items;
  for (std::string_view line : ItemMenu::FooterLines(ItemMenu::Page::Items)) items += line;
  for (const char* way :
       {"Up/Down", "PgUp/PgDn", "Home/End", "wheel", "Enter", "click", "Esc", "Tab", "Ctrl+F6"}) {
    EXPECT_NE(items.find(way), std::string::npos) << way;
  }
  std::string keys;
  for (const ItemMenu::ShowKey& key : ItemMenu::ShowKeys()) {
    keys += std::string(key.keys) + " " + key.action + "\n";
  }
  for (const char* told : {"any key", "Esc", "Y / N", "two characters"}) {
    EXPECT_NE(keys.find(told), std::string::npos) << told;
  }
}

TEST(OverlayText, EveryPrintableCharacterHasAGlyphAndOthersBecomeOne) {
  for (int code = 33; code < 127; ++code) {
    SCOPED_TRACE(static_cast<char>(code));
    ArgbImage image;
    image.Resize(kCellWidth, kCellHeight);
    DrawText(image, 0, 0, std::string(1, static_cast<char>(code)), 0xFFFFFFFFu, 1);
    EXPECT_GT(std::count(image.pixels.begin(), image.pixels.end(), 0xFFFFFFFFu), 0);
  }
  EXPECT_EQ(Drawable("Lumo \xE2\x80\x94 paused"), "Lumo - paused");
  EXPECT_EQ(Drawable("caf\xC3\xA9\t."), "caf??.");
  EXPECT_EQ(Drawable("\xE2\x80"), "?") << "a cut sequence is one cell";
}

TEST(OverlayText, BlendingLaysTheOverlayOverThePicture) {
  ArgbImage overlay;
  overlay.Resize(3, 1);
  overlay.pixels = {0x00FFFFFFu, 0xFF102030u, 0x80FFFFFFu};
  std::vector<uint32_t> picture = {0x00000000u, 0x00FFFFFFu, 0x00000000u};
  BlendOnto(overlay, picture.data(), picture.size());
  EXPECT_EQ(picture[0], 0x00000000u) << "transparent leaves the picture";
  EXPECT_EQ(picture[1], 0x00102030u) << "opaque replaces it";
  EXPECT_EQ(picture[2], 0x00808080u) << "half mixes";
}

}  // namespace
}  // namespace lumo
