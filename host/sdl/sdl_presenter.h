// How the player's window shows a frame: the renderer (or the window's own framebuffer), the
// textures, the monitor's scaler and the item menu's overlay, and the last frame drawn.
//
// Each retrace only the rows of the visible page that changed since the last frame are expanded
// through the palette and sent on. Where the renderer is a real GPU and the monitor is sharp, the
// picture goes up at its own size and the GPU scales it, nearest to a whole-number multiple and
// then linearly to its place; otherwise the chosen monitor's CPU scaler writes the output rows
// the change reaches, already scaled, straight into the window's framebuffer and only that band
// goes to the screen (or into a texture of the renderer, a software one as the last resort). An
// unchanged frame is not drawn again. The notices lie over the picture and the menu over both;
// on the framebuffer path the rows under a notice are scaled again whenever it changes, so it
// never blends onto itself.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/monitor.h"
#include "host/scaler.h"
#include "host/sdl/item_menu.h"
#include "host/sdl/overlay_text.h"
#include "host/sdl/sdl_display.h"
#include "host/sdl/sdl_menu_overlay.h"
#include "host/sdl/sdl_notices.h"
#include "pc/display.h"

namespace lumo {

class SdlPresenter {
 public:
  SdlPresenter() = default;
  ~SdlPresenter() { Destroy(); }
  SdlPresenter(const SdlPresenter&) = delete;
  SdlPresenter& operator=(const SdlPresenter&) = delete;

  // A renderer on a real GPU when there is one, else the window's framebuffer, else the software
  // renderer; false when none can be had. The window outlives the presenter's use of it.
  bool Attach(SDL_Window* window);
  // Drops the textures and the renderer; the window is the caller's.
  void Destroy();
  bool Attached() const { return renderer_ != nullptr || windowSurface_; }
  // A renderer's window black before the first frame.
  void ClearToBlack();

  // Draws `frame` when it differs from the last one drawn or the window needs drawing again.
  void Show(const FrameView& frame, ItemMenu& menu);
  // The last frame drawn again, whole, when the window needs it, or its notices, when they
  // changed.
  void RedrawIfNeeded(ItemMenu& menu);
  // A card of centred lines over black in place of the picture (the first start's warning).
  void ShowCard(const std::vector<std::string>& lines);
  // The window needs drawing again whole (exposed, resized, the menu changed).
  void Invalidate() { needsRedraw_ = true; }
  // The last frame drawn; its pixels are null before the first.
  const FrameView& LastFrame() const { return lastFrame_; }

  MonitorScaler& Scaler() { return scaler_; }
  PictureNotices& Notices() { return notices_; }
  const PictureNotices& Notices() const { return notices_; }
  bool ScalesOnGpu() const { return gpu_; }
  // The overlay's size: the output's pixels, which a high-density display makes more than the
  // window's.
  int OverlayWidth() const { return overlay_.Width(); }
  int OverlayHeight() const { return overlay_.Height(); }
  bool ReadWindow(std::vector<uint32_t>& pixels, int& width, int& height) const;

 private:
  bool UseWindowSurface();
  PicturePlace Place(int sourceWidth) const;
  SDL_Texture* MakeTexture(int access, int width, int height, SDL_ScaleMode mode);
  bool EnsurePicture(int width, int height);
  bool EnsurePrescaled(int width, int height);
  bool UploadScaled(const FrameView& frame, const PicturePlace& place, RowSpan source);
  bool UploadSource(const FrameView& frame, RowSpan source);
  bool DrawPrescaled(const FrameView& frame, const PicturePlace& place);
  void CopyToPlace(SDL_Texture* texture, PicturePlace place);
  void DrawIntoWindow(const FrameView& frame, RowSpan source, ItemMenu& menu);
  void ScaleIntoSurface(SDL_Surface* surface, const FrameView& frame, const PicturePlace& place,
                        RowSpan rows);
  RowSpan DrawNoticesIntoSurface(SDL_Surface* surface, const FrameView& frame,
                                 const PicturePlace& place, RowSpan scaled);
  void SendSurface(const PicturePlace& place, RowSpan rows, RowSpan noticeRows);
  void CopyNotices(const PicturePlace& place);
  bool NoticesChanged() const;
  void Draw(const FrameView& frame, RowSpan source, ItemMenu& menu);
  RowSpan ChangedSince(const FrameView& frame) const;
  void Remember(const FrameView& frame);
  void DestroyTextures();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  bool gpu_ = false;
  bool windowSurface_ = false;  // the CPU scaler draws into the window's framebuffer
  // CPU path: the picture already scaled to its place in the window. GPU path: the picture at its
  // own size, and `prescaled_` the whole-number multiple the GPU scales it to first.
  SDL_Texture* picture_ = nullptr;
  SDL_Texture* prescaled_ = nullptr;
  int pictureWidth_ = 0;
  int pictureHeight_ = 0;
  int prescaledWidth_ = 0;
  int prescaledHeight_ = 0;
  int surfaceWidth_ = 0;
  int surfaceHeight_ = 0;
  MonitorScaler scaler_;
  bool needsRedraw_ = true;

  std::vector<uint8_t> lastPixels_;
  FrameView lastFrame_;

  PictureNotices notices_;
  uint64_t drawnNoticeStamp_ = 0;
  RowSpan drawnNoticeRows_;  // in the picture's rows, on the framebuffer path
  std::vector<SDL_Texture*> noticeTextures_;

  MenuOverlay overlay_;
};

}  // namespace lumo
