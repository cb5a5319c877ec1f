// The rows of the player's window-key table. One row per key or key pair; the action is one line
// of plain text (no markup), since it is set as help text, as a man page paragraph and as a
// Markdown table cell alike.
#include "host/window_keys.h"

#include <array>

namespace lumo {

namespace {

constexpr std::array kWindowKeys = {
    WindowKey{"Alt+Enter", "full screen on and off"},
    WindowKey{"Ctrl+F5",
              "screenshot as lumoNNNN.png in the capture folder (the title names the file, or "
              "says why it could not be written)"},
    WindowKey{"Ctrl+F6",
              "the show's items over the picture, the show paused: arrows, Enter or a click play "
              "from the chosen one, Esc goes back; pressed again, this list of keys"},
    WindowKey{"Ctrl+F7",
              "start / stop recording a 1280x960 video as lumoNNNN.mp4 in the capture folder "
              "(the title says where it was saved, or why it failed)"},
    WindowKey{"Ctrl+F11 / Ctrl+F12", "slower / faster emulated PC (the title names the speed)"},
    WindowKey{"Alt+Pause", "pause (the title says \"Lumo — paused\")"},
    WindowKey{"closing the window", "leaves the show like Esc (so does Ctrl+C in the terminal)"},
};

}  // namespace

std::span<const WindowKey> WindowKeys() {
  return kWindowKeys;
}

}  // namespace lumo
