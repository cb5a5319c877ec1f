// The item menu's part in a window (the player's, the race's): which keys, pointer moves, clicks
// and wheel notches go to it while it is open and what they mean to it, the step playing now that
// it marks, and the step or setting the viewer chose, kept until the show asks for it. What a
// choice does to the window (a redraw, a recording ended, the race started again) is the window's.
#pragma once

#include <SDL.h>

#include <optional>
#include <vector>

#include "host/sdl/item_menu.h"

namespace lumo {

class ItemMenuControl {
 public:
  ItemMenu& Menu() { return menu_; }
  bool IsOpen() const { return menu_.IsOpen(); }
  void SetEntries(std::vector<MenuEntry> entries) { menu_.SetEntries(std::move(entries)); }
  void SetSettings(std::vector<SettingGroup> groups) { menu_.SetSettings(std::move(groups)); }
  void SetCurrentStep(int step) { currentStep_ = step; }
  // The step chosen since the last call, if any.
  std::optional<int> TakeChosen();
  bool HasChoice() const { return chosenStep_.has_value(); }
  // The setting chosen since the last call, if any. A machine chosen also chooses the step playing
  // now: the show plays it again on that machine, as a jump there would.
  std::optional<ChosenSetting> TakeSetting();

  // Ctrl+F6: opens the menu on its items, or switches its page when it is open.
  void OpenOrSwitchPage();
  // Each returns what the menu made of it; a choice is kept for TakeChosen.
  ItemMenu::Outcome KeyDown(SDL_Keycode keycode);
  // `x`, `y` in window coordinates, against an overlay of the output's size.
  ItemMenu::Outcome Pointer(SDL_Window* window, int overlayWidth, int overlayHeight, int x, int y,
                            bool click);
  ItemMenu::Outcome Wheel(const SDL_MouseWheelEvent& wheel);
  // The event, if it is the open menu's: every key but the window's own (none reaches the show
  // while the menu is open), the pointer's moves and first button, the wheel. Answers what the
  // menu made of it; nullopt when the menu is closed or the event is not for it.
  std::optional<ItemMenu::Outcome> Take(const SDL_Event& event, SDL_Window* window,
                                        int overlayWidth, int overlayHeight);

 private:
  ItemMenu::Outcome Noted(ItemMenu::Outcome outcome);

  ItemMenu menu_;
  int currentStep_ = 0;
  std::optional<int> chosenStep_;
  std::optional<ChosenSetting> chosenSetting_;
};

}  // namespace lumo
