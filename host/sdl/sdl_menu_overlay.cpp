// The menu's overlay: a streaming texture kept at the output's size and made again only when
// that changes.
#include "host/sdl/sdl_menu_overlay.h"

namespace lumo {

const ArgbImage& MenuOverlay::Render(int width, int height, ItemMenu& menu) {
  // The image keeps this size after drawing, and Width and Height report it for scaling the
  // pointer. The returned reference is to the member, so the next Render overwrites its pixels.
  image_.Resize(width, height);
  menu.Render(image_);
  return image_;
}

void MenuOverlay::CopyOver(SDL_Renderer* renderer, ItemMenu& menu) {
  int width = 0;
  int height = 0;
  if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0) return;
  Render(width, height, menu);
  if (texture_ == nullptr || textureWidth_ != width || textureHeight_ != height) {
    DestroyTexture();
    texture_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
    // DestroyTexture has left the pointer null, so the next call tries to create the texture
    // again.
    if (texture_ == nullptr) return;
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
    textureWidth_ = width;
    textureHeight_ = height;
  }
  // The pitch is in bytes, four to an ARGB pixel: a width of 1920 gives 7680.
  SDL_UpdateTexture(texture_, nullptr, image_.pixels.data(), width * 4);
  SDL_RenderCopy(renderer, texture_, nullptr, nullptr);
}

void MenuOverlay::DestroyTexture() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  textureWidth_ = textureHeight_ = 0;
}

}  // namespace lumo
