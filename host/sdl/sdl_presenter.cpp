// The window's drawing: which renderer path is taken, the textures of each path, the CPU scaler
// writing into the window's framebuffer, the item menu's overlay over either, and the rows of a
// frame that changed since the last one drawn.
#include "host/sdl/sdl_presenter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "host/changed_rows.h"
#include "host/ega_colour.h"

namespace lumo {

namespace {

// A software rasteriser behind an OpenGL renderer (Mesa's llvmpipe under Xvfb, say) would do the
// GPU path's scaling on the CPU, at far more cost than the CPU scaler.
// The rows of the picture at PLACE that the boxes cover, in the picture's own rows.
RowSpan RowsOf(const std::vector<NoticeBox>& boxes, const PicturePlace& place) {
  // Box positions are in window pixels, so place.y is taken off to get picture rows. With the
  // picture at y 20 and 400 rows high, boxes 16 rows high at y 30 and y 60 give first 10 and end
  // 56, so the span is {10, 46}. The rows between the boxes are included.
  if (boxes.empty()) return {};
  int first = place.height;
  int end = 0;
  for (const NoticeBox& box : boxes) {
    first = std::min(first, box.y - place.y);
    end = std::max(end, box.y - place.y + box.image.height);
  }
  return RowSpan{first, std::max(0, end - first)};
}

// The smallest single span holding both, with the gap between them: {10, 5} and {30, 4} give {10,
// 24}. An empty span is dropped first, since its `first` of 0 would otherwise stretch the result
// to the top.
RowSpan Covering(RowSpan a, RowSpan b) {
  if (a.count <= 0) return b;
  if (b.count <= 0) return a;
  const int first = std::min(a.first, b.first);
  return RowSpan{first, std::max(a.first + a.count, b.first + b.count) - first};
}

// Spans are half-open, so neighbours that merely touch do not overlap: {0, 10} and {10, 5} give
// false. An empty span overlaps nothing.
bool Overlap(RowSpan a, RowSpan b) {
  return a.count > 0 && b.count > 0 && a.first < b.first + b.count && b.first < a.first + a.count;
}

// Other drivers are taken at their word once they are accelerated and can render to textures; an
// OpenGL one is also asked for the name of what rasterises behind it. That question needs the
// renderer's GL context to be current, so Attach asks it right after creating the renderer.
bool RendersOnRealGpu(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  if ((info.flags & SDL_RENDERER_ACCELERATED) == 0 ||
      (info.flags & SDL_RENDERER_TARGETTEXTURE) == 0)
    return false;
  const std::string name = info.name != nullptr ? info.name : "";
  // A prefix test, so that "opengles2" goes on to the GL question as "opengl" does.
  if (name.rfind("opengl", 0) != 0) return name != "software";
  using GetString = const unsigned char* (*)(unsigned int);
  // Looked up at run time through SDL, so nothing here has to link against a GL library. When the
  // function or its answer cannot be had, the renderer counts as not a GPU and the CPU scaler
  // takes over.
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (getString == nullptr) return false;
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* text = getString(kGlRenderer);
  if (text == nullptr) return false;
  const std::string gl(reinterpret_cast<const char*>(text));
  for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software"}) {
    if (gl.find(software) != std::string::npos) return false;
  }
  return true;
}

}  // namespace

// SDL_RENDER_DRIVER chooses: "software" goes straight to the CPU path without trying a GPU, any
// other driver is used as the GPU path.
bool SdlPresenter::Attach(SDL_Window* window) {
  window_ = window;
  const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  const std::string driver = chosen != nullptr ? chosen : "";
  if (driver != "software") {
    renderer_ =
        SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (renderer_ != nullptr) {
      SDL_RendererInfo info{};
      SDL_GetRendererInfo(renderer_, &info);
      const bool targets = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
      // A driver named by the hint skips the test for a real GPU but still has to support render
      // targets, because DrawPrescaled draws into a texture before it draws into the window.
      gpu_ = targets && (RendersOnRealGpu(renderer_) || !driver.empty());
      if (gpu_) return true;
      // The rejected renderer has to go before UseWindowSurface runs: SDL does not allow a
      // window's surface and a renderer on the same window.
      SDL_DestroyRenderer(renderer_);
      renderer_ = nullptr;
    }
  }
  if (UseWindowSurface()) return true;
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  // Flags of 0 let SDL pick whatever driver it has. With gpu_ false, Draw still scales on the CPU
  // and uses this renderer only to put the finished texture on the screen.
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  return renderer_ != nullptr;
}

// Textures go before the renderer, since SDL frees a renderer's textures along with it and the
// pointers held here would then dangle. The destructor calls this too, so the pointers are nulled
// for a second call.
void SdlPresenter::Destroy() {
  DestroyTextures();
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  window_ = nullptr;
  gpu_ = false;
  windowSurface_ = false;
}

// Does nothing on the framebuffer path, which has no renderer; there the first DrawIntoWindow
// fills the window with black, because needsRedraw_ starts out true.
void SdlPresenter::ClearToBlack() {
  if (renderer_ == nullptr) return;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
}

void SdlPresenter::DestroyTextures() {
  for (SDL_Texture* texture : noticeTextures_) SDL_DestroyTexture(texture);
  noticeTextures_.clear();
  overlay_.DestroyTexture();
  if (picture_ != nullptr) SDL_DestroyTexture(picture_);
  if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
  picture_ = nullptr;
  prescaled_ = nullptr;
  pictureWidth_ = pictureHeight_ = prescaledWidth_ = prescaledHeight_ = 0;
}

// Without a GPU the CPU scaler writes straight into the window's own framebuffer (shared memory
// with the X server), only the rows that changed, and only they are sent on: no renderer clears,
// copies and sends the whole window at every frame. It takes 32-bit RGB in the usual order.
bool SdlPresenter::UseWindowSurface() {
  // The masks ask for red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, which is how the
  // scaler's and the notices' 32-bit words are laid out. They can then be written into the surface
  // without conversion.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  const bool usable = surface != nullptr && surface->format->BytesPerPixel == 4 &&
                      surface->format->Rmask == 0xFF0000u && surface->format->Gmask == 0xFF00u &&
                      surface->format->Bmask == 0xFFu;
  windowSurface_ = usable;
  return usable;
}

PicturePlace SdlPresenter::Place(int sourceWidth) const {
  int outW = 0;
  int outH = 0;
  SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  return PlacePicture(outW, outH, sourceWidth);
}

SDL_Texture* SdlPresenter::MakeTexture(int access, int width, int height, SDL_ScaleMode mode) {
  SDL_Texture* texture =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, access, width, height);
  if (texture != nullptr) SDL_SetTextureScaleMode(texture, mode);
  return texture;
}

// A new texture holds no picture yet, so needsRedraw_ is set to have every row uploaded. Callers
// must therefore call this before they decide which rows to send. A change between the GPU and CPU
// paths usually changes the size and so comes through here as well. After a failure the sizes are
// 0 and the next call tries again.
bool SdlPresenter::EnsurePicture(int width, int height) {
  if (picture_ != nullptr && pictureWidth_ == width && pictureHeight_ == height) return true;
  if (picture_ != nullptr) SDL_DestroyTexture(picture_);
  picture_ = MakeTexture(SDL_TEXTUREACCESS_STREAMING, width, height, SDL_ScaleModeNearest);
  pictureWidth_ = picture_ != nullptr ? width : 0;
  pictureHeight_ = picture_ != nullptr ? height : 0;
  needsRedraw_ = true;
  return picture_ != nullptr;
}

// Unlike EnsurePicture this leaves needsRedraw_ alone, because DrawPrescaled repaints the whole
// texture from picture_ each time. Its linear mode is what smooths the last step down to the
// place.
bool SdlPresenter::EnsurePrescaled(int width, int height) {
  if (prescaled_ != nullptr && prescaledWidth_ == width && prescaledHeight_ == height) return true;
  if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
  prescaled_ = MakeTexture(SDL_TEXTUREACCESS_TARGET, width, height, SDL_ScaleModeLinear);
  prescaledWidth_ = prescaled_ != nullptr ? width : 0;
  prescaledHeight_ = prescaled_ != nullptr ? height : 0;
  return prescaled_ != nullptr;
}

// CPU path: scale the changed rows into the texture of the picture's place.
bool SdlPresenter::UploadScaled(const FrameView& frame, const PicturePlace& place, RowSpan source) {
  if (!EnsurePicture(place.width, place.height)) return false;
  scaler_.Resize(frame.width, frame.height, place.width, place.height);
  // OutputRowsOf takes the last source row inclusively, hence the minus one: changed rows {10, 5}
  // are asked for as 10 to 14.
  const RowSpan rows = needsRedraw_ ? RowSpan{0, place.height}
                       : source.count <= 0
                           ? RowSpan{}
                           : scaler_.OutputRowsOf(source.first, source.first + source.count - 1);
  // Nothing to upload still counts as success: the texture keeps its earlier rows, and the caller
  // goes on to draw it with the notices over it.
  if (rows.count <= 0) return true;
  const SDL_Rect band{0, rows.first, place.width, rows.count};
  void* texels = nullptr;
  int pitch = 0;
  // Only the band is locked, so `texels` points at its first row and not at the top of the
  // texture. Locked memory need not hold the old texels, so the whole band has to be written.
  if (SDL_LockTexture(picture_, &band, &texels, &pitch) != 0) return false;
  scaler_.ScaleRows(frame, rows, static_cast<uint32_t*>(texels), static_cast<size_t>(pitch) / 4);
  SDL_UnlockTexture(picture_);
  return true;
}

// GPU path: expand the changed rows through the palette at the picture's own size.
bool SdlPresenter::UploadSource(const FrameView& frame, RowSpan source) {
  if (!EnsurePicture(frame.width, frame.height)) return false;
  if (needsRedraw_) source = RowSpan{0, frame.height};
  if (source.count <= 0) return true;
  std::array<uint32_t, 16> argb{};
  for (size_t i = 0; i < argb.size(); ++i) {
    const Rgb rgb = EgaColourToRgb(frame.palette.colors[i]);
    // Opaque alpha on top, then red, green and blue: r 0xAA, g 0x55, b 0 becomes 0xFFAA5500.
    argb[i] = 0xFF000000u | (uint32_t{rgb.r} << 16) | (uint32_t{rgb.g} << 8) | rgb.b;
  }
  const SDL_Rect band{0, source.first, frame.width, source.count};
  void* texels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(picture_, &band, &texels, &pitch) != 0) return false;
  const auto width = static_cast<size_t>(frame.width);
  for (int y = 0; y < source.count; ++y) {
    // The frame's rows are packed, one byte to a pixel, while the texture's rows are `pitch` bytes
    // apart, which can be more than width * 4. The mask by 15 below keeps each index inside the
    // 16-entry table.
    const uint8_t* row = frame.pixels + static_cast<size_t>(source.first + y) * width;
    auto* target = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(texels) +
                                               static_cast<size_t>(y) * static_cast<size_t>(pitch));
    for (size_t x = 0; x < width; ++x) target[x] = argb[row[x] & 15u];
  }
  SDL_UnlockTexture(picture_);
  return true;
}

// GPU path: nearest to the smallest whole-number multiple that covers the place, then linear to
// the place, which is sharp-bilinear done by the renderer.
bool SdlPresenter::DrawPrescaled(const FrameView& frame, const PicturePlace& place) {
  // Division rounded up, so the multiple is never smaller than the place. A 320x200 frame for a
  // 1024x768 place gives 4 across and 4 down, a texture of 1280x800 that the linear copy then
  // shrinks.
  const int across = std::max(1, (place.width + frame.width - 1) / frame.width);
  const int down = std::max(1, (place.height + frame.height - 1) / frame.height);
  if (!EnsurePrescaled(frame.width * across, frame.height * down)) return false;
  if (SDL_SetRenderTarget(renderer_, prescaled_) != 0) return false;
  SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
  // Drawing has to return to the window before CopyToPlace, which would otherwise clear and draw
  // into prescaled_ itself.
  SDL_SetRenderTarget(renderer_, nullptr);
  CopyToPlace(prescaled_, place);
  return true;
}

// The window black around the picture, the texture in its place.
void SdlPresenter::CopyToPlace(SDL_Texture* texture, PicturePlace place) {
  // The whole window is cleared and drawn each time, since SDL does not promise that the back
  // buffer survives a present. The rows that did not change come from the texture, which keeps
  // them.
  SDL_Rect target;
  target.x = place.x;
  target.y = place.y;
  target.w = place.width;
  target.h = place.height;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture, nullptr, &target);
}

// The window's framebuffer: the changed rows scaled straight into it and sent on alone, with the
// notices over them.
void SdlPresenter::DrawIntoWindow(const FrameView& frame, RowSpan source, ItemMenu& menu) {
  // Fetched afresh at each draw, because a resize makes the earlier surface invalid. A new size
  // also means a new place and new borders, hence the whole redraw below.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  if (surface->w != surfaceWidth_ || surface->h != surfaceHeight_) {
    surfaceWidth_ = surface->w;
    surfaceHeight_ = surface->h;
    needsRedraw_ = true;
  }
  const PicturePlace place = PlacePicture(surface->w, surface->h, frame.width);
  scaler_.Resize(frame.width, frame.height, place.width, place.height);
  const RowSpan rows = needsRedraw_ ? RowSpan{0, place.height}
                       : source.count <= 0
                           ? RowSpan{}
                           : scaler_.OutputRowsOf(source.first, source.first + source.count - 1);
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  // The black fill wipes the picture too, so it happens only when `rows` is the full height and
  // the scaling that follows puts everything back.
  if (needsRedraw_) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  ScaleIntoSurface(surface, frame, place, rows);
  const RowSpan noticeRows = DrawNoticesIntoSurface(surface, frame, place, rows);
  // Draw sets needsRedraw_ whenever the menu is open, so the menu is always blended over a freshly
  // drawn picture and never over its own last image.
  if (needsRedraw_ && menu.IsOpen()) {
    BlendOnto(overlay_.Render(surface->w, surface->h, menu),
              static_cast<uint32_t*>(surface->pixels), static_cast<size_t>(surface->pitch) / 4);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  SendSurface(place, rows, noticeRows);
  // Cleared last, since the fill, the notices, the menu and SendSurface all read it.
  needsRedraw_ = false;
}

// The surface must already be locked if it needs it. The start is counted in bytes: place.x 32,
// place.y 10, rows.first 5 and a pitch of 4096 give 15 * 4096 + 32 * 4 = 61568.
void SdlPresenter::ScaleIntoSurface(SDL_Surface* surface, const FrameView& frame,
                                    const PicturePlace& place, RowSpan rows) {
  if (rows.count <= 0) return;
  auto* pixels = static_cast<uint8_t*>(surface->pixels) +
                 static_cast<size_t>(place.y + rows.first) * static_cast<size_t>(surface->pitch) +
                 static_cast<size_t>(place.x) * 4;
  scaler_.ScaleRows(frame, rows, reinterpret_cast<uint32_t*>(pixels),
                    static_cast<size_t>(surface->pitch) / 4);
}

// The rows under the notices (as they were and as they are) scaled again and the notices laid
// over them, when anything there changed; answers the picture's rows it drew.
RowSpan SdlPresenter::DrawNoticesIntoSurface(SDL_Surface* surface, const FrameView& frame,
                                             const PicturePlace& place, RowSpan scaled) {
  // One moment serves both the stamp and the boxes, so the stamp remembered below belongs to
  // exactly what is drawn.
  const auto now = PictureNotices::Clock::now();
  const uint64_t stamp = notices_.Stamp(now);
  const std::vector<NoticeBox> boxes = notices_.Boxes(place, now);
  const RowSpan rows = RowsOf(boxes, place);
  // The old rows count as well as the new: when a notice at {10, 16} has gone, `rows` is empty but
  // the band is still {10, 16}, and scaling it again wipes the notice away.
  const RowSpan band = Covering(rows, drawnNoticeRows_);
  // An unchanged notice is laid again too when the picture's own update reached its rows, since
  // that scaling has just painted over it.
  const bool redo = needsRedraw_ || stamp != drawnNoticeStamp_ || Overlap(scaled, band);
  drawnNoticeStamp_ = stamp;
  drawnNoticeRows_ = rows;
  if (!redo || band.count <= 0) return {};
  ScaleIntoSurface(surface, frame, place, band);
  const auto stride = static_cast<size_t>(surface->pitch) / 4;
  for (const NoticeBox& box : boxes) {
    BlendOnto(box.image,
              static_cast<uint32_t*>(surface->pixels) + static_cast<size_t>(box.y) * stride +
                  static_cast<size_t>(box.x),
              stride);
  }
  return band;
}

// Only the bands drawn go to the screen, unless the whole window was.
void SdlPresenter::SendSurface(const PicturePlace& place, RowSpan rows, RowSpan noticeRows) {
  if (needsRedraw_) {
    SDL_UpdateWindowSurface(window_);
    return;
  }
  // Two entries are enough, one for each span in the loop. The spans count from the top of the
  // picture, so place.y brings them back to window rows.
  std::array<SDL_Rect, 2> bands{};
  int count = 0;
  for (const RowSpan& span : {rows, noticeRows}) {
    if (span.count <= 0) continue;
    bands[static_cast<size_t>(count++)] =
        SDL_Rect{place.x, place.y + span.first, place.width, span.count};
  }
  if (count > 0) SDL_UpdateWindowSurfaceRects(window_, bands.data(), count);
}

// Renderer paths: each notice as a small blended texture in its place.
void SdlPresenter::CopyNotices(const PicturePlace& place) {
  // Everything is rebuilt at each draw, as the window was cleared before. The textures are kept
  // until the next call because SDL may hold back the copies until the present. Recording the
  // stamp keeps NoticesChanged false until the notices change again.
  const auto now = PictureNotices::Clock::now();
  drawnNoticeStamp_ = notices_.Stamp(now);
  const std::vector<NoticeBox> boxes = notices_.Boxes(place, now);
  for (SDL_Texture* texture : noticeTextures_) SDL_DestroyTexture(texture);
  noticeTextures_.clear();
  for (const NoticeBox& box : boxes) {
    SDL_Texture* texture =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                          box.image.width, box.image.height);
    if (texture == nullptr) continue;
    noticeTextures_.push_back(texture);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_UpdateTexture(texture, nullptr, box.image.pixels.data(), box.image.width * 4);
    const SDL_Rect target{box.x, box.y, box.image.width, box.image.height};
    SDL_RenderCopy(renderer_, texture, nullptr, &target);
  }
}

void SdlPresenter::ShowCard(const std::vector<std::string>& lines) {
  int width = 0;
  int height = 0;
  SDL_Surface* surface = windowSurface_ ? SDL_GetWindowSurface(window_) : nullptr;
  if (surface != nullptr) {
    width = surface->w;
    height = surface->h;
  } else if (renderer_ == nullptr || SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) {
    return;
  }
  ArgbImage card;
  card.Resize(width, height);
  card.Fill(0, 0, width, height, 0xFF000000u);
  // Starting at 1 keeps the division below from being by zero when there are no lines or only
  // empty ones.
  size_t longest = 1;
  for (const std::string& line : lines) longest = std::max(longest, Drawable(line).size());
  // The longest line should fill about three quarters of the width, with at most one step of scale
  // per 200 rows of height and never less than 1. If cells were 8 wide, 30 characters in a 960x600
  // window would give 720 / 240 = 3, which the height also allows.
  const int scale = std::clamp(width * 3 / 4 / (static_cast<int>(longest) * kCellWidth), 1,
                               std::max(1, height / 200));
  int y = (height - static_cast<int>(lines.size()) * kCellHeight * scale * 3 / 2) / 2;
  for (const std::string& line : lines) {
    const int x = (width - static_cast<int>(Drawable(line).size()) * kCellWidth * scale) / 2;
    DrawText(card, std::max(0, x), y, line, 0xFFFFFFFFu, scale);
    y += kCellHeight * scale * 3 / 2;
  }
  if (surface != nullptr) {
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    // Copied row by row, because the surface's pitch can be wider than the card's packed rows.
    for (int row = 0; row < height; ++row) {
      std::memcpy(
          static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(row) * surface->pitch,
          card.pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(width),
          static_cast<size_t>(width) * 4);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(window_);
  } else {
    SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STATIC, width, height);
    if (texture == nullptr) return;
    SDL_UpdateTexture(texture, nullptr, card.pixels.data(), width * 4);
    SDL_RenderCopy(renderer_, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
    SDL_DestroyTexture(texture);
  }
  // The card has overwritten the picture, so the next draw has to be a whole one even if the frame
  // is the same as before.
  needsRedraw_ = true;
}

bool SdlPresenter::NoticesChanged() const {
  return notices_.Stamp(PictureNotices::Clock::now()) != drawnNoticeStamp_;
}

// Draws the frame; `source` names the rows that changed since the last one drawn.
void SdlPresenter::Draw(const FrameView& frame, RowSpan source, ItemMenu& menu) {
  // DrawPrescaled divides by the frame's width and height, so an empty frame must stop here.
  if (frame.pixels == nullptr || frame.width <= 0 || frame.height <= 0) return;
  if (menu.IsOpen()) {
    needsRedraw_ = true;
    source = RowSpan{0, frame.height};
  }
  if (windowSurface_) {
    DrawIntoWindow(frame, source, menu);
    return;
  }
  const PicturePlace place = Place(frame.width);
  // The renderer scales only sharp-bilinear; another monitor is drawn by the CPU scaler.
  if (gpu_ && scaler_.Choice().kind == MonitorKind::Sharp) {
    if (!UploadSource(frame, source) || !DrawPrescaled(frame, place)) return;
  } else {
    if (!UploadScaled(frame, place, source)) return;
    CopyToPlace(picture_, place);
  }
  // The order of the copies is the order of the layers: picture, notices, menu.
  CopyNotices(place);
  if (menu.IsOpen()) overlay_.CopyOver(renderer_, menu);
  SDL_RenderPresent(renderer_);
  needsRedraw_ = false;
}

void SdlPresenter::Show(const FrameView& frame, ItemMenu& menu) {
  // The comparison has to come before Remember, which overwrites the pixels it compares with.
  // Remember can also set needsRedraw_, so it in turn comes before Draw.
  const RowSpan changed = ChangedSince(frame);
  if (!needsRedraw_ && changed.count == 0 && !NoticesChanged()) return;
  Remember(frame);
  Draw(lastFrame_, changed, menu);
}

void SdlPresenter::RedrawIfNeeded(ItemMenu& menu) {
  if (lastFrame_.pixels == nullptr) return;
  if (needsRedraw_) {
    Draw(lastFrame_, RowSpan{0, lastFrame_.height}, menu);
  } else if (NoticesChanged()) {
    // The empty span says that no picture row changed. The framebuffer path then redraws just the
    // notices' band, while a renderer path copies its kept texture again and presents.
    Draw(lastFrame_, RowSpan{}, menu);
  }
}

// The rows of `frame` that differ from the last frame drawn; all of them after a palette change,
// none when it is the same picture.
RowSpan SdlPresenter::ChangedSince(const FrameView& frame) const {
  // Pixels are palette indices, so a new palette changes the colours of rows whose bytes are the
  // same. The size test also guarantees that both buffers hold equally many pixels before
  // ChangedRows reads them.
  if (lastFrame_.pixels == nullptr || frame.width != lastFrame_.width ||
      frame.height != lastFrame_.height || !(frame.palette == lastFrame_.palette)) {
    return RowSpan{0, frame.height};
  }
  const ChangedRowSpan changed =
      ChangedRows(lastPixels_.data(), frame.pixels, frame.width, frame.height);
  return RowSpan{changed.first, changed.Count()};
}

void SdlPresenter::Remember(const FrameView& frame) {
  const size_t count = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
  // A frame of another size may get another place in the window, and the borders around it have to
  // be blackened again.
  if (lastFrame_.width != frame.width || lastFrame_.height != frame.height) needsRedraw_ = true;
  lastPixels_.assign(frame.pixels, frame.pixels + count);
  lastFrame_ = frame;
  // The struct copy brought the caller's pointer with it. It is turned to our own copy so that
  // RedrawIfNeeded can draw later without the caller's buffer, and this comes after the assign,
  // which may move the vector's storage.
  lastFrame_.pixels = lastPixels_.data();
}

// Gives packed rows of 32-bit pixels from either path; the surface's rows are copied singly to
// leave out any padding in its pitch. On false, the outputs are not to be used.
bool SdlPresenter::ReadWindow(std::vector<uint32_t>& pixels, int& width, int& height) const {
  if (windowSurface_) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return false;
    width = surface->w;
    height = surface->h;
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
      std::memcpy(pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width),
                  static_cast<const uint8_t*>(surface->pixels) +
                      static_cast<size_t>(y) * static_cast<size_t>(surface->pitch),
                  static_cast<size_t>(width) * 4);
    }
    return true;
  }
  if (renderer_ == nullptr || SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) {
    return false;
  }
  pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                              width * 4) == 0;
}

}  // namespace lumo
