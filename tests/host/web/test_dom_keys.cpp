// The page's key mapping, as a table of browser presses and the BIOS codes the show must receive,
// written out as numbers so a wrong scan code anywhere between the browser's key name and the show
// is caught; and the page's window keys, which give the show nothing.
#include <gtest/gtest.h>

#include <optional>

#include "host/web/dom_keys.h"

namespace lumo {
namespace {

struct Press {
  const char* key;
  bool ctrl;
  bool alt;
  bool meta;
  std::optional<PcKey> pc;  // what the show receives; none for presses that give it nothing
};

constexpr PcKey Code(uint8_t ascii, uint8_t scan) {
  return PcKey{ascii, scan};
}

const Press kPresses[] = {
    {"ArrowUp", false, false, false, Code(0, 0x48)},
    {"ArrowDown", false, false, false, Code(0, 0x50)},
    {"ArrowLeft", false, false, false, Code(0, 0x4B)},
    {"ArrowRight", true, false, false, Code(0, 0x4D)},
    {"Home", false, false, false, Code(0, 0x47)},
    {"End", false, false, false, Code(0, 0x4F)},
    {"PageUp", false, false, false, Code(0, 0x49)},
    {"PageDown", false, false, false, Code(0, 0x51)},
    {"Insert", false, false, false, Code(0, 0x52)},
    {"Delete", false, false, false, Code(0, 0x53)},
    {"F1", false, false, false, Code(0, 0x3B)},
    {"F5", false, false, false, Code(0, 0x3F)},
    {"F6", false, true, false, Code(0, 0x40)},
    {"F10", false, false, false, Code(0, 0x44)},
    {"F11", false, false, false, std::nullopt},
    {"Pause", false, false, false, std::nullopt},
    {"Enter", false, false, false, Code(13, 0x1C)},
    {"Escape", false, false, false, Code(27, 0x01)},
    {"Backspace", false, false, false, Code(8, 0x0E)},
    {"Tab", false, false, false, Code(9, 0x0F)},
    {"Escape", false, true, false, std::nullopt},
    {"a", false, false, false, Code('a', 0)},
    {"Z", false, false, false, Code('Z', 0)},
    {"a", true, false, false, Code(1, 0)},
    {"Z", true, false, false, Code(26, 0)},
    {"1", true, false, false, std::nullopt},
    {"a", false, false, true, std::nullopt},
    {"ArrowUp", false, false, true, std::nullopt},
    {"Shift", false, false, false, std::nullopt},
    {"é", false, false, false, std::nullopt},
};

TEST(DomKeyMapping, EachBrowserPressGivesTheShowItsBiosCode) {
  for (const Press& press : kPresses) {
    SCOPED_TRACE(std::string(press.key) + (press.ctrl ? " ctrl" : "") + (press.alt ? " alt" : "") +
                 (press.meta ? " meta" : ""));
    const DomKeyPress dom{press.key, press.ctrl, press.alt, press.meta};
    PcKey got;
    ASSERT_EQ(DomKeyToPcKey(dom, got), press.pc.has_value());
    if (!press.pc) continue;
    EXPECT_EQ(got.ascii, press.pc->ascii);
    EXPECT_EQ(got.scan, press.pc->scan);
  }
}

struct WindowPress {
  const char* key;
  bool ctrl;
  bool alt;
  WindowAction action;
};

// The page keeps the window's keys, the item menu's Ctrl+F6 among them.
const WindowPress kWindowPresses[] = {
    {"Enter", false, true, WindowAction::FullScreen}, {"F5", true, false, WindowAction::Screenshot},
    {"F6", true, false, WindowAction::Menu},          {"F7", true, true, WindowAction::Record},
    {"F11", true, false, WindowAction::Slower},       {"F12", true, false, WindowAction::Faster},
    {"Pause", false, true, WindowAction::Pause},      {"Enter", true, false, WindowAction::None},
    {"F5", false, false, WindowAction::None},         {"F5", false, true, WindowAction::None},
    {"Pause", false, false, WindowAction::None},      {"a", true, true, WindowAction::None},
};

TEST(DomKeyMapping, ThePagesWindowKeys) {
  for (const WindowPress& press : kWindowPresses) {
    SCOPED_TRACE(std::string(press.key) + (press.ctrl ? " ctrl" : "") + (press.alt ? " alt" : ""));
    EXPECT_EQ(DomWindowAction(DomKeyPress{press.key, press.ctrl, press.alt, false}), press.action);
  }
}

}  // namespace
}  // namespace lumo
