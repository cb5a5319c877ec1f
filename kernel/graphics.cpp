// The kernel's start and stop, its limits, pages, viewport, drawing settings and palette.
//
// All settings live in one KernelState value; InitGraph puts every one of them back to its
// default. Settings calls that get a value the kernel refuses leave the setting as it was and
// record the generic error for GraphResult, which returns the last error once and clears it.
#include <algorithm>
#include <cstring>
#include <vector>

#include "kernel/internal/fonts.h"
#include "kernel/internal/kernel_state.h"

namespace lumo {

namespace kernel {

namespace {

constexpr PaletteType kDefaultPalette{16,
                                      {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63}};

// The masks of the predefined line styles 0..3, high bit first.
constexpr uint16_t kLineMasks[4] = {0xFFFF, 0xCCCC, 0xFE38, 0xFFF0};

constexpr uint32_t kDriverSignature = 0x45474156u;  // "EGAV"
constexpr DriverImage kEgaVgaDriver{"EGAVGA", kScreenWidth, kTallestScreen, kDriverSignature};

// Each thread gets its own adapter, built on first use with the defaults of EmulatedAdapter, a VGA
// in its highest mode. A thread that needs another adapter must set it itself.
EmulatedAdapter& Adapter() {
  thread_local EmulatedAdapter adapter;
  return adapter;
}

// Corners are inclusive, so x2 may be at most width - 1, and a viewport of one pixel (x1 == x2, y1
// == y2) is accepted. ClearViewPort relies on the corner order: it converts x2 - x1 + 1 to an
// unsigned length.
bool ScreenHasRoomFor(const KernelState& s, int x1, int y1, int x2, int y2) {
  return x1 >= 0 && y1 >= 0 && x2 < s.width && y2 < s.height && x1 <= x2 && y1 <= y2;
}

// Puts every setting back to its default for the given mode and clears every page.
void ResetForMode(KernelState& s, int16_t mode) {
  s.mode = mode;
  s.width = kScreenWidth;
  s.height = mode == kEgaLowMode ? 200 : kTallestScreen;
  s.pageCount = mode == kEgaLowMode ? 4 : 2;
  // The memory must be bound before the fill below, which would otherwise clear nothing on a
  // thread's first start.
  BindPages(s);
  // All of the memory is cleared, not just the active page, because page boundaries move with the
  // mode: at 640 bytes a row, page 1 starts at byte 128000 in the 200-line mode and at 224000 in
  // the 350-line mode.
  std::fill(s.memory.begin(), s.memory.end(), uint8_t{0});
  s.activePage = 0;
  s.visualPage = 0;
  s.view = ViewPortType{0, 0, static_cast<int16_t>(s.width - 1), static_cast<int16_t>(s.height - 1),
                        true};
  s.colour = 15;
  s.background = 0;
  s.line = LineSettingsType{};
  s.lineMask = 0xFFFF;
  s.xorMode = false;
  s.fill = FillSettingsType{};
  s.userPattern.fill(0xFF);
  s.palette = kDefaultPalette;
  s.text = TextSettingsType{};
  s.cpX = 0;
  s.cpY = 0;
  s.arc = ArcCoordsType{};
  // This comes last because it reads the height, active page and viewport set above. The result
  // code, the active flag and the palette observer are not reset here; InitGraph sets the first
  // two and the observer survives a restart.
  RefreshDerived(s);
}

}  // namespace

constinit thread_local KernelState state;

// The storage behind the thread's pages, freed when the thread ends. Only BindPages reaches it,
// so the guard of its construction is never on a drawing path.
struct PageStore {
  // The parentheses matter: they ask for that many zero bytes, where braces would make a list of
  // one element.
  std::vector<uint8_t> pages = std::vector<uint8_t>(kPageMemoryBytes);
  std::vector<uint8_t> marks = std::vector<uint8_t>(kMarkMemoryBytes);
};

void BindPages(KernelState& s) {
  // Later calls on the same thread return here, so binding is cheap to repeat and never disturbs
  // pixels already drawn.
  if (!s.memory.empty()) return;
  thread_local PageStore store;
  s.memory = store.pages;
  s.marks = store.marks;
  RefreshDerived(s);
}

// Recomputes the values cached from the height, active page and viewport. Call it after changing
// any of these, or drawing goes on with the old page address and clip. The memory must already be
// bound.
void RefreshDerived(KernelState& s) {
  const size_t pageBytes = size_t{kScreenWidth} * static_cast<size_t>(s.height);
  s.page = s.memory.data() + pageBytes * s.activePage;
  if (s.view.clip) {
    s.clip = ClipRect{s.view.x1, s.view.y1, s.view.x2, s.view.y2};
  } else {
    s.clip = ClipRect{0, 0, s.width - 1, s.height - 1};
  }
  const int64_t viewX = s.view.x1, viewY = s.view.y1;
  // The origin is the address of viewport point (0, 0), and left and top are the clip's corner
  // relative to it. For a viewport (100, 50)-(199, 99) with clipping, left and top are 0 with 100
  // columns and 50 rows; without clipping on a 640x350 screen they are -100 and -50 with 640
  // columns and 350 rows.
  s.plot.origin = s.page + viewY * kScreenWidth + viewX;
  s.plot.left = s.clip.x1 - viewX;
  s.plot.top = s.clip.y1 - viewY;
  // An empty clip gets a zero count explicitly, since a negative width cast to unsigned would
  // become a huge one.
  s.plot.columns = s.clip.Empty() ? 0 : static_cast<uint64_t>(s.clip.x2 - s.clip.x1 + 1);
  s.plot.rows = s.clip.Empty() ? 0 : static_cast<uint64_t>(s.clip.y2 - s.clip.y1 + 1);
}

void FillPatternRun(uint8_t* out, size_t count, int64_t x1, uint8_t cells, uint8_t colour) {
  // One period of the row, rotated so that element 0 belongs to column x1.
  uint8_t period[8];
  for (unsigned k = 0; k < 8; ++k) {
    // Masking with 7 ties the pattern to the column number, not to the start of the run, so
    // neighbouring runs line up; it also wraps negative columns correctly (-1 becomes 7). With x1
    // = 3 and cells = 0x80, only k = 5 lands on column 0 and gets the colour. Clear bits write 0
    // rather than leaving the pixel alone.
    const unsigned column = static_cast<unsigned>(x1 + k) & 7u;
    period[k] = ((cells >> (7u - column)) & 1u) != 0 ? colour : 0;
  }
  FillPeriod(out, count, period);
}

}  // namespace kernel

using kernel::KernelState;
using kernel::State;

bool FontTableIsSound(const StrokeFont& font) {
  if (font.glyphs.size() != kGlyphCount || font.capHeight == 0) return false;
  for (const StrokeGlyph& glyph : font.glyphs) {
    // Widening to size_t keeps the sum from wrapping in a narrower type. With 100 points, a glyph
    // with first 98 and count 3 reaches 101 and is refused, while one ending exactly at 100
    // passes.
    if (size_t{glyph.first} + glyph.count > font.points.size()) return false;
  }
  return FontChecksum(font.fontNumber, font.capHeight, font.glyphs, font.points) == font.checksum;
}

// ---- Start and stop ----

const DriverImage& EgaVgaDriver() {
  return kernel::kEgaVgaDriver;
}

int16_t RegisterDriver(const DriverImage& driver) {
  // The null test must precede strcmp, which may not be given a null pointer.
  const bool sound = driver.name != nullptr && std::strcmp(driver.name, "EGAVGA") == 0 &&
                     driver.width == kernel::kScreenWidth &&
                     driver.height == kernel::kTallestScreen &&
                     driver.signature == kernel::kDriverSignature;
  if (!sound) {
    State().result = kGraphInvalidDriver;
    return kGraphInvalidDriver;
  }
  // Success leaves the stored result alone, so an earlier error still waits for GraphResult;
  // RegisterFont does the same.
  return kDriverEga;
}

int16_t RegisterFont(const StrokeFont& font) {
  if (!FontTableIsSound(font)) {
    State().result = kGraphInvalidFont;
    return kGraphInvalidFont;
  }
  return static_cast<int16_t>(font.fontNumber);
}

void SetEmulatedAdapter(const EmulatedAdapter& adapter) {
  kernel::Adapter() = adapter;
}

void DetectGraph(int16_t& driver, int16_t& mode) {
  driver = kernel::Adapter().driver;
  // Any negative driver means no adapter: the mode is then 0 and the error is recorded, while the
  // caller receives the negative number itself.
  mode = driver < 0 ? int16_t{0} : kernel::Adapter().mode;
  if (driver < 0) State().result = kGraphNotDetected;
}

// Checks the request against the adapter and touches the settings only once everything is
// accepted, so a failed call leaves a running session active with its pages intact. Most failures
// also put the error code into driver; a refused mode reports through GraphResult only.
void InitGraph(int16_t& driver, int16_t& mode, const std::string& /*driverPath*/) {
  KernelState& s = State();
  int16_t hardware = 0;
  int16_t hardwareMode = 0;
  DetectGraph(hardware, hardwareMode);
  auto fail = [&](int16_t code) {
    s.result = code;
    driver = code;
  };
  if (hardware < 0) return fail(kGraphNotDetected);
  const bool egaClass = hardware == kDriverEga || hardware == kDriverVga;
  if (driver == kDriverDetect) {
    // Only the EGA/VGA driver is linked in; on anything else there is no driver to load.
    if (!egaClass) return fail(kGraphDriverNotFound);
    driver = kDriverEga;
    // Detection overwrites the caller's mode. On a VGA adapter it yields driver 3 and mode 1, not
    // the adapter's own mode 2.
    mode = kEgaHighMode;
  }
  if (driver != kDriverEga && driver != kDriverVga) return fail(kGraphDriverNotFound);
  // An EGA request runs on EGA or VGA hardware, but a VGA request needs VGA hardware.
  if (!egaClass || (driver == kDriverVga && hardware != kDriverVga)) {
    return fail(kGraphNotDetected);
  }
  if (mode != kEgaLowMode && mode != kEgaHighMode) {
    s.result = kGraphInvalidMode;
    return;
  }
  kernel::ResetForMode(s, mode);
  s.active = true;
  s.result = kGraphOk;
}

void CloseGraph() {
  // Binding first gives the state valid page addresses even if InitGraph never ran on this thread.
  // Pixels and settings stay as they were.
  kernel::BindPages(State());
  State().active = false;
}

void RestoreCrtMode() {
  State().active = false;
}

bool GraphicsActive() {
  return State().active;
}

int16_t GraphResult() {
  const int16_t result = State().result;
  State().result = kGraphOk;
  return result;
}

std::string GraphErrorMsg(int16_t code) {
  switch (code) {
    case kGraphOk:
      return "no error";
    case kGraphNotInitialised:
      return "graphics not started";
    case kGraphNotDetected:
      return "no graphics adapter found";
    case kGraphDriverNotFound:
      return "graphics driver missing";
    case kGraphInvalidDriver:
      return "graphics driver damaged";
    case kGraphNoLoadMemory:
      return "no memory to load the driver";
    case kGraphNoScanMemory:
      return "no memory for a scan fill";
    case kGraphNoFloodMemory:
      return "no memory for a flood fill";
    case kGraphFontNotFound:
      return "font missing";
    case kGraphNoFontMemory:
      return "no memory to load the font";
    case kGraphInvalidMode:
      return "mode not offered by the driver";
    case kGraphError:
      return "graphics error";
    case kGraphIoError:
      return "graphics input/output error";
    case kGraphInvalidFont:
      return "font damaged";
    case kGraphInvalidFontNumber:
      return "no such font";
    default:
      return "unknown graphics error " + std::to_string(code);
  }
}

// ---- Limits ----

int16_t GetMaxX() {
  return static_cast<int16_t>(State().width - 1);
}
int16_t GetMaxY() {
  return static_cast<int16_t>(State().height - 1);
}
uint16_t GetMaxColor() {
  return 15;
}

void GetAspectRatio(uint16_t& xAsp, uint16_t& yAsp) {
  xAsp = 7750;
  yAsp = 10000;
}

int16_t GetGraphMode() {
  return State().mode;
}

// ---- Pages ----

void SetActivePage(uint16_t page) {
  KernelState& s = State();
  if (page >= s.pageCount) {
    s.result = kGraphError;
    return;
  }
  s.activePage = page;
  // The cached page address and plot origin still point into the old page until this runs.
  // SetVisualPage needs no such step, because VisibleFrame works out its address on each call.
  kernel::RefreshDerived(s);
  kernel::Report(Work::KernelCall);
}

void SetVisualPage(uint16_t page) {
  KernelState& s = State();
  if (page >= s.pageCount) {
    s.result = kGraphError;
    return;
  }
  s.visualPage = page;
  kernel::Report(Work::KernelCall);
}

// ---- Viewport ----

void SetViewPort(int16_t x1, int16_t y1, int16_t x2, int16_t y2, bool clip) {
  KernelState& s = State();
  // The work is reported before the check, so a refused viewport is charged too, unlike a refused
  // page number.
  kernel::Report(Work::KernelCall);
  if (!kernel::ScreenHasRoomFor(s, x1, y1, x2, y2)) {
    s.result = kGraphError;
    return;
  }
  s.view = ViewPortType{x1, y1, x2, y2, clip};
  s.cpX = 0;
  s.cpY = 0;
  kernel::RefreshDerived(s);
}

void GetViewSettings(ViewPortType& viewport) {
  viewport = State().view;
}

// Clears the whole viewport on the active page to index 0, whatever the clip flag, fill style or
// write mode, and moves the current position to the viewport's origin.
void ClearViewPort() {
  KernelState& s = State();
  kernel::Report(Work::KernelCall);
  for (int y = s.view.y1; y <= s.view.y2; ++y) {
    uint8_t* row = s.page + static_cast<size_t>(y) * kernel::kScreenWidth;
    std::memset(row + s.view.x1, 0, static_cast<size_t>(s.view.x2 - s.view.x1 + 1));
    kernel::Report(Work::ClearPixel, static_cast<uint32_t>(s.view.x2 - s.view.x1 + 1));
  }
  s.cpX = 0;
  s.cpY = 0;
}

void ClearDevice() {
  KernelState& s = State();
  kernel::Report(Work::KernelCall);
  for (int y = 0; y < s.height; ++y) {
    std::memset(s.page + static_cast<size_t>(y) * kernel::kScreenWidth, 0,
                size_t{kernel::kScreenWidth});
    kernel::Report(Work::ClearPixel, kernel::kScreenWidth);
  }
  s.cpX = 0;
  s.cpY = 0;
}

// ---- Drawing state ----

void SetColor(uint16_t color) {
  // Only the low four bits count, so 17 selects colour 1.
  State().colour = static_cast<uint8_t>(color & 15u);
}
uint16_t GetColor() {
  return State().colour;
}

void SetBkColor(uint16_t color) {
  KernelState& s = State();
  s.background = static_cast<uint8_t>(color & 15u);
  // The background is palette register 0, so pixels already holding 0 change colour without being
  // redrawn. With the default palette, SetBkColor(6) loads 20 into register 0.
  s.palette.colors[0] = s.palette.colors[s.background];
  kernel::Report(Work::PaletteLoad);
}

void SetLineStyle(uint16_t style, uint16_t pattern, uint16_t thickness) {
  KernelState& s = State();
  kernel::Report(Work::KernelCall);
  if (style > kUserLine || (thickness != kNormalWidth && thickness != kThickWidth)) {
    s.result = kGraphError;
    return;
  }
  s.line = LineSettingsType{style, pattern, thickness};
  // The user style has to be tested first, as its number 4 lies past the end of the four-entry
  // table. For a predefined style the pattern is kept for GetLineSettings but does not affect the
  // mask.
  s.lineMask = style == kUserLine ? pattern : kernel::kLineMasks[style];
}

void GetLineSettings(LineSettingsType& settings) {
  settings = State().line;
}

void SetWriteMode(int16_t mode) {
  // Other modes are ignored without recording an error.
  if (mode == kCopyMode || mode == kXorMode) State().xorMode = mode == kXorMode;
}

void SetFillStyle(uint16_t pattern, uint16_t color) {
  KernelState& s = State();
  kernel::Report(Work::KernelCall);
  // The user pattern, 12, is refused here as well; it is selected through SetFillPattern, which
  // supplies its rows.
  if (pattern > kCloseDotFill) {
    s.result = kGraphError;
    return;
  }
  s.fill = FillSettingsType{pattern, static_cast<uint16_t>(color & 15u)};
}

void SetFillPattern(const FillPatternType& pattern, uint16_t color) {
  KernelState& s = State();
  kernel::Report(Work::KernelCall);
  s.userPattern = pattern;
  s.fill = FillSettingsType{kUserFill, static_cast<uint16_t>(color & 15u)};
}

void GetFillSettings(FillSettingsType& settings) {
  settings = State().fill;
}

// ---- Palette ----

void SetPalette(int index, int color) {
  kernel::Report(Work::KernelCall);
  if (index < 0 || index > 15 || color < 0 || color > 127) return;
  // Values 64..127 lose their top bit: 84 is stored as 20.
  State().palette.colors[static_cast<size_t>(index)] = static_cast<uint8_t>(color & 63);
  kernel::Report(Work::PaletteLoad);
}

void SetAllPalette(const PaletteType& palette) {
  KernelState& s = State();
  kernel::Report(Work::KernelCall);
  // The size byte comes from the caller, so it is capped at the sixteen entries of the array. A
  // smaller size leaves the remaining registers unchanged.
  const size_t entries = std::min<size_t>(palette.size, s.palette.colors.size());
  for (size_t i = 0; i < entries; ++i) {
    // An entry of 128 or more (-1 as a signed byte) leaves that register as it is.
    if (palette.colors[i] > 127) continue;
    s.palette.colors[i] = static_cast<uint8_t>(palette.colors[i] & 63u);
    kernel::Report(Work::PaletteLoad);
  }
  // The observer is called once per call, after all entries are in place, even when every entry
  // was skipped.
  if (s.paletteObserver != nullptr) s.paletteObserver(s.palette);
}

void GetPalette(PaletteType& palette) {
  palette = State().palette;
}

void GetDefaultPalette(PaletteType& palette) {
  palette = kernel::kDefaultPalette;
}

// ---- What the display back ends read ----

FrameView VisibleFrame() {
  KernelState& s = State();
  // Binding lets a display read a frame before InitGraph has run on this thread.
  kernel::BindPages(s);
  FrameView frame;
  const size_t pageBytes = size_t{kernel::kScreenWidth} * static_cast<size_t>(s.height);
  // The frame points into the live page, so later drawing there shows through it, whereas the
  // palette is a copy. The pointer must not outlive the thread that owns the pages.
  frame.pixels = s.memory.data() + pageBytes * s.visualPage;
  frame.width = s.width;
  frame.height = s.height;
  frame.palette = s.palette;
  return frame;
}

void SetPaletteObserver(PaletteObserver observer) {
  // One observer is held per thread; a new one replaces the last, and null turns observing off.
  State().paletteObserver = observer;
}

}  // namespace lumo
