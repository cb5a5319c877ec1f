// The rows of the player's window-key table. One row per key or key pair; the action is one line
// of plain text (no markup), since it is set as help text, as a man page paragraph and as a
// Markdown table cell alike.
#include "host/window_keys.h"

#include <string>
#include <vector>

#include "host/player_video_size.h"

namespace lumo {

namespace {

// Builds one constant table of key rows and answers two questions from it: how a row reads for a
// given back end, and which action a key press triggers. The table is built on the first call to
// WindowKeys and never changes afterwards, so the text and the key lookup draw on the same rows.
// Rows hold bare char pointers, so the text behind them has to live as long as the table.
constexpr uint8_t kBoth = kPlayerWindow | kWebPage;

// The bindings are copied into a fixed array of two slots without a bounds check, so a row can
// take two at most.
WindowKey Row(const char* keys, const char* action, uint8_t backEnds,
              std::initializer_list<WindowBinding> bindings, const char* playerDetail = nullptr) {
  WindowKey row{keys, action, backEnds};
  row.playerDetail = playerDetail;
  for (const WindowBinding& binding : bindings) row.bindings[row.bindingCount++] = binding;
  return row;
}

// The recorder's size, as the Ctrl+F7 row tells it.
const std::string& RecordWords() {
  // Static because the Ctrl+F7 row keeps only this string's c_str(); a local string would leave
  // that pointer dangling.
  static const std::string words =
      "start / stop recording a " + std::to_string(kPlayerVideoWidth) + "x" +
      std::to_string(kPlayerVideoHeight) +
      " video as lumoNNNN.mp4 in the capture folder (the title says where it was saved, or why it "
      "failed)";
  return words;
}

std::vector<WindowKey> BuildTable() {
  using enum WindowAction;
  return {
      Row("Alt+Enter", "full screen on and off", kBoth, {{HostKey::Enter, kAltHeld, FullScreen}}),
      Row("Ctrl+F5",
          "screenshot as lumoNNNN.png in the capture folder (the title names the file, or says "
          "why it could not be written)",
          kBoth, {{HostKey::F5, kCtrlHeld, Screenshot}},
          "it saves the picture as the window shows it (4:3, on the window's monitor, near the "
          "window's size), or with screenshot = exact in the settings file the 640x350 screen"),
      Row("Ctrl+F6",
          "the show's items over the picture, the show paused: arrows, Enter or a click play "
          "from the chosen one (a recording going stops there and is saved), Esc goes back; "
          "pressed again, this list of keys, and again the settings: the machine (which plays "
          "the item again on it), the speed and the monitor, kept in the settings file",
          kBoth, {{HostKey::F6, kCtrlHeld, Menu}}),
      Row("Ctrl+F7", RecordWords().c_str(), kBoth, {{HostKey::F7, kCtrlHeld, Record}}),
      Row("Ctrl+F11 / Ctrl+F12", "slower / faster emulated PC (the title names the speed)", kBoth,
          {{HostKey::F11, kCtrlHeld, Slower}, {HostKey::F12, kCtrlHeld, Faster}}),
      Row("Alt+Pause", "pause (the title says \"Lumo — paused\")", kBoth,
          {{HostKey::Pause, kAltHeld, Pause}}),
      Row("closing the window", "leaves the show like Esc (so does Ctrl+C in the terminal)",
          kPlayerWindow, {}),
  };
}

}  // namespace

std::span<const WindowKey> WindowKeys() {
  static const std::vector<WindowKey> table = BuildTable();
  return table;
}

std::string WindowKeyAction(const WindowKey& key, WindowBackEnd backEnd) {
  std::string action = key.action;
  // Compares for equality rather than testing a bit, so a combined mask such as kBoth (1 | 2 = 3)
  // would not add the detail.
  if (backEnd == kPlayerWindow && key.playerDetail != nullptr) {
    action += std::string("; ") + key.playerDetail;
  }
  return action;
}

WindowAction WindowActionOf(HostKey key, uint8_t modifiers, WindowBackEnd backEnd) {
  for (const WindowKey& row : WindowKeys()) {
    // A row bound only to kPlayerWindow gives 1 & 2 = 0 for kWebPage and is skipped.
    if ((row.backEnds & backEnd) == 0) continue;
    for (const WindowBinding& binding : row.Bindings()) {
      // Extra modifiers don't prevent a match: Ctrl+Alt+F5 still gives Screenshot, while F5 alone
      // gives None. The first matching row wins.
      if (binding.key == key && (modifiers & binding.modifiers) == binding.modifiers) {
        return binding.action;
      }
    }
  }
  return WindowAction::None;
}

}  // namespace lumo
