// The player's menu over the picture: the show's items grouped under their title cards, to jump
// to one, as a second page the window's own keys, and as a third the settings the window can
// change (the machine, the speed, the monitor). It is a model the window feeds with keys and
// pointer events and asks to draw itself into an overlay image; it knows nothing of SDL, so its
// moves and its layout can be tested alone. What an entry is comes from the program above (the
// show's step table), and so do the settings' choices (the option tables), so the window layer
// names no item and no choice itself.
#pragma once

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/sdl/overlay_text.h"

namespace lumo {

struct MenuEntry {
  int step = 0;
  std::string name;
  std::string caption;
  bool card = false;  // a title card: the items after it, up to the next card, are its group
};

// One setting on the settings page and the values it can take, in the order shown.
enum class SettingKind { Machine, Speed, Monitor };
struct SettingChoice {
  std::string value;        // as the settings file and the command line write it
  std::string description;  // may be empty
};
struct SettingGroup {
  SettingKind kind = SettingKind::Machine;
  std::string title;
  std::vector<SettingChoice> choices;
};
struct ChosenSetting {
  SettingKind kind = SettingKind::Machine;
  std::string value;
  bool operator==(const ChosenSetting&) const = default;
};

enum class MenuKey { Up, Down, PageUp, PageDown, Home, End, Enter, Escape, SwitchPage };

class ItemMenu {
 public:
  enum class Page { Items, Keys, Settings };
  // Choose: an item was chosen (SelectedStep); Set: a setting's value (SelectedSetting).
  enum class Outcome { Nothing, Redraw, Close, Choose, Set };

  void SetEntries(std::vector<MenuEntry> entries);
  void SetSettings(std::vector<SettingGroup> groups);
  // Marks the value in force of a setting; the settings page opens on the machine's.
  void MarkSetting(SettingKind kind, const std::string& value);
  // Opens on a page, with the entry of the item now playing selected and marked.
  void Open(Page page, int currentStep);
  void Close() { open_ = false; }
  bool IsOpen() const { return open_; }
  Page CurrentPage() const { return page_; }
  // The step of the selected entry (what Enter chooses), 0 when there is none.
  int SelectedStep() const;
  // The setting and value of the selected row of the settings page, if it has rows.
  std::optional<ChosenSetting> SelectedSetting() const;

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
  // A list of rows that scrolls to keep its selection in view, as the item and settings pages
  // show them; the layout is that of the last drawing, for the pointer.
  struct List {
    int size = 0;
    int marked = -1;      // the row in force: the item playing now, the setting's value
    int selected = 0;     // the row Enter chooses
    int firstShown = 0;   // the row at the list's top
    bool centre = false;  // the next drawing puts the selection mid-list
    int visibleRows = 1;
    int left = 0, top = 0, right = 0, rowHeight = 1;

    int VisibleRows() const { return std::max(1, visibleRows); }
    void Select(int index);
    void KeepSelectionVisible();
    // True when the key moved the selection.
    bool Move(MenuKey key);
    // The row under (x, y), if any.
    std::optional<int> RowAt(int x, int y) const;
    bool Scroll(int notches);
    // Lays the list out from `y` to above `bottom` across the panel.
    void Place(int panelLeft, int panelRight, int y, int bottom, int rowH);
  };
  struct PageLayout {
    int marginX, textLeft, top, columns, footerY, panelWidth, cellWidth, rowHeight, scale;
  };
  List* PageList();
  void RenderKeys(ArgbImage& image, const PageLayout& layout);
  void RenderItems(ArgbImage& image, const PageLayout& layout);
  void RenderSettings(ArgbImage& image, const PageLayout& layout);
  // The group and choice of each row of the settings page.
  std::pair<size_t, size_t> SettingOfRow(int row) const;

  std::vector<MenuEntry> entries_;
  std::vector<bool> grouped_;  // the entry comes after a title card, in its group
  std::vector<SettingGroup> settings_;
  std::vector<int> settingMarks_;  // the value in force of each group, -1 when none
  bool open_ = false;
  Page page_ = Page::Items;
  List items_;
  List settingRows_;
};

}  // namespace lumo
