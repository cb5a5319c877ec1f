// The race's window: an SDL window that shows the composer's pictures as they come. The
// composer's thread (this one) is the window's: at each sampling time it takes the window's
// events, hands keys to the sides through the live link and shows the picture, scaled by the
// renderer to the window with the picture's shape kept (SDL's logical size letterboxes it).
#include "app/race/race_window.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <ostream>
#include <vector>

#include "app/race/live_link.h"
#include "app/race/race_composer.h"
#include "host/ega_colour.h"
#include "host/sdl/sdl_keys.h"
#include "pc/keys.h"

namespace lumo::race {

namespace {

constexpr SampleGrid kWindowGrid{60, 1};
constexpr uint32_t kFinalPictureMs = 10'000;  // the figures stay this long, or until a key
constexpr double kMostOfTheScreen = 0.9;

class WindowSink : public PictureSink {
 public:
  WindowSink(LiveLink& live, const std::vector<Side>& sides) : live_(live), sides_(sides) {
    for (size_t i = 0; i < colours_.size(); ++i) {
      const Rgb rgb = EgaColourToRgb(static_cast<uint8_t>(i));
      colours_[i] = 0xFF000000u | uint32_t{rgb.r} << 16 | uint32_t{rgb.g} << 8 | rgb.b;
    }
  }
  ~WindowSink() override {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
  }
  WindowSink(const WindowSink&) = delete;
  WindowSink& operator=(const WindowSink&) = delete;

  bool Open(int width, int height) {
    SDL_Rect usable{0, 0, width, height};
    SDL_GetDisplayUsableBounds(0, &usable);
    const double scale =
        std::min({1.0, kMostOfTheScreen * usable.w / width, kMostOfTheScreen * usable.h / height});
    window_ = SDL_CreateWindow("Lumo race", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               static_cast<int>(width * scale), static_cast<int>(height * scale),
                               SDL_WINDOW_RESIZABLE);
    if (window_ == nullptr) return false;
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr) return false;
    SDL_RenderSetLogicalSize(renderer_, width, height);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
    pixels_.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    SDL_StartTextInput();
    return texture_ != nullptr;
  }

  void Show(const RacePicture& picture, uint64_t /*atUs*/, bool final) override {
    TakeEvents();
    Draw(picture);
    if (!final || live_.Ended()) return;
    // Both figures stand until the viewer presses a key or closes the window.
    const uint32_t until = SDL_GetTicks() + kFinalPictureMs;
    while (!live_.Ended() && !keyAfterEnd_ && SDL_GetTicks() < until) {
      SDL_Delay(20);
      TakeEvents();
      Draw(picture);
    }
  }

 private:
  void Draw(const RacePicture& picture) {
    const std::vector<uint8_t>& from = picture.Pixels();
    for (size_t i = 0; i < from.size(); ++i) pixels_[i] = colours_[from[i] & 63u];
    SDL_UpdateTexture(texture_, nullptr, pixels_.data(), picture.Width() * 4);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

  void TakeEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
      PcKey key;
      if (event.type == SDL_QUIT) {
        live_.End();
      } else if (event.type == SDL_TEXTINPUT && TextToPcKey(event.text.text, key)) {
        Press(key);
      } else if (event.type == SDL_KEYDOWN &&
                 WindowActionFor(event.key.keysym.sym, event.key.keysym.mod) ==
                     WindowAction::None &&
                 HostKeyToPcKey(event.key.keysym.sym, event.key.keysym.mod, key)) {
        Press(key);
      }
    }
  }

  // Every side gets the key in its own buffer; a Y or N answers the plot cards' question, which
  // only the sides without a coprocessor ask. Esc ends every side's show.
  void Press(PcKey key) {
    keyAfterEnd_ = true;
    if (key.ascii == keys::kEsc.ascii && key.scan == keys::kEsc.scan) {
      live_.End();
      return;
    }
    const int ascii = std::toupper(key.ascii);
    const bool answer = ascii == 'Y' || ascii == 'N';
    for (size_t i = 0; i < sides_.size(); ++i) {
      if (answer && sides_[i].run->Machine().fpu.present) continue;
      live_.Press(i, key);
    }
  }

  LiveLink& live_;
  const std::vector<Side>& sides_;
  std::array<uint32_t, 64> colours_{};
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::vector<uint32_t> pixels_;
  bool keyAfterEnd_ = false;
};

}  // namespace

int PlayRaceWindow(const capture::CaptureOptions& options, std::ostream& errors) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    errors << "lumo: no display could be opened: " << SDL_GetError() << "\n";
    return 1;
  }
  LiveLink live(options.beside.size() + 1);
  Result<std::vector<Side>> made = MakeSides(options, kWindowGrid, &live);
  if (!made) {
    errors << "lumo: " << made.error() << "\n";
    SDL_Quit();
    return 2;
  }
  std::vector<Side>& sides = *made;
  int code = 1;
  {
    WindowSink sink(live, sides);
    const RacePicture shape(static_cast<int>(sides.size()), true);
    if (!sink.Open(shape.Width(), shape.Height())) {
      errors << "lumo: no window could be opened: " << SDL_GetError() << "\n";
    } else {
      capture::EventLog noLog;
      live.Begin();
      for (Side& side : sides) side.run->Start();
      Composer(sides, noLog, &sink, kWindowGrid, true).Run();
      code = 0;
      for (const Side& side : sides) {
        if (side.exitCode != 0) {
          code = side.exitCode;
          break;
        }
      }
    }
  }
  SDL_Quit();
  return code;
}

}  // namespace lumo::race
