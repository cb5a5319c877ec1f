// The race's window: an SDL window that shows the composer's pictures as they come. The
// composer's thread (this one) is the window's: at each sampling time it takes the window's
// events, hands keys to the sides through the live link and shows the picture, scaled by the
// renderer into the largest rectangle of its own shape that fits the window. The player's item
// menu (its controller and overlay, host/sdl/) lies over the picture; a choice there gives the
// race up and starts a new one with every side at the chosen item, as --from does.
#include "app/race/race_window.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <ostream>
#include <vector>

#include "app/player/player_session.h"
#include "app/race/live_link.h"
#include "app/race/race_composer.h"
#include "host/ega_colour.h"
#include "host/sdl/item_menu.h"
#include "host/sdl/sdl_keys.h"
#include "host/sdl/sdl_menu_control.h"
#include "host/sdl/sdl_menu_overlay.h"
#include "pc/keys.h"

namespace lumo::race {

namespace {

constexpr SampleGrid kWindowGrid{60, 1};
constexpr uint32_t kFinalPictureMs = 10'000;  // the figures stay this long, or until a key
constexpr double kMostOfTheScreen = 0.9;

// The largest rectangle of the picture's shape that fits the output, in its middle.
SDL_Rect FitPicture(int outputWidth, int outputHeight, int width, int height) {
  SDL_Rect place{0, 0, outputWidth, outputHeight};
  if (static_cast<int64_t>(outputWidth) * height <= static_cast<int64_t>(outputHeight) * width) {
    place.h = static_cast<int>(static_cast<int64_t>(outputWidth) * height / width);
  } else {
    place.w = static_cast<int>(static_cast<int64_t>(outputHeight) * width / height);
  }
  place.x = (outputWidth - place.w) / 2;
  place.y = (outputHeight - place.h) / 2;
  return place;
}

class RaceWindow : public PictureSink {
 public:
  RaceWindow() {
    for (size_t i = 0; i < colours_.size(); ++i) {
      const Rgb rgb = EgaColourToRgb(static_cast<uint8_t>(i));
      colours_[i] = 0xFF000000u | uint32_t{rgb.r} << 16 | uint32_t{rgb.g} << 8 | rgb.b;
    }
    menu_.SetEntries(player::MenuEntries());
  }
  ~RaceWindow() override {
    overlay_.DestroyTexture();
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
  }
  RaceWindow(const RaceWindow&) = delete;
  RaceWindow& operator=(const RaceWindow&) = delete;

  bool Open(int width, int height);
  // The race shown from now on: its live link and its sides.
  void Follow(LiveLink& live, const std::vector<Side>& sides) {
    live_ = &live;
    sides_ = &sides;
  }
  void Show(const RacePicture& picture, uint64_t atUs, bool final) override;
  // The item chosen in the menu during the race just run, if any.
  std::optional<int> TakeChosen() { return menu_.TakeChosen(); }

 private:
  void Draw(const RacePicture& picture);
  void ShowFigures(const RacePicture& picture);
  void TakeEvents();
  void Handle(const SDL_Event& event);
  void Press(PcKey key);
  void MenuOutcome(ItemMenu::Outcome outcome);
  bool WindowKey(const SDL_Keysym& keysym);

  LiveLink* live_ = nullptr;
  const std::vector<Side>* sides_ = nullptr;
  std::array<uint32_t, 64> colours_{};
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::vector<uint32_t> pixels_;
  ItemMenuControl menu_;  // Ctrl+F6
  MenuOverlay overlay_;
  bool swallowText_ = false;  // the text that follows a key the menu or the window took
  bool keyAfterEnd_ = false;
};

bool RaceWindow::Open(int width, int height) {
  SDL_Rect usable{0, 0, width, height};
  SDL_GetDisplayUsableBounds(0, &usable);
  const double scale =
      std::min({1.0, kMostOfTheScreen * usable.w / width, kMostOfTheScreen * usable.h / height});
  window_ = SDL_CreateWindow("Lumo race", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             static_cast<int>(width * scale), static_cast<int>(height * scale),
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) return false;
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) return false;
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               width, height);
  pixels_.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  SDL_StartTextInput();
  return texture_ != nullptr;
}

void RaceWindow::Show(const RacePicture& picture, uint64_t /*atUs*/, bool final) {
  TakeEvents();
  // A race given up for another shows nothing more while its sides end.
  if (live_->Abandoned()) return;
  menu_.SetCurrentStep(sides_->front().step);
  Draw(picture);
  if (final && !live_->Ended()) ShowFigures(picture);
}

// Every side's figure stands until the viewer presses a key, closes the window or chooses an
// item in the menu.
void RaceWindow::ShowFigures(const RacePicture& picture) {
  keyAfterEnd_ = false;
  const uint32_t until = SDL_GetTicks() + kFinalPictureMs;
  while (!live_->Ended() && !keyAfterEnd_ && !menu_.HasChoice()) {
    const uint32_t now = SDL_GetTicks();
    if (now >= until) break;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(until - now)) != 0) Handle(event);
    TakeEvents();
    Draw(picture);
  }
}

void RaceWindow::Draw(const RacePicture& picture) {
  const std::vector<uint8_t>& from = picture.Pixels();
  for (size_t i = 0; i < from.size(); ++i) pixels_[i] = colours_[from[i] & 63u];
  SDL_UpdateTexture(texture_, nullptr, pixels_.data(), picture.Width() * 4);
  int outputWidth = 0;
  int outputHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
  const SDL_Rect place = FitPicture(outputWidth, outputHeight, picture.Width(), picture.Height());
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &place);
  if (menu_.IsOpen()) overlay_.CopyOver(renderer_, menu_.Menu());
  SDL_RenderPresent(renderer_);
}

void RaceWindow::TakeEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) Handle(event);
}

void RaceWindow::Handle(const SDL_Event& event) {
  PcKey key;
  if (event.type == SDL_QUIT) {
    live_->End();
  } else if (const std::optional<ItemMenu::Outcome> outcome =
                 menu_.Take(event, window_, overlay_.Width(), overlay_.Height())) {
    swallowText_ = event.type == SDL_KEYDOWN;
    MenuOutcome(*outcome);
  } else if (event.type == SDL_KEYDOWN) {
    swallowText_ = WindowKey(event.key.keysym);
    if (!swallowText_ && HostKeyToPcKey(event.key.keysym.sym, event.key.keysym.mod, key)) {
      Press(key);
    }
  } else if (event.type == SDL_TEXTINPUT) {
    if (!swallowText_ && !menu_.IsOpen() && TextToPcKey(event.text.text, key)) Press(key);
    swallowText_ = false;
  }
}

// The window's own keys that a race answers: the menu's. The others (screenshots, recordings,
// speed, pause) belong to one show and are passed over.
bool RaceWindow::WindowKey(const SDL_Keysym& keysym) {
  const WindowAction action = WindowActionFor(keysym.sym, keysym.mod);
  if (action == WindowAction::Menu) menu_.OpenOrSwitchPage();
  return action != WindowAction::None;
}

// A choice gives the race up: every side ends its run, and PlayRaceWindow starts the next race
// at the chosen item.
void RaceWindow::MenuOutcome(ItemMenu::Outcome outcome) {
  if (outcome == ItemMenu::Outcome::Choose && menu_.HasChoice()) live_->Abandon();
}

// Every side gets the key in its own buffer; a Y or N answers the plot cards' question, which
// only the sides without a coprocessor ask. Esc ends every side's show.
void RaceWindow::Press(PcKey key) {
  keyAfterEnd_ = true;
  if (key.ascii == keys::kEsc.ascii && key.scan == keys::kEsc.scan) {
    live_->End();
    return;
  }
  const int ascii = std::toupper(key.ascii);
  const bool answer = ascii == 'Y' || ascii == 'N';
  for (size_t i = 0; i < sides_->size(); ++i) {
    if (answer && (*sides_)[i].run->Machine().fpu.present) continue;
    live_->Press(i, key);
  }
}

// One race in the window, to its end or to a choice in the menu; the exit code of its sides.
int RunOneRace(RaceWindow& window, const capture::CaptureOptions& options, capture::EventLog& log,
               std::ostream& errors) {
  LiveLink live(options.beside.size() + 1);
  Result<std::vector<Side>> made = MakeSides(options, kWindowGrid, &live);
  if (!made) {
    errors << "lumo: " << made.error() << "\n";
    return 2;
  }
  std::vector<Side>& sides = *made;
  window.Follow(live, sides);
  live.Begin();
  for (Side& side : sides) side.run->Start();
  Composer(sides, log, &window, kWindowGrid, true).Run();
  for (const Side& side : sides) {
    if (side.exitCode != 0) return side.exitCode;
  }
  return 0;
}

}  // namespace

int PlayRaceWindow(const capture::CaptureOptions& options, std::ostream& errors,
                   const RaceLineObserver& observer) {
  // A software renderer draws into the window's own framebuffer, as the player's window does,
  // not through an OpenGL context that a software rasteriser would stand behind.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    errors << "lumo: no display could be opened: " << SDL_GetError() << "\n";
    return 1;
  }
  // Every race of the window has these sides: a name that is no machine is refused before the
  // window opens.
  if (Result<std::vector<Side>> sides = MakeSides(options, kWindowGrid, nullptr); !sides) {
    errors << "lumo: " << sides.error() << "\n";
    SDL_Quit();
    return 2;
  }
  int code = 1;
  {
    RaceWindow window;
    const RacePicture shape(static_cast<int>(options.beside.size()) + 1, true);
    if (!window.Open(shape.Width(), shape.Height())) {
      errors << "lumo: no window could be opened: " << SDL_GetError() << "\n";
    } else {
      capture::EventLog log = observer ? capture::EventLog(observer) : capture::EventLog();
      capture::CaptureOptions race = options;
      for (;;) {
        code = RunOneRace(window, race, log, errors);
        const std::optional<int> chosen = window.TakeChosen();
        if (!chosen) break;
        race.from = capture::ItemRef{*chosen, {}};
      }
    }
  }
  SDL_Quit();
  return code;
}

}  // namespace lumo::race
