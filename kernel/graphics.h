// The graphics kernel: a software rasteriser for a 16-colour EGA screen.
//
// Every drawing operation of the show goes through these calls. Pages are plain arrays of palette
// indices; the kernel keeps all of its settings (viewport, colours, styles, current position,
// palette) in one state value and applies clipping and the write mode in one write path
// (internal/kernel_state.h). Coordinates are 16-bit signed and relative to the viewport origin.
// Every call reports the work it does through the work hook (cost.h) so the emulated clock can
// charge it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace lumo {

// ---- Numbers the show passes to the kernel ----

// Driver numbers that DetectGraph answers.
inline constexpr int16_t kDriverDetect = 0;
inline constexpr int16_t kDriverCga = 1;
inline constexpr int16_t kDriverEga = 3;
inline constexpr int16_t kDriverEga64 = 4;
inline constexpr int16_t kDriverEgaMono = 5;
inline constexpr int16_t kDriverVga = 9;
inline constexpr int16_t kNoGraphicsHardware = -2;

// Modes of the EGA driver.
inline constexpr int16_t kEgaLowMode = 0;   // 640x200, four pages
inline constexpr int16_t kEgaHighMode = 1;  // 640x350, two pages

// The highest mode of each other adapter, as DetectGraph answers it beside the driver.
inline constexpr int16_t kVgaHighMode = 2;      // 640x480
inline constexpr int16_t kEgaMonoHighMode = 3;  // 640x350 monochrome
inline constexpr int16_t kCgaHighMode = 4;      // 640x200 monochrome

// GraphResult codes.
inline constexpr int16_t kGraphOk = 0;
inline constexpr int16_t kGraphNotInitialised = -1;
inline constexpr int16_t kGraphNotDetected = -2;
inline constexpr int16_t kGraphDriverNotFound = -3;
inline constexpr int16_t kGraphInvalidDriver = -4;
inline constexpr int16_t kGraphNoLoadMemory = -5;
inline constexpr int16_t kGraphNoScanMemory = -6;
inline constexpr int16_t kGraphNoFloodMemory = -7;
inline constexpr int16_t kGraphFontNotFound = -8;
inline constexpr int16_t kGraphNoFontMemory = -9;
inline constexpr int16_t kGraphInvalidMode = -10;
inline constexpr int16_t kGraphError = -11;  // the generic error
inline constexpr int16_t kGraphIoError = -12;
inline constexpr int16_t kGraphInvalidFont = -13;
inline constexpr int16_t kGraphInvalidFontNumber = -14;

// Fonts for SetTextStyle. Font 0 and 3 draw with the Small strokes.
inline constexpr uint16_t kDefaultFont = 0;
inline constexpr uint16_t kTriplexFont = 1;
inline constexpr uint16_t kSmallFont = 2;
inline constexpr uint16_t kSansSerifFont = 3;
inline constexpr uint16_t kGothicFont = 4;
inline constexpr uint16_t kHorizontalText = 0;

// Text justification.
inline constexpr uint16_t kLeftText = 0;
inline constexpr uint16_t kCentreText = 1;
inline constexpr uint16_t kRightText = 2;
inline constexpr uint16_t kBottomText = 0;
inline constexpr uint16_t kTopText = 2;

// Line styles and widths.
inline constexpr uint16_t kSolidLine = 0;
inline constexpr uint16_t kDottedLine = 1;
inline constexpr uint16_t kCentreLine = 2;
inline constexpr uint16_t kDashedLine = 3;
inline constexpr uint16_t kUserLine = 4;
inline constexpr uint16_t kNormalWidth = 1;
inline constexpr uint16_t kThickWidth = 3;

// Write modes (SetWriteMode) and image operations (PutImage).
inline constexpr int16_t kCopyMode = 0;
inline constexpr int16_t kXorMode = 1;
inline constexpr uint16_t kCopyPut = 0;
inline constexpr uint16_t kXorPut = 1;
inline constexpr uint16_t kOrPut = 2;
inline constexpr uint16_t kAndPut = 3;
inline constexpr uint16_t kNotPut = 4;

// Fill styles 0..11 and the user pattern 12.
inline constexpr uint16_t kEmptyFill = 0;
inline constexpr uint16_t kSolidFill = 1;
inline constexpr uint16_t kLineFill = 2;
inline constexpr uint16_t kLightSlashFill = 3;
inline constexpr uint16_t kSlashFill = 4;
inline constexpr uint16_t kBackSlashFill = 5;
inline constexpr uint16_t kLightBackSlashFill = 6;
inline constexpr uint16_t kHatchFill = 7;
inline constexpr uint16_t kCrossHatchFill = 8;
inline constexpr uint16_t kInterleaveFill = 9;
inline constexpr uint16_t kWideDotFill = 10;
inline constexpr uint16_t kCloseDotFill = 11;
inline constexpr uint16_t kUserFill = 12;

// ---- Value types ----

struct PointType {
  int16_t x = 0;
  int16_t y = 0;
};

// A viewport in absolute screen coordinates; both corners are inside it (inclusive).
struct ViewPortType {
  int16_t x1 = 0;
  int16_t y1 = 0;
  int16_t x2 = 0;
  int16_t y2 = 0;
  bool clip = true;
};

// Centre and the exact first and last pixels of the last circle, arc or ellipse, in viewport
// coordinates.
struct ArcCoordsType {
  int16_t x = 0;
  int16_t y = 0;
  int16_t xStart = 0;
  int16_t yStart = 0;
  int16_t xEnd = 0;
  int16_t yEnd = 0;
};

// A palette record: the size byte (16) and sixteen 6-bit EGA colour numbers (rgbRGB).
struct PaletteType {
  uint8_t size = 16;
  std::array<uint8_t, 16> colors{};
  bool operator==(const PaletteType&) const = default;
};

// An 8x8 fill pattern: byte k is row k, the high bit the leftmost pixel.
using FillPatternType = std::array<uint8_t, 8>;

struct FillSettingsType {
  uint16_t pattern = kSolidFill;
  uint16_t color = 15;
};

struct LineSettingsType {
  uint16_t lineStyle = kSolidLine;
  uint16_t pattern = 0;
  uint16_t thickness = kNormalWidth;
};

struct TextSettingsType {
  uint16_t font = kDefaultFont;
  uint16_t direction = kHorizontalText;
  uint16_t charSize = 1;
  uint16_t horiz = kLeftText;
  uint16_t vert = kTopText;
};

// ---- Start and stop ----

// The linked-in driver and fonts, in the form RegisterDriver and RegisterFont take.
struct DriverImage;
struct StrokeFont;
const DriverImage& EgaVgaDriver();
const StrokeFont& SmallStrokes();
const StrokeFont& TriplexStrokes();
const StrokeFont& GothicStrokes();

// The adapter the kernel emulates: what DetectGraph answers. The emulated PC sets it from its
// machine profile when a run starts, and to kNoGraphicsHardware when no display can be opened.
struct EmulatedAdapter {
  int16_t driver = kDriverVga;
  int16_t mode = kVgaHighMode;
};
void SetEmulatedAdapter(const EmulatedAdapter& adapter);

int16_t RegisterDriver(const DriverImage& driver);  // negative on failure
int16_t RegisterFont(const StrokeFont& font);       // the font number, or negative on failure
void DetectGraph(int16_t& driver, int16_t& mode);
void InitGraph(int16_t& driver, int16_t& mode, const std::string& driverPath);
void CloseGraph();  // harmless when graphics is off
void RestoreCrtMode();
bool GraphicsActive();
int16_t GraphResult();  // returns the last error code and clears it
std::string GraphErrorMsg(int16_t code);

// ---- Limits ----

int16_t GetMaxX();
int16_t GetMaxY();
uint16_t GetMaxColor();
void GetAspectRatio(uint16_t& xAsp, uint16_t& yAsp);
int16_t GetGraphMode();

// ---- Pages ----

void SetActivePage(uint16_t page);
void SetVisualPage(uint16_t page);

// ---- Viewport ----

void SetViewPort(int16_t x1, int16_t y1, int16_t x2, int16_t y2, bool clip);
void GetViewSettings(ViewPortType& viewport);
void ClearViewPort();
void ClearDevice();

// ---- Drawing state ----

void SetColor(uint16_t color);
uint16_t GetColor();
void SetBkColor(uint16_t color);
void SetLineStyle(uint16_t style, uint16_t pattern, uint16_t thickness);
void GetLineSettings(LineSettingsType& settings);
void SetWriteMode(int16_t mode);
void SetFillStyle(uint16_t pattern, uint16_t color);
void SetFillPattern(const FillPatternType& pattern, uint16_t color);
void GetFillSettings(FillSettingsType& settings);

// ---- Outlines ----

void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void MoveTo(int16_t x, int16_t y);
void MoveRel(int16_t dx, int16_t dy);
void LineTo(int16_t x, int16_t y);
void LineRel(int16_t dx, int16_t dy);
int16_t GetX();
int16_t GetY();
void Rectangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void DrawPoly(std::span<const PointType> points);
void Circle(int16_t x, int16_t y, uint16_t radius);
void Arc(int16_t x, int16_t y, int16_t startAngle, int16_t endAngle, uint16_t radius);
void Ellipse(int16_t x, int16_t y, int16_t startAngle, int16_t endAngle, uint16_t xRadius,
             uint16_t yRadius);
void GetArcCoords(ArcCoordsType& coords);

// ---- Filled shapes ----

void Bar(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void Bar3D(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t depth, bool top);
void FillPoly(std::span<const PointType> points);
void FillEllipse(int16_t x, int16_t y, uint16_t xRadius, uint16_t yRadius);
void Sector(int16_t x, int16_t y, int16_t startAngle, int16_t endAngle, uint16_t xRadius,
            uint16_t yRadius);
void PieSlice(int16_t x, int16_t y, int16_t startAngle, int16_t endAngle, uint16_t radius);
void FloodFill(int16_t x, int16_t y, uint16_t border);

// ---- Pixels and images ----

void PutPixel(int16_t x, int16_t y, uint16_t color);
uint16_t GetPixel(int16_t x, int16_t y);
// Bytes for an image of the inclusive rectangle: a 4-byte header (width, height) and a byte a
// pixel.
uint32_t ImageSize(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void GetImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* image);
void PutImage(int16_t x, int16_t y, const uint8_t* image, uint16_t op);

// ---- Palette ----

// Ignored when index is outside 0..15 or color outside 0..127; 64..127 keep their low six bits.
void SetPalette(int index, int color);
void SetAllPalette(const PaletteType& palette);
void GetPalette(PaletteType& palette);
void GetDefaultPalette(PaletteType& palette);

// ---- Text ----

void SetTextStyle(uint16_t font, uint16_t direction, uint16_t charSize);
void SetTextJustify(uint16_t horiz, uint16_t vert);
void GetTextSettings(TextSettingsType& settings);
void OutTextXY(int16_t x, int16_t y, const std::string& text);
void OutText(const std::string& text);
uint16_t TextHeight(const std::string& text);
uint16_t TextWidth(const std::string& text);

// ---- What the display back ends and the capture tool read ----

// What a frame's pixel values are. The screen's are palette indices below 16, coloured by the
// frame's palette; a picture put together from several screens, each coloured by a palette of its
// own (a race's), holds EGA colour numbers below 64 instead, and its palette is not read.
enum class PixelKind : uint8_t { PaletteIndex, ColourNumber };

// The page on screen and the palette that colours it: width * height pixel values, row major.
struct FrameView {
  const uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  PaletteType palette;
  PixelKind kind = PixelKind::PaletteIndex;
};
FrameView VisibleFrame();

// Observers of palette loads, so the capture log can tell when the saved palette is put back.
using PaletteObserver = void (*)(const PaletteType& palette);
void SetPaletteObserver(PaletteObserver observer);

}  // namespace lumo
