// The window's title, which is where the player speaks to the viewer. It is one function of the
// player's state: whether the show is paused, which file is being recorded, and the latest message
// (a speed class, the file a screenshot or a recording went to, why something failed), which stays
// for a few seconds. Everything that changes that state sets the title again from all of it, so
// no change can hide another.
#pragma once

#include <chrono>
#include <string>

struct SDL_Window;

namespace lumo {

struct PlayerState {
  bool paused = false;
  std::string recording;  // the file being recorded; empty when none is
  std::string message;    // the latest message, empty once it has expired
};

// "Lumo", then " — paused", " — recording FILE (Ctrl+F7 stops)" and " — MESSAGE" as they apply.
std::string WindowTitle(const PlayerState& state);

// Sets a window's title from UTF-8 text.
void SetTitle(SDL_Window* window, const std::string& title);

// The latest message and how long it stays.
class Notice {
 public:
  using Clock = std::chrono::steady_clock;

  void Set(std::string text, Clock::time_point now = Clock::now());
  // Drops the message once its time is up; true when it did, so the title needs setting again.
  bool Expire(Clock::time_point now = Clock::now());
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  Clock::time_point until_;
};

}  // namespace lumo
