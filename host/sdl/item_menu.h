// The player's menu over the picture: the show's items grouped under their title cards, to jump
// to one, and as a second page the window's own keys. It is a model the window feeds with keys and
// pointer events and asks to draw itself into an overlay image; it knows nothing of SDL, so its
// moves and its layout can be tested alone. What an entry is comes from the program above (the
// show's step table), so the window layer names no item itself.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/sdl/overlay_text.h"

namespace lumo {

struct MenuEntry {
  int step = 0;
  std::string name;
  std::string caption;
  bool card = false;  // a title card: the items after it, up to the next card, are its group
};

enum class MenuKey { Up, Down, PageUp, PageDown, Home, End, Enter, Escape, SwitchPage };

class ItemMenu {
 public:
  enum class Page { Items, Keys };
  enum class Outcome { Nothing, Redraw, Close, Choose };

  void SetEntries(std::vector<MenuEntry> entries);
  // Opens on a page, with the entry of the item now playing selected and marked.
  void Open(Page page, int currentStep);
  void Close() { open_ = false; }
  bool IsOpen() const { return open_; }
  Page CurrentPage() const { return page_; }
  // The step of the selected entry (what Enter chooses), 0 when there is none.
  int SelectedStep() const;

  Outcome Key(MenuKey key);
  // The pointer at (x, y) in the overlay's pixels; `click` for a press of its first button.
  Outcome Pointer(int x, int y, bool click);
  // The wheel turned by `notches` (positive: away from the viewer, up the list).
  Outcome Wheel(int notches);

  // Draws the open page over a transparent image of the window's size.
  void Render(ArgbImage& image);

  // The lines at the foot of a page: what each key, the wheel and a click do there.
  static std::vector<std::string_view> FooterLines(Page page);
  // The show's own keys, which the key page lists after the window's.
  struct ShowKey {
    const char* keys;
    const char* action;
  };
  static std::span<const ShowKey> ShowKeys();

 private:
  struct KeyPageLayout {
    int textLeft, top, columns, footerY, cellWidth, rowHeight, scale;
  };
  void RenderKeys(ArgbImage& image, const KeyPageLayout& layout);
  void Select(int index);
  void KeepSelectionVisible();
  // The rows the list has room for at the last drawn size.
  int VisibleRows() const { return std::max(1, visibleRows_); }

  std::vector<MenuEntry> entries_;
  std::vector<bool> grouped_;  // the entry comes after a title card, in its group
  bool open_ = false;
  Page page_ = Page::Items;
  int current_ = -1;     // the entry playing now
  int selected_ = 0;     // the entry Enter chooses
  int firstShown_ = 0;   // the entry in the list's top row
  bool centre_ = false;  // the next drawing puts the selection mid-list
  // The layout of the last drawing, for the pointer.
  int visibleRows_ = 1;
  int listLeft_ = 0, listTop_ = 0, listRight_ = 0, rowHeight_ = 1;
};

}  // namespace lumo
