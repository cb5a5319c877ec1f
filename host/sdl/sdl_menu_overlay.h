// The item menu laid over a window's picture: the open page drawn into a transparent image of the
// output's size (the window's pixels, which a high-density display makes more than its
// coordinates) and either blended into a framebuffer or laid over a renderer's picture as a
// blended texture. The player's window and the race's both show their menu through it.
#pragma once

#include <SDL.h>

#include "host/sdl/item_menu.h"
#include "host/sdl/overlay_text.h"

namespace lumo {

class MenuOverlay {
 public:
  MenuOverlay() = default;
  ~MenuOverlay() { DestroyTexture(); }
  MenuOverlay(const MenuOverlay&) = delete;
  MenuOverlay& operator=(const MenuOverlay&) = delete;

  // The open page over a transparent image of that size.
  const ArgbImage& Render(int width, int height, ItemMenu& menu);
  // Renders the page at the renderer's output size and copies it over what is drawn there.
  void CopyOver(SDL_Renderer* renderer, ItemMenu& menu);
  // The texture goes before the renderer that made it.
  void DestroyTexture();

  // The size of the last drawing, the pointer's pixels.
  int Width() const { return image_.width; }
  int Height() const { return image_.height; }

 private:
  ArgbImage image_;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
};

}  // namespace lumo
