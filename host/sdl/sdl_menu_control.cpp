// The item menu's keys (the arrows and their keypad twins, the page keys, Enter, Esc and Tab), its
// pointer in the output's pixels and its wheel, and which events are the open menu's.
#include "host/sdl/sdl_menu_control.h"

#include <algorithm>
#include <utility>

#include "host/sdl/sdl_keys.h"

namespace lumo {

namespace {

std::optional<MenuKey> MenuKeyOf(SDL_Keycode keycode) {
  switch (keycode) {
    case SDLK_UP:
    case SDLK_KP_8:
      return MenuKey::Up;
    case SDLK_DOWN:
    case SDLK_KP_2:
      return MenuKey::Down;
    case SDLK_PAGEUP:
      return MenuKey::PageUp;
    case SDLK_PAGEDOWN:
      return MenuKey::PageDown;
    case SDLK_HOME:
      return MenuKey::Home;
    case SDLK_END:
      return MenuKey::End;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return MenuKey::Enter;
    case SDLK_ESCAPE:
      return MenuKey::Escape;
    case SDLK_TAB:
      return MenuKey::SwitchPage;
    default:
      return std::nullopt;
  }
}

}  // namespace

// Handing the step over empties chosenStep_, so one choice is delivered once and HasChoice is
// false until the next.
std::optional<int> ItemMenuControl::TakeChosen() {
  return std::exchange(chosenStep_, std::nullopt);
}

void ItemMenuControl::OpenOrSwitchPage() {
  if (menu_.IsOpen()) {
    menu_.Key(MenuKey::SwitchPage);
  } else {
    menu_.Open(ItemMenu::Page::Items, currentStep_);
  }
}

ItemMenu::Outcome ItemMenuControl::KeyDown(SDL_Keycode keycode) {
  const std::optional<MenuKey> key = MenuKeyOf(keycode);
  // A key without a meaning here yields Nothing, not nullopt, so Take still reports it as the
  // menu's and the show doesn't get it.
  if (!key) return ItemMenu::Outcome::Nothing;
  return Noted(menu_.Key(*key));
}

// A high-density display gives the output more pixels than the window has coordinates.
ItemMenu::Outcome ItemMenuControl::Pointer(SDL_Window* window, int overlayWidth, int overlayHeight,
                                           int x, int y, bool click) {
  int windowWidth = 0;
  int windowHeight = 0;
  SDL_GetWindowSize(window, &windowWidth, &windowHeight);
  // The divisions are whole-number: an overlay 1920 wide over a window 960 wide gives 2, so x =
  // 100 becomes 200. The floor of 1 keeps the pointer from collapsing to 0 when the overlay is
  // smaller than the window or has not been drawn yet, and a window size of 0 is never divided by.
  const int scaleX = windowWidth > 0 ? std::max(1, overlayWidth / windowWidth) : 1;
  const int scaleY = windowHeight > 0 ? std::max(1, overlayHeight / windowHeight) : 1;
  return Noted(menu_.Pointer(x * scaleX, y * scaleY, click));
}

ItemMenu::Outcome ItemMenuControl::Wheel(const SDL_MouseWheelEvent& wheel) {
  // SDL reports a flipped wheel with its sign reversed, so negating it gives the menu one
  // convention: a flipped -1 counts as 1.
  const int notches = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -wheel.y : wheel.y;
  return Noted(menu_.Wheel(notches));
}

std::optional<ItemMenu::Outcome> ItemMenuControl::Take(const SDL_Event& event, SDL_Window* window,
                                                       int overlayWidth, int overlayHeight) {
  if (!menu_.IsOpen()) return std::nullopt;
  switch (event.type) {
    case SDL_KEYDOWN:
      // This test has to come before KeyDown, which answers every key; nullopt is what leaves a
      // window key, such as the one that switches the menu's page, to the caller.
      if (WindowActionFor(event.key.keysym.sym, event.key.keysym.mod) != WindowAction::None) {
        return std::nullopt;
      }
      return KeyDown(event.key.keysym.sym);
    case SDL_MOUSEMOTION:
      return Pointer(window, overlayWidth, overlayHeight, event.motion.x, event.motion.y, false);
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button != SDL_BUTTON_LEFT) return std::nullopt;
      return Pointer(window, overlayWidth, overlayHeight, event.button.x, event.button.y, true);
    case SDL_MOUSEWHEEL:
      return Wheel(event.wheel);
    default:
      return std::nullopt;
  }
}

std::optional<ChosenSetting> ItemMenuControl::TakeSetting() {
  return std::exchange(chosenSetting_, std::nullopt);
}

// Keys, pointer and wheel all pass their outcome through here, so a choice is recorded the same
// way whichever made it. The selection is read at once, while the menu still stands on it, and a
// newer choice replaces one not yet taken.
ItemMenu::Outcome ItemMenuControl::Noted(ItemMenu::Outcome outcome) {
  if (outcome == ItemMenu::Outcome::Choose) chosenStep_ = menu_.SelectedStep();
  if (outcome == ItemMenu::Outcome::Set) {
    chosenSetting_ = menu_.SelectedSetting();
    // With step 5 playing, choosing a machine leaves the setting for TakeSetting and 5 for
    // TakeChosen; taking one does not clear the other.
    if (chosenSetting_ && chosenSetting_->kind == SettingKind::Machine) chosenStep_ = currentStep_;
  }
  return outcome;
}

}  // namespace lumo
