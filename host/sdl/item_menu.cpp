// The menu's moves and its drawing. The panel covers the picture but for a margin, so the show
// stays in sight behind it; the list scrolls to keep the selection in view, and the item playing
// now is marked with an arrow. The key page is the window-key table, the same rows --help and the
// manual give.
#include "host/sdl/item_menu.h"

#include <algorithm>
#include <cstdio>

#include "host/window_keys.h"

namespace lumo {

namespace {

constexpr uint32_t kPanel = 0xE0101420u;
constexpr uint32_t kText = 0xFFE0E0E0u;
constexpr uint32_t kCard = 0xFFFFD060u;
constexpr uint32_t kDim = 0xFF9098A8u;
constexpr uint32_t kSelection = 0xFF2848A0u;
constexpr uint32_t kMarker = 0xFF70FF70u;
constexpr uint32_t kTitle = 0xFFFFFFFFu;

// Text cut to fit `columns` cells, an ellipsis of dots showing the cut.
std::string Fit(std::string text, int columns) {
  if (columns <= 0) return {};
  if (static_cast<int>(text.size()) <= columns) return text;
  if (columns <= 3) return text.substr(0, static_cast<size_t>(columns));
  return text.substr(0, static_cast<size_t>(columns - 3)) + "...";
}

// Words of TEXT in lines of at most `columns` cells.
std::vector<std::string> Wrap(const std::string& text, int columns) {
  std::vector<std::string> lines;
  std::string line;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > columns) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    start = end + 1;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

void ItemMenu::SetEntries(std::vector<MenuEntry> entries) {
  entries_ = std::move(entries);
  grouped_.assign(entries_.size(), false);
  bool afterCard = false;
  for (size_t i = 0; i < entries_.size(); ++i) {
    grouped_[i] = afterCard && !entries_[i].card;
    afterCard = afterCard || entries_[i].card;
  }
}

void ItemMenu::Open(Page page, int currentStep) {
  open_ = true;
  page_ = page;
  current_ = -1;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].step == currentStep) current_ = static_cast<int>(i);
  }
  selected_ = std::max(0, current_);
  centre_ = true;
}

int ItemMenu::SelectedStep() const {
  if (selected_ < 0 || selected_ >= static_cast<int>(entries_.size())) return 0;
  return entries_[static_cast<size_t>(selected_)].step;
}

void ItemMenu::Select(int index) {
  if (entries_.empty()) return;
  selected_ = std::clamp(index, 0, static_cast<int>(entries_.size()) - 1);
  KeepSelectionVisible();
}

void ItemMenu::KeepSelectionVisible() {
  if (selected_ < firstShown_) firstShown_ = selected_;
  if (selected_ >= firstShown_ + VisibleRows()) firstShown_ = selected_ - VisibleRows() + 1;
  const int last = std::max(0, static_cast<int>(entries_.size()) - VisibleRows());
  firstShown_ = std::clamp(firstShown_, 0, last);
}

ItemMenu::Outcome ItemMenu::Key(MenuKey key) {
  if (!open_) return Outcome::Nothing;
  if (key == MenuKey::Escape) {
    open_ = false;
    return Outcome::Close;
  }
  if (key == MenuKey::SwitchPage) {
    page_ = page_ == Page::Items ? Page::Keys : Page::Items;
    return Outcome::Redraw;
  }
  if (page_ == Page::Keys) {
    // The key page only informs; Enter goes back to the items.
    if (key == MenuKey::Enter) page_ = Page::Items;
    return key == MenuKey::Enter ? Outcome::Redraw : Outcome::Nothing;
  }
  const int before = selected_;
  switch (key) {
    case MenuKey::Up:
      Select(selected_ - 1);
      break;
    case MenuKey::Down:
      Select(selected_ + 1);
      break;
    case MenuKey::PageUp:
      Select(selected_ - (VisibleRows() - 1));
      break;
    case MenuKey::PageDown:
      Select(selected_ + (VisibleRows() - 1));
      break;
    case MenuKey::Home:
      Select(0);
      break;
    case MenuKey::End:
      Select(static_cast<int>(entries_.size()) - 1);
      break;
    case MenuKey::Enter:
      if (SelectedStep() == 0) return Outcome::Nothing;
      open_ = false;
      return Outcome::Choose;
    default:
      break;
  }
  return selected_ != before ? Outcome::Redraw : Outcome::Nothing;
}

ItemMenu::Outcome ItemMenu::Pointer(int x, int y, bool click) {
  if (!open_ || page_ != Page::Items) return Outcome::Nothing;
  if (x < listLeft_ || x >= listRight_ || y < listTop_) return Outcome::Nothing;
  const int row = (y - listTop_) / std::max(1, rowHeight_);
  if (row >= VisibleRows()) return Outcome::Nothing;
  const int index = firstShown_ + row;
  if (index >= static_cast<int>(entries_.size())) return Outcome::Nothing;
  const int before = selected_;
  selected_ = index;
  if (click) {
    open_ = false;
    return Outcome::Choose;
  }
  return selected_ != before ? Outcome::Redraw : Outcome::Nothing;
}

ItemMenu::Outcome ItemMenu::Wheel(int notches) {
  if (!open_ || page_ != Page::Items || notches == 0) return Outcome::Nothing;
  const int before = firstShown_;
  const int last = std::max(0, static_cast<int>(entries_.size()) - VisibleRows());
  firstShown_ = std::clamp(firstShown_ - notches * 3, 0, last);
  // The selection stays among the rows shown, so a key after the wheel moves from what is seen.
  selected_ = std::clamp(selected_, firstShown_, firstShown_ + VisibleRows() - 1);
  return firstShown_ != before ? Outcome::Redraw : Outcome::Nothing;
}

std::vector<std::string_view> ItemMenu::FooterLines(Page page) {
  if (page == Page::Items) {
    return {"Up/Down, PgUp/PgDn, Home/End or the wheel: move   Enter or a click: play from there",
            "Esc: back to the show   Tab or Ctrl+F6: the keys"};
  }
  return {"Esc: back to the show   Tab, Ctrl+F6 or Enter: the items"};
}

std::span<const ItemMenu::ShowKey> ItemMenu::ShowKeys() {
  static constexpr ShowKey kKeys[] = {
      {"any key", "goes on to the next item"},
      {"Esc", "quits the show"},
      {"Y / N", "answer the plot cards' questions"},
      {"F1..F10, arrows",
       "and Home, End, PgUp, PgDn, Ins, Del reach the show as two characters, "
       "as on the PC: one goes on by two items"},
  };
  return kKeys;
}

// The key page: the window's keys, then the show's own.
void ItemMenu::RenderKeys(ArgbImage& image, const KeyPageLayout& layout) {
  const int textLeft = layout.textLeft;
  const int columns = layout.columns;
  const int footerY = layout.footerY;
  const int cellW = layout.cellWidth;
  const int rowH = layout.rowHeight;
  const int scale = layout.scale;
  int y = layout.top;
  int keysWidth = 0;
  for (const WindowKey& key : WindowKeys()) {
    keysWidth = std::max(keysWidth, static_cast<int>(std::string(key.keys).size()));
  }
  keysWidth = std::min(keysWidth + 2, columns / 2);
  const auto row = [&](const char* keys, const char* action) {
    const std::vector<std::string> lines = Wrap(action, columns - keysWidth);
    if (y + rowH * static_cast<int>(lines.size()) > footerY) return;
    DrawText(image, textLeft, y, Fit(keys, keysWidth - 1), kCard, scale);
    for (const std::string& line : lines) {
      DrawText(image, textLeft + keysWidth * cellW, y, line, kText, scale);
      y += rowH;
    }
  };
  for (const WindowKey& key : WindowKeys()) row(key.keys, key.action);
  y += rowH / 2;
  if (y + rowH < footerY)
    DrawText(image, textLeft, y, Fit("The show's keys", columns), kTitle, scale);
  y += rowH * 3 / 2;
  for (const ShowKey& key : ShowKeys()) row(key.keys, key.action);
}

void ItemMenu::Render(ArgbImage& image) {
  if (!open_) return;
  const int scale = std::max(1, std::min(image.width / 640, image.height / 420));
  const int cellW = kCellWidth * scale;
  const int rowH = kCellHeight * scale;
  const int marginX = std::max(8, image.width / 24);
  const int marginY = std::max(8, image.height / 24);
  const int panelW = image.width - 2 * marginX;
  const int panelH = image.height - 2 * marginY;
  if (panelW <= 4 * cellW || panelH <= 5 * rowH) return;
  image.Fill(marginX, marginY, panelW, panelH, kPanel);
  const int textLeft = marginX + cellW;
  const int columns = (panelW - 2 * cellW) / cellW;
  int y = marginY + rowH / 2;
  const bool items = page_ == Page::Items;
  DrawText(image, textLeft, y, Fit(items ? "The show's items" : "Window keys", columns), kTitle,
           scale);
  y += rowH * 3 / 2;
  const std::vector<std::string_view> footer = FooterLines(page_);
  const int footerY = marginY + panelH - rowH * (static_cast<int>(footer.size()) + 1) + rowH / 2;
  for (size_t i = 0; i < footer.size(); ++i) {
    DrawText(image, textLeft, footerY + static_cast<int>(i) * rowH,
             Fit(std::string(footer[i]), columns), kDim, scale);
  }

  if (!items) {
    RenderKeys(image, KeyPageLayout{textLeft, y, columns, footerY, cellW, rowH, scale});
    return;
  }

  listLeft_ = marginX;
  listRight_ = marginX + panelW;
  listTop_ = y;
  rowHeight_ = rowH;
  visibleRows_ = std::max(1, (footerY - rowH / 2 - y) / rowH);
  if (centre_) firstShown_ = selected_ - VisibleRows() / 2;
  centre_ = false;
  KeepSelectionVisible();
  const int last = std::min(static_cast<int>(entries_.size()), firstShown_ + VisibleRows());
  for (int index = firstShown_; index < last; ++index) {
    const MenuEntry& entry = entries_[static_cast<size_t>(index)];
    if (index == selected_)
      image.Fill(marginX + cellW / 2, y - scale, panelW - cellW, rowH, kSelection);
    if (index == current_) DrawText(image, textLeft, y, ">", kMarker, scale);
    char number[8];
    std::snprintf(number, sizeof number, "%3d", entry.step);
    const int indent = grouped_[static_cast<size_t>(index)] ? 4 : 2;
    // The captions line up in one column whatever the indent.
    std::string name = entry.name;
    name.resize(std::max<size_t>(name.size() + 2, static_cast<size_t>(34 - indent)), ' ');
    const std::string line =
        std::string(number) + std::string(static_cast<size_t>(indent), ' ') + name + entry.caption;
    DrawText(image, textLeft + 2 * cellW, y, Fit(line, columns - 2), entry.card ? kCard : kText,
             scale);
    y += rowH;
  }
  // Where the list stands when it does not all fit.
  if (static_cast<int>(entries_.size()) > VisibleRows()) {
    char where[40];
    std::snprintf(where, sizeof where, "%d-%d of %zu", firstShown_ + 1, last, entries_.size());
    const std::string text(where);
    DrawText(image, marginX + panelW - cellW * (static_cast<int>(text.size()) + 1),
             marginY + rowH / 2, text, kDim, scale);
  }
}

}  // namespace lumo
