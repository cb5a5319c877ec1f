// The menu's moves and its drawing. The panel covers the picture but for a margin, so the show
// stays in sight behind it; the list scrolls to keep the selection in view, and the item playing
// now is marked with an arrow. The key page is the window-key table, the same rows --help and the
// manual give. The settings page lists each setting's values in one list that moves as the item
// list does, the value in force marked.
#include "host/sdl/item_menu.h"

#include <algorithm>
#include <cstdio>

#include "host/window_keys.h"

namespace lumo {

namespace {

// Pixel values with alpha in the top byte. The panel alone has less than full alpha, 0xE0 of 0xFF;
// the text and the selection bar are opaque.
constexpr uint32_t kPanel = 0xE0101420u;
constexpr uint32_t kText = 0xFFE0E0E0u;
constexpr uint32_t kCard = 0xFFFFD060u;
constexpr uint32_t kDim = 0xFF9098A8u;
constexpr uint32_t kSelection = 0xFF2848A0u;
constexpr uint32_t kMarker = 0xFF70FF70u;
constexpr uint32_t kTitle = 0xFFFFFFFFu;

// Text cut to fit `columns` cells, an ellipsis of dots showing the cut.
std::string Fit(std::string text, int columns) {
  // A negative width must stop here, since the casts to size_t below would turn it into a huge
  // count.
  if (columns <= 0) return {};
  if (static_cast<int>(text.size()) <= columns) return text;
  // Three cells or fewer leave no room for text beside the dots, so the cut goes unmarked.
  // Otherwise the dots count towards the width: twelve letters in 10 columns give seven letters
  // and three dots.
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
    // The test for an empty line keeps an overlong word from pushing a blank line ahead of itself.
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

// An entry is grouped when some card stands before it and it is not a card itself; entries ahead
// of the first card stay ungrouped. RenderItems indents by this. The selection and the mark are
// not touched here; Open works them out against the new entries.
void ItemMenu::SetEntries(std::vector<MenuEntry> entries) {
  entries_ = std::move(entries);
  grouped_.assign(entries_.size(), false);
  bool afterCard = false;
  for (size_t i = 0; i < entries_.size(); ++i) {
    grouped_[i] = afterCard && !entries_[i].card;
    afterCard = afterCard || entries_[i].card;
  }
  items_.size = static_cast<int>(entries_.size());
}

// The groups are laid end to end as one list with a row for each choice, so groups of 3 and 2
// choices make 5 rows. The marks go back to -1, no value in force, so MarkSetting has to be called
// after this.
void ItemMenu::SetSettings(std::vector<SettingGroup> groups) {
  settings_ = std::move(groups);
  settingMarks_.assign(settings_.size(), -1);
  settingRows_.size = 0;
  for (const SettingGroup& group : settings_) {
    settingRows_.size += static_cast<int>(group.choices.size());
  }
}

// A value that matches no choice leaves the earlier mark standing.
void ItemMenu::MarkSetting(SettingKind kind, const std::string& value) {
  int row = 0;
  for (size_t g = 0; g < settings_.size(); ++g) {
    const std::vector<SettingChoice>& choices = settings_[g].choices;
    // `row` advances in the loop header so that choices passed over by `continue` are counted too;
    // it must stay in step with the numbering SettingOfRow undoes.
    for (size_t c = 0; c < choices.size(); ++c, ++row) {
      if (settings_[g].kind != kind || choices[c].value != value) continue;
      settingMarks_[g] = static_cast<int>(c);
      // The list's own mark follows the machine alone. It is the row Open selects, while
      // settingMarks_ holds the arrow of each group.
      if (kind == SettingKind::Machine) settingRows_.marked = row;
    }
  }
}

// Takes each group's count off the row until the rest falls inside a group. With groups of 3 and 2
// choices, row 4 becomes 4 - 3 = 1 and gives group 1, choice 1. A row past the end gives
// settings_.size() as the group, which is no valid index; a row must not be negative.
std::pair<size_t, size_t> ItemMenu::SettingOfRow(int row) const {
  for (size_t g = 0; g < settings_.size(); ++g) {
    const int count = static_cast<int>(settings_[g].choices.size());
    if (row < count) return {g, static_cast<size_t>(row)};
    row -= count;
  }
  return {settings_.size(), 0};
}

void ItemMenu::Open(Page page, int currentStep) {
  open_ = true;
  page_ = page;
  items_.marked = -1;
  for (size_t i = 0; i < entries_.size(); ++i) {
    // When several entries share the step, the last one is marked. With no match the mark stays -1
    // and the selection falls to the first entry.
    if (entries_[i].step == currentStep) items_.marked = static_cast<int>(i);
  }
  items_.selected = std::max(0, items_.marked);
  // The scroll position cannot be worked out yet, as the number of visible rows depends on the
  // image size. The flag leaves it to Place at the next drawing.
  items_.centre = true;
  settingRows_.selected = std::max(0, settingRows_.marked);
  settingRows_.centre = true;
}

// 0 stands for no selection, and Key refuses to choose on it.
int ItemMenu::SelectedStep() const {
  if (items_.selected < 0 || items_.selected >= static_cast<int>(entries_.size())) return 0;
  return entries_[static_cast<size_t>(items_.selected)].step;
}

std::optional<ChosenSetting> ItemMenu::SelectedSetting() const {
  const auto [group, choice] = SettingOfRow(settingRows_.selected);
  if (group >= settings_.size()) return std::nullopt;
  return ChosenSetting{settings_[group].kind, settings_[group].choices[choice].value};
}

void ItemMenu::List::Select(int index) {
  // An empty list has no valid range: the clamp below would get -1 as its upper bound, which
  // std::clamp does not allow.
  if (size <= 0) return;
  selected = std::clamp(index, 0, size - 1);
  KeepSelectionVisible();
}

// Scrolls by the least that shows the selection. With 10 visible rows, firstShown 0 and selection
// 12, firstShown becomes 12 - 10 + 1 = 3, showing rows 3 to 12. The last clamp prevents blank rows
// after the end and also mends the negative start that centring in Place can produce.
void ItemMenu::List::KeepSelectionVisible() {
  if (selected < firstShown) firstShown = selected;
  if (selected >= firstShown + VisibleRows()) firstShown = selected - VisibleRows() + 1;
  firstShown = std::clamp(firstShown, 0, std::max(0, size - VisibleRows()));
}

// Moves stop at the ends without wrapping round. The result says whether the selection changed, so
// a key pressed at the end of the list asks for no redraw.
bool ItemMenu::List::Move(MenuKey key) {
  const int before = selected;
  switch (key) {
    case MenuKey::Up:
      Select(selected - 1);
      break;
    case MenuKey::Down:
      Select(selected + 1);
      break;
    case MenuKey::PageUp:
      // One row less than a full page, so a row of the old view stays as a landmark: with 10
      // visible rows the selection moves by 9.
      Select(selected - (VisibleRows() - 1));
      break;
    case MenuKey::PageDown:
      Select(selected + (VisibleRows() - 1));
      break;
    case MenuKey::Home:
      Select(0);
      break;
    case MenuKey::End:
      Select(size - 1);
      break;
    default:
      break;
  }
  return selected != before;
}

std::optional<int> ItemMenu::List::RowAt(int x, int y) const {
  // A y above the list must be turned away before the division, which rounds towards zero and
  // would make a small negative offset row 0.
  if (x < left || x >= right || y < top) return std::nullopt;
  // The height is at least 1 here so that a pointer event before the first Place cannot divide by
  // zero. With top 40 and height 16, y 75 gives 35 / 16 = 2, the third row shown.
  const int row = (y - top) / std::max(1, rowHeight);
  if (row >= VisibleRows() || firstShown + row >= size) return std::nullopt;
  return firstShown + row;
}

// Positive notches move towards the top, three rows each: from firstShown 6, one notch gives 3.
bool ItemMenu::List::Scroll(int notches) {
  const int before = firstShown;
  firstShown = std::clamp(firstShown - notches * 3, 0, std::max(0, size - VisibleRows()));
  // The selection stays among the rows shown, so a key after the wheel moves from what is seen.
  selected = std::clamp(selected, firstShown, firstShown + VisibleRows() - 1);
  return firstShown != before;
}

// Stores where the list is drawn, which RowAt later uses to turn a pointer position into a row. It
// runs at each drawing of the page, so a resized window gets a new row count and the selection is
// brought back into view.
void ItemMenu::List::Place(int panelLeft, int panelRight, int y, int bottom, int rowH) {
  left = panelLeft;
  right = panelRight;
  top = y;
  rowHeight = rowH;
  visibleRows = std::max(1, (bottom - y) / rowH);
  // Needs visibleRows from the line above. Selection 20 with 10 rows starts the view at 15. The
  // flag is cleared after one use, or each redraw would undo the wheel's scrolling.
  if (centre) firstShown = selected - VisibleRows() / 2;
  centre = false;
  KeepSelectionVisible();
}

// The key page has no list and gives null, which Pointer and Wheel check for.
ItemMenu::List* ItemMenu::PageList() {
  if (page_ == Page::Items) return &items_;
  if (page_ == Page::Settings) return &settingRows_;
  return nullptr;
}

// Escape and SwitchPage come first because they work on every page. The key page then returns by
// itself, so PageList is not null at the last line.
ItemMenu::Outcome ItemMenu::Key(MenuKey key) {
  if (!open_) return Outcome::Nothing;
  if (key == MenuKey::Escape) {
    open_ = false;
    return Outcome::Close;
  }
  if (key == MenuKey::SwitchPage) {
    // A window with nothing to set (the race's) has no settings page.
    const Page afterKeys = settings_.empty() ? Page::Items : Page::Settings;
    page_ = page_ == Page::Items ? Page::Keys : page_ == Page::Keys ? afterKeys : Page::Items;
    return Outcome::Redraw;
  }
  if (page_ == Page::Keys) {
    // The key page only informs; Enter goes back to the items.
    if (key == MenuKey::Enter) page_ = Page::Items;
    return key == MenuKey::Enter ? Outcome::Redraw : Outcome::Nothing;
  }
  if (key == MenuKey::Enter) {
    // With nothing to choose, Enter leaves the menu open.
    if (page_ == Page::Items ? SelectedStep() == 0 : !SelectedSetting()) return Outcome::Nothing;
    // Closing changes neither the page nor the selection, so SelectedStep and SelectedSetting
    // still answer for the choice afterwards.
    open_ = false;
    return page_ == Page::Items ? Outcome::Choose : Outcome::Set;
  }
  return PageList()->Move(key) ? Outcome::Redraw : Outcome::Nothing;
}

// Hovering selects the row under the pointer, and a click also closes the menu with a choice. Away
// from the rows even a click does nothing.
ItemMenu::Outcome ItemMenu::Pointer(int x, int y, bool click) {
  List* list = PageList();
  if (!open_ || list == nullptr) return Outcome::Nothing;
  const std::optional<int> row = list->RowAt(x, y);
  if (!row) return Outcome::Nothing;
  const int before = list->selected;
  // Set directly, without Select: RowAt returns only rows already in view, so no scrolling is
  // needed.
  list->selected = *row;
  if (click) {
    open_ = false;
    return page_ == Page::Items ? Outcome::Choose : Outcome::Set;
  }
  return list->selected != before ? Outcome::Redraw : Outcome::Nothing;
}

ItemMenu::Outcome ItemMenu::Wheel(int notches) {
  List* list = PageList();
  if (!open_ || list == nullptr || notches == 0) return Outcome::Nothing;
  return list->Scroll(notches) ? Outcome::Redraw : Outcome::Nothing;
}

// Render reserves height by the number of lines given here. The views point at string literals and
// stay valid after the return.
std::vector<std::string_view> ItemMenu::FooterLines(Page page) {
  if (page == Page::Items) {
    return {"Up/Down, PgUp/PgDn, Home/End or the wheel: move   Enter or a click: play from there",
            "Esc: back to the show   Tab or Ctrl+F6: the keys"};
  }
  if (page == Page::Settings) {
    return {"Up/Down, PgUp/PgDn, Home/End or the wheel: move   Enter or a click: choose it",
            "(a machine plays the item again on it)   Esc: back to the show   Tab: the items"};
  }
  return {"Esc: back to the show   Tab or Ctrl+F6: the settings   Enter: the items"};
}

std::span<const ItemMenu::ShowKey> ItemMenu::ShowKeys() {
  // Static, because the returned span refers to this array after the function ends.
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
void ItemMenu::RenderKeys(ArgbImage& image, const PageLayout& layout) {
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
  // The keys get their widest name plus a gap of two cells, but at most half the line, so the
  // actions keep room to wrap.
  keysWidth = std::min(keysWidth + 2, columns / 2);
  const auto row = [&](const char* keys, const char* action) {
    const std::vector<std::string> lines = Wrap(action, columns - keysWidth);
    // A row is drawn whole or not at all. One that does not fit leaves y where it is, so a shorter
    // row after it may still be drawn.
    if (y + rowH * static_cast<int>(lines.size()) > footerY) return;
    DrawText(image, textLeft, y, Fit(keys, keysWidth - 1), kCard, scale);
    for (const std::string& line : lines) {
      DrawText(image, textLeft + keysWidth * cellW, y, line, kText, scale);
      y += rowH;
    }
  };
  for (const WindowKey& key : WindowKeys()) {
    row(key.keys, WindowKeyAction(key, kPlayerWindow).c_str());
  }
  y += rowH / 2;
  if (y + rowH < footerY)
    DrawText(image, textLeft, y, Fit("The show's keys", columns), kTitle, scale);
  y += rowH * 3 / 2;
  for (const ShowKey& key : ShowKeys()) row(key.keys, key.action);
}

// The items, the one playing now marked with an arrow, each card's items indented under it.
void ItemMenu::RenderItems(ArgbImage& image, const PageLayout& layout) {
  const int cellW = layout.cellWidth;
  const int rowH = layout.rowHeight;
  const int scale = layout.scale;
  // Must come before firstShown and VisibleRows are read below, since it sets both for this image
  // size.
  items_.Place(layout.marginX, layout.marginX + layout.panelWidth, layout.top,
               layout.footerY - rowH / 2, rowH);
  int y = layout.top;
  const int last = std::min(items_.size, items_.firstShown + items_.VisibleRows());
  for (int index = items_.firstShown; index < last; ++index) {
    const MenuEntry& entry = entries_[static_cast<size_t>(index)];
    if (index == items_.selected)
      image.Fill(layout.marginX + cellW / 2, y - scale, layout.panelWidth - cellW, rowH,
                 kSelection);
    if (index == items_.marked) DrawText(image, layout.textLeft, y, ">", kMarker, scale);
    char number[8];
    std::snprintf(number, sizeof number, "%3d", entry.step);
    const int indent = grouped_[static_cast<size_t>(index)] ? 4 : 2;
    // The captions line up in one column whatever the indent.
    std::string name = entry.name;
    // Number (3 cells), indent and padded name add up to 3 + 34 = 37 cells for either indent,
    // where the caption begins. A name longer than 32 - indent keeps two spaces after it and
    // pushes its caption to the right.
    name.resize(std::max<size_t>(name.size() + 2, static_cast<size_t>(34 - indent)), ' ');
    const std::string line =
        std::string(number) + std::string(static_cast<size_t>(indent), ' ') + name + entry.caption;
    DrawText(image, layout.textLeft + 2 * cellW, y, Fit(line, layout.columns - 2),
             entry.card ? kCard : kText, scale);
    y += rowH;
  }
}

// Each setting's values, its name beside the first, the value in force marked with an arrow.
void ItemMenu::RenderSettings(ArgbImage& image, const PageLayout& layout) {
  const int cellW = layout.cellWidth;
  const int rowH = layout.rowHeight;
  const int scale = layout.scale;
  settingRows_.Place(layout.marginX, layout.marginX + layout.panelWidth, layout.top,
                     layout.footerY - rowH / 2, rowH);
  int titleWidth = 0;
  size_t valueWidth = 0;
  for (const SettingGroup& group : settings_) {
    titleWidth = std::max(titleWidth, static_cast<int>(group.title.size()) + 2);
    for (const SettingChoice& choice : group.choices) {
      // Measured over all groups, not just the visible rows, so the descriptions share one column
      // that does not shift while scrolling.
      valueWidth = std::max(valueWidth, choice.value.size() + 2);
    }
  }
  titleWidth = std::min(titleWidth, layout.columns / 3);
  int y = layout.top;
  const int last =
      std::min(settingRows_.size, settingRows_.firstShown + settingRows_.VisibleRows());
  for (int row = settingRows_.firstShown; row < last; ++row) {
    const auto [g, c] = SettingOfRow(row);
    const SettingGroup& group = settings_[g];
    if (row == settingRows_.selected)
      image.Fill(layout.marginX + cellW / 2, y - scale, layout.panelWidth - cellW, rowH,
                 kSelection);
    // The name belongs to the group's first choice; once that row is scrolled away, the remaining
    // choices show without it.
    if (c == 0) DrawText(image, layout.textLeft, y, Fit(group.title, titleWidth - 1), kCard, scale);
    const int markX = layout.textLeft + titleWidth * cellW;
    if (static_cast<int>(c) == settingMarks_[g]) DrawText(image, markX, y, ">", kMarker, scale);
    std::string line = group.choices[c].value;
    line.resize(valueWidth, ' ');
    line += group.choices[c].description;
    DrawText(image, markX + 2 * cellW, y, Fit(line, layout.columns - titleWidth - 2), kText, scale);
    y += rowH;
  }
}

void ItemMenu::Render(ArgbImage& image) {
  if (!open_) return;
  // A whole factor set by the tighter direction, at least 1: 1920x1080 gives min(3, 2) = 2.
  const int scale = std::max(1, std::min(image.width / 640, image.height / 420));
  const int cellW = kCellWidth * scale;
  const int rowH = kCellHeight * scale;
  const int marginX = std::max(8, image.width / 24);
  const int marginY = std::max(8, image.height / 24);
  const int panelW = image.width - 2 * marginX;
  const int panelH = image.height - 2 * marginY;
  // Too small a panel is not drawn, and the lists keep the places of their last drawing.
  if (panelW <= 4 * cellW || panelH <= 5 * rowH) return;
  image.Fill(marginX, marginY, panelW, panelH, kPanel);
  const int textLeft = marginX + cellW;
  const int columns = (panelW - 2 * cellW) / cellW;
  const int top = marginY + rowH / 2;
  const char* title = page_ == Page::Items  ? "The show's items"
                      : page_ == Page::Keys ? "Window keys"
                                            : "Settings (kept in the settings file)";
  DrawText(image, textLeft, top, Fit(title, columns), kTitle, scale);
  const std::vector<std::string_view> footer = FooterLines(page_);
  // Two footer lines start 3 rows less a half, 2.5 rows, above the panel's bottom, which leaves
  // half a row free beneath them.
  const int footerY = marginY + panelH - rowH * (static_cast<int>(footer.size()) + 1) + rowH / 2;
  for (size_t i = 0; i < footer.size(); ++i) {
    DrawText(image, textLeft, footerY + static_cast<int>(i) * rowH,
             Fit(std::string(footer[i]), columns), kDim, scale);
  }
  // Filled by position, so the order must follow the fields of PageLayout.
  const PageLayout layout{marginX, textLeft, top + rowH * 3 / 2, columns, footerY, panelW, cellW,
                          rowH,    scale};
  if (page_ == Page::Keys) {
    RenderKeys(image, layout);
    return;
  }
  List& list = page_ == Page::Items ? items_ : settingRows_;
  if (page_ == Page::Items) {
    RenderItems(image, layout);
  } else {
    RenderSettings(image, layout);
  }
  // Where the list stands when it does not all fit.
  if (list.size > list.VisibleRows()) {
    const int last = std::min(list.size, list.firstShown + list.VisibleRows());
    char where[40];
    std::snprintf(where, sizeof where, "%d-%d of %d", list.firstShown + 1, last, list.size);
    const std::string text(where);
    DrawText(image, marginX + panelW - cellW * (static_cast<int>(text.size()) + 1), top, text, kDim,
             scale);
  }
}

}  // namespace lumo
