// The window's title, which is where the player speaks to the viewer: "Lumo", whether the show is
// paused, and the latest notice (a speed class, the file a screenshot went to, why something
// failed), which stays for a few seconds.
#pragma once

#include <chrono>
#include <string>

struct SDL_Window;

namespace lumo {

// The window's title: "Lumo", then " — paused" while paused, then the latest notice (a speed
// class, a screenshot's file or why it failed) if any.
std::string WindowTitle(bool paused, const std::string& notice);

// Sets a window's title from UTF-8 text.
void SetTitle(SDL_Window* window, const std::string& title);

// The latest notice and how long it stays.
class Notice {
 public:
  using Clock = std::chrono::steady_clock;

  void Set(std::string text, Clock::time_point now = Clock::now());
  // Drops the notice once its time is up; true when it did, so the title needs setting again.
  bool Expire(Clock::time_point now = Clock::now());
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  Clock::time_point until_;
};

}  // namespace lumo
