// The window's title text, the message that times out of it, and how the text reaches the window
// manager. The title is built afresh from the whole player state each time, never edited.
#include "host/sdl/sdl_title.h"

#include <SDL.h>

#include <clocale>

namespace lumo {

namespace {

// How long a message (a speed class, a screenshot) stays in the title.
constexpr auto kNoticeTime = std::chrono::seconds(4);

}  // namespace

std::string WindowTitle(const PlayerState& state) {
  std::string title = "Lumo";
  if (state.paused) title += " — paused";
  if (!state.recording.empty()) title += " — recording " + state.recording + " (Ctrl+F7 stops)";
  if (!state.message.empty()) title += " — " + state.message;
  return title;
}

// Xlib converts the title through the C library's character type, which stays "C" (7-bit) unless
// someone chose another: the dash of "Lumo — paused" would lose the whole title. The title goes
// out under UTF-8 and the program's own choice is put back straight after.
void SetTitle(SDL_Window* window, const std::string& title) {
  if (window == nullptr) return;
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string before = current != nullptr ? current : "C";
  std::setlocale(LC_CTYPE, "C.UTF-8");
  SDL_SetWindowTitle(window, title.c_str());
  std::setlocale(LC_CTYPE, before.c_str());
}

void Notice::Set(std::string text, Clock::time_point now) {
  text_ = std::move(text);
  until_ = now + kNoticeTime;
}

bool Notice::Expire(Clock::time_point now) {
  if (text_.empty() || now < until_) return false;
  text_.clear();
  return true;
}

}  // namespace lumo
