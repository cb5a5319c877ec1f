// The kernel against other software rasterisers on the same seeded work: SDL2_gfx drawing through
// SDL's software renderer into a 32-bit memory surface (and SDL's own blitter for image copies
// between 8-bit surfaces), cairo into an RGB24 image surface with antialiasing off, pixman's
// 8-bit composite and blit for image copies, and for stroked text a textbook loop of Bresenham
// lines between the Hershey stroke points (peer_strokes.h), which SDL2_gfx and cairo stroke too.
//
// Each workload (lines, circle outlines, filled ellipses, filled 9-point polygons, pies, bars,
// 71x72 image copies, lines of stroked text) is one list of shapes from a fixed seed, drawn whole
// by every rasteriser that can in turn, in alternating slices of one run so that a busy machine
// slows them all alike. The table gives each one's median time a pass, Lumo's time divided by the
// peer's (below 1, Lumo is faster) and how many pixels of the peer's picture of one pass differ
// from Lumo's, out of those either lights: a peer is a fair target only where that is near 0.
// Lumo runs without a work hook, as the peers know no clock; its filled shapes also draw their
// outline, which the peers' do not.
#include <SDL.h>
#include <SDL2_gfxPrimitives.h>
#include <cairo.h>
#include <pixman.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/peer_strokes.h"
#include "kernel/cost.h"
#include "kernel/graphics.h"
#include "pc/machine.h"

namespace lumo {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 350;
constexpr int kSlices = 15;
constexpr int kImageWidth = 71;
constexpr int kImageHeight = 72;
constexpr uint32_t kSeed = 21;
constexpr uint16_t kTextSize = 5;
constexpr std::array<uint16_t, 3> kTextFonts = {kSmallFont, kTriplexFont, kGothicFont};

// One shape of a workload; each kind reads the fields it needs.
struct Shape {
  int x = 0, y = 0;                   // a line's start, or the centre, or a corner
  int x2 = 0, y2 = 0;                 // a line's end, or the opposite corner
  int rx = 0, ry = 0;                 // radii
  int start = 0, end = 0;             // a pie's angles in degrees
  std::array<PointType, 9> points{};  // a polygon
  size_t font = 0;                    // a text's, in kTextFonts
  const std::string* text = nullptr;
  uint8_t colour = 1;
};

enum class Kind { Lines, Circles, FilledEllipses, Polygons, Pies, Bars, ImageCopies, Text };

struct Workload {
  const char* name;
  Kind kind;
  // Shapes drawn in one pass. The printed times are for the whole pass, so rows with different
  // counts don't compare with one another, only the columns within a row.
  int count;
};

constexpr std::array<Workload, 8> kWorkloads = {{
    {"lines", Kind::Lines, 4000},
    {"circles", Kind::Circles, 2000},
    {"filled ellipses", Kind::FilledEllipses, 1000},
    {"9-point polygons", Kind::Polygons, 1000},
    {"pies", Kind::Pies, 1000},
    {"bars", Kind::Bars, 1000},
    {"image copies", Kind::ImageCopies, 4000},
    {"stroked text", Kind::Text, 100},
}};

// The texts are cut to fit the screen whole in every font, so the textbook loop needs no clip.
const std::vector<std::string>& Texts(const peers::StrokeFonts& fonts) {
  static const std::vector<std::string> texts = [&fonts] {
    const std::array<const char*, 5> sentences = {
        "The quick brown fox jumps over the lazy dog",
        "PACK MY BOX WITH FIVE DOZEN LIQUOR JUGS",
        "Sphinx of black quartz, judge my vow: 0123456789",
        "How vexingly quick daft zebras jump!",
        "Bright vixens jump; dozy fowl quack (42%) [x/y]",
    };
    std::vector<std::string> fitting;
    for (const char* sentence : sentences) {
      std::string text = sentence;
      for (size_t font = 0; font < kTextFonts.size(); ++font) {
        while (peers::ExtentOf(fonts.Face(font), text).right >= kWidth - 2) text.pop_back();
      }
      fitting.push_back(text);
    }
    return fitting;
  }();
  return texts;
}

std::vector<Shape> MakeShapes(const Workload& workload, const peers::StrokeFonts& fonts) {
  std::mt19937 random(kSeed + static_cast<uint32_t>(workload.kind));
  auto between = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  std::vector<Shape> shapes(static_cast<size_t>(workload.count));
  for (Shape& s : shapes) {
    s.colour = static_cast<uint8_t>(between(1, 15));
    s.x = between(0, kWidth - 1);
    s.y = between(0, kHeight - 1);
    s.x2 = between(0, kWidth - 1);
    s.y2 = between(0, kHeight - 1);
    s.rx = between(5, 150);
    s.ry = workload.kind == Kind::Circles ? s.rx * 7750 / 10000 : between(5, 120);
    s.start = between(0, 359);
    s.end = s.start + between(10, 350);
    for (PointType& p : s.points) {
      p.x = static_cast<int16_t>(between(0, kWidth - 1));
      p.y = static_cast<int16_t>(between(0, kHeight - 1));
    }
    if (workload.kind == Kind::ImageCopies) {
      s.x = between(0, kWidth - kImageWidth);
      s.y = between(0, kHeight - kImageHeight);
    }
    if (workload.kind == Kind::Text) {
      const std::vector<std::string>& texts = Texts(fonts);
      s.font = static_cast<size_t>(between(0, static_cast<int>(kTextFonts.size()) - 1));
      s.text = &texts[static_cast<size_t>(between(0, static_cast<int>(texts.size()) - 1))];
      const peers::TextExtent e = peers::ExtentOf(fonts.Face(s.font), *s.text);
      s.x = between(-e.left, kWidth - 1 - e.right);
      s.y = between(-e.top, kHeight - 1 - e.bottom);
    }
  }
  return shapes;
}

// The 16 colours of the default palette as 8-bit RGB, for the 32-bit peers.
struct Rgb8 {
  uint8_t r, g, b;
};
Rgb8 ColourOf(uint8_t index) {
  constexpr std::array<uint8_t, 16> kDefault = {0,  1,  2,  3,  4,  5,  20, 7,
                                                56, 57, 58, 59, 60, 61, 62, 63};
  const uint8_t c = kDefault[index & 15u];
  // Each channel comes from two bits of the palette value, the primary weighing twice the
  // secondary: both set give 3 * 0x55 = 255, the primary alone 170, the secondary alone 85,
  // neither 0.
  auto channel = [c](int primary, int secondary) {
    return static_cast<uint8_t>((((c >> primary) & 1) * 2 + ((c >> secondary) & 1)) * 0x55);
  };
  return {channel(2, 5), channel(1, 4), channel(0, 3)};
}

// ---- The rasterisers ----

uint32_t PackedRgb(uint8_t index) {
  const Rgb8 c = ColourOf(index);
  return uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
}

// The pixels of the peers' 71x72 image: the kernel's, palette indices 0 to 15.
uint8_t ImageIndex(int x, int y) {
  return static_cast<uint8_t>((x ^ y) & 15);
}

class Rasteriser {
 public:
  virtual ~Rasteriser() = default;
  virtual const char* Name() const = 0;
  virtual bool Draws(Kind kind) const = 0;
  virtual void Draw(Kind kind, const std::vector<Shape>& shapes) = 0;
  // The picture a workload draws into, for the comparison of one pass.
  virtual void Clear(Kind kind) = 0;
  virtual uint32_t RgbAt(Kind kind, int x, int y) = 0;
};

class LumoKernel : public Rasteriser {
 public:
  LumoKernel() {
    SelectMachine(DefaultMachine());
    SetDisplayAvailable(true);
    int16_t driver = kDriverEga, mode = kEgaHighMode;
    InitGraph(driver, mode, "");
    SetWorkHook(nullptr);
    for (int y = 0; y < kImageHeight; ++y) {
      for (int x = 0; x < kImageWidth; ++x)
        PutPixel(static_cast<int16_t>(x), static_cast<int16_t>(y), ImageIndex(x, y));
    }
    image_.resize(ImageSize(0, 0, kImageWidth - 1, kImageHeight - 1));
    GetImage(0, 0, kImageWidth - 1, kImageHeight - 1, image_.data());
  }
  ~LumoKernel() override { CloseGraph(); }
  const char* Name() const override { return "Lumo"; }
  bool Draws(Kind) const override { return true; }

  // Each font's capital height at the text workload's size.
  std::array<int, 3> CapitalPixels() {
    std::array<int, 3> pixels{};
    for (size_t i = 0; i < kTextFonts.size(); ++i) {
      SetTextStyle(kTextFonts[i], kHorizontalText, kTextSize);
      pixels[i] = TextHeight("M");
    }
    return pixels;
  }

  void Draw(Kind kind, const std::vector<Shape>& shapes) override {
    if (kind == Kind::Text) SetTextJustify(kLeftText, kBottomText);
    for (const Shape& s : shapes) {
      const auto x = static_cast<int16_t>(s.x), y = static_cast<int16_t>(s.y);
      SetColor(s.colour);
      switch (kind) {
        case Kind::Lines:
          Line(x, y, static_cast<int16_t>(s.x2), static_cast<int16_t>(s.y2));
          break;
        case Kind::Circles:
          Circle(x, y, static_cast<uint16_t>(s.rx));
          break;
        case Kind::FilledEllipses:
          SetFillStyle(kSolidFill, s.colour);
          FillEllipse(x, y, static_cast<uint16_t>(s.rx), static_cast<uint16_t>(s.ry));
          break;
        case Kind::Polygons:
          SetFillStyle(kSolidFill, s.colour);
          FillPoly(s.points);
          break;
        case Kind::Pies:
          SetFillStyle(kSolidFill, s.colour);
          PieSlice(x, y, static_cast<int16_t>(s.start), static_cast<int16_t>(s.end % 360),
                   static_cast<uint16_t>(s.rx));
          break;
        case Kind::Bars:
          SetFillStyle(kSolidFill, s.colour);
          Bar(x, y, static_cast<int16_t>(s.x2), static_cast<int16_t>(s.y2));
          break;
        case Kind::ImageCopies:
          PutImage(x, y, image_.data(), kCopyPut);
          break;
        case Kind::Text:
          SetTextStyle(kTextFonts[s.font], kHorizontalText, kTextSize);
          OutTextXY(x, y, *s.text);
          break;
      }
    }
  }
  void Clear(Kind) override { ClearDevice(); }
  uint32_t RgbAt(Kind, int x, int y) override {
    return PackedRgb(
        static_cast<uint8_t>(GetPixel(static_cast<int16_t>(x), static_cast<int16_t>(y))));
  }

 private:
  std::vector<uint8_t> image_;
};

class SdlGfx : public Rasteriser {
 public:
  explicit SdlGfx(const peers::StrokeFonts& fonts)
      : fonts_(fonts),
        surface_(SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888)),
        renderer_(SDL_CreateSoftwareRenderer(surface_)),
        screen8_(SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 8, SDL_PIXELFORMAT_INDEX8)),
        image8_(SDL_CreateRGBSurfaceWithFormat(0, kImageWidth, kImageHeight, 8,
                                               SDL_PIXELFORMAT_INDEX8)) {
    if (!Ready()) return;
    // One palette for both, so the blit copies the indices.
    SDL_SetSurfacePalette(image8_, screen8_->format->palette);
    SDL_SetSurfaceBlendMode(image8_, SDL_BLENDMODE_NONE);
    for (int y = 0; y < kImageHeight; ++y) {
      auto* row = static_cast<uint8_t*>(image8_->pixels) + y * image8_->pitch;
      for (int x = 0; x < kImageWidth; ++x) row[x] = ImageIndex(x, y);
    }
  }
  ~SdlGfx() override {
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
    SDL_FreeSurface(screen8_);
    SDL_FreeSurface(image8_);
  }
  bool Ready() const { return renderer_ != nullptr && screen8_ != nullptr && image8_ != nullptr; }
  const char* Name() const override { return "SDL2_gfx"; }
  bool Draws(Kind) const override { return true; }

  void Draw(Kind kind, const std::vector<Shape>& shapes) override {
    for (const Shape& s : shapes) DrawShape(kind, s);
    SDL_RenderFlush(renderer_);
  }
  void Clear(Kind) override {
    SDL_FillRect(surface_, nullptr, 0);
    SDL_FillRect(screen8_, nullptr, 0);
  }
  uint32_t RgbAt(Kind kind, int x, int y) override {
    if (kind == Kind::ImageCopies) {
      return PackedRgb(static_cast<const uint8_t*>(screen8_->pixels)[y * screen8_->pitch + x]);
    }
    const auto* row = reinterpret_cast<const uint32_t*>(
        static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch);
    return row[x] & 0xFFFFFFu;
  }

 private:
  void DrawShape(Kind kind, const Shape& s) {
    const Rgb8 c = ColourOf(s.colour);
    const auto x = static_cast<Sint16>(s.x), y = static_cast<Sint16>(s.y);
    switch (kind) {
      case Kind::Lines:
        lineRGBA(renderer_, x, y, static_cast<Sint16>(s.x2), static_cast<Sint16>(s.y2), c.r, c.g,
                 c.b, 255);
        break;
      case Kind::Circles:
        ellipseRGBA(renderer_, x, y, static_cast<Sint16>(s.rx), static_cast<Sint16>(s.ry), c.r, c.g,
                    c.b, 255);
        break;
      case Kind::FilledEllipses:
        filledEllipseRGBA(renderer_, x, y, static_cast<Sint16>(s.rx), static_cast<Sint16>(s.ry),
                          c.r, c.g, c.b, 255);
        break;
      case Kind::Polygons: {
        std::array<Sint16, 9> vx{}, vy{};
        for (size_t i = 0; i < 9; ++i) {
          vx[i] = s.points[i].x;
          vy[i] = s.points[i].y;
        }
        filledPolygonRGBA(renderer_, vx.data(), vy.data(), 9, c.r, c.g, c.b, 255);
        break;
      }
      case Kind::Pies:
        // SDL2_gfx measures angles clockwise; the pie's size is what matters here.
        filledPieRGBA(renderer_, x, y, static_cast<Sint16>(s.rx), static_cast<Sint16>(s.start),
                      static_cast<Sint16>(s.end), c.r, c.g, c.b, 255);
        break;
      case Kind::Bars:
        boxRGBA(renderer_, x, y, static_cast<Sint16>(s.x2), static_cast<Sint16>(s.y2), c.r, c.g,
                c.b, 255);
        break;
      case Kind::ImageCopies: {
        SDL_Rect to{s.x, s.y, kImageWidth, kImageHeight};
        SDL_BlitSurface(image8_, nullptr, screen8_, &to);
        break;
      }
      case Kind::Text:
        peers::StrokeText(
            fonts_.Face(s.font), s.x, s.y, *s.text, [&](int x1, int y1, int x2, int y2) {
              lineRGBA(renderer_, static_cast<Sint16>(x1), static_cast<Sint16>(y1),
                       static_cast<Sint16>(x2), static_cast<Sint16>(y2), c.r, c.g, c.b, 255);
            });
        break;
    }
  }

  const peers::StrokeFonts& fonts_;
  SDL_Surface* surface_;
  SDL_Renderer* renderer_;
  SDL_Surface* screen8_;
  SDL_Surface* image8_;
};

class Cairo : public Rasteriser {
 public:
  explicit Cairo(const peers::StrokeFonts& fonts)
      : fonts_(fonts),
        surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight)),
        image_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kImageWidth, kImageHeight)),
        cr_(cairo_create(surface_)) {
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr_, 1.0);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_surface_flush(image_);
    auto* pixels = cairo_image_surface_get_data(image_);
    const int stride = cairo_image_surface_get_stride(image_);
    for (int y = 0; y < kImageHeight; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(pixels + y * stride);
      for (int x = 0; x < kImageWidth; ++x) row[x] = PackedRgb(ImageIndex(x, y));
    }
    cairo_surface_mark_dirty(image_);
  }
  ~Cairo() override {
    cairo_destroy(cr_);
    cairo_surface_destroy(image_);
    cairo_surface_destroy(surface_);
  }
  const char* Name() const override { return "cairo"; }
  bool Draws(Kind) const override { return true; }

  void Draw(Kind kind, const std::vector<Shape>& shapes) override {
    for (const Shape& s : shapes) DrawShape(kind, s);
    cairo_surface_flush(surface_);
  }
  void Clear(Kind) override {
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgb(cr_, 0, 0, 0);
    cairo_paint(cr_);
    cairo_surface_flush(surface_);
  }
  uint32_t RgbAt(Kind, int x, int y) override {
    const auto* row = reinterpret_cast<const uint32_t*>(
        cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_));
    return row[x] & 0xFFFFFFu;
  }

 private:
  void DrawShape(Kind kind, const Shape& s) {
    const Rgb8 c = ColourOf(s.colour);
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgb(cr_, c.r / 255.0, c.g / 255.0, c.b / 255.0);
    // Pixel centres, so one-pixel strokes cover whole pixels.
    const double x = s.x + 0.5, y = s.y + 0.5;
    switch (kind) {
      case Kind::Lines:
        cairo_move_to(cr_, x, y);
        cairo_line_to(cr_, s.x2 + 0.5, s.y2 + 0.5);
        cairo_stroke(cr_);
        break;
      case Kind::Circles:
        EllipsePath(x, y, s.rx, s.ry);
        cairo_stroke(cr_);
        break;
      case Kind::FilledEllipses:
        EllipsePath(x, y, s.rx, s.ry);
        cairo_fill(cr_);
        break;
      case Kind::Polygons:
        cairo_move_to(cr_, s.points[0].x, s.points[0].y);
        for (size_t i = 1; i < 9; ++i) cairo_line_to(cr_, s.points[i].x, s.points[i].y);
        cairo_close_path(cr_);
        cairo_fill(cr_);
        break;
      case Kind::Pies:
        cairo_move_to(cr_, x, y);
        cairo_arc_negative(cr_, x, y, s.rx, -s.start * M_PI / 180, -s.end * M_PI / 180);
        cairo_close_path(cr_);
        cairo_fill(cr_);
        break;
      case Kind::Bars:
        cairo_rectangle(cr_, std::min(s.x, s.x2), std::min(s.y, s.y2), std::abs(s.x2 - s.x) + 1,
                        std::abs(s.y2 - s.y) + 1);
        cairo_fill(cr_);
        break;
      case Kind::ImageCopies:
        cairo_set_source_surface(cr_, image_, s.x, s.y);
        cairo_rectangle(cr_, s.x, s.y, kImageWidth, kImageHeight);
        cairo_fill(cr_);
        break;
      case Kind::Text:
        // One path a text, its strokes square-capped so that their ends are lit.
        cairo_set_line_cap(cr_, CAIRO_LINE_CAP_SQUARE);
        peers::StrokeText(fonts_.Face(s.font), s.x, s.y, *s.text,
                          [this](int x1, int y1, int x2, int y2) {
                            cairo_move_to(cr_, x1 + 0.5, y1 + 0.5);
                            cairo_line_to(cr_, x2 + 0.5, y2 + 0.5);
                          });
        cairo_stroke(cr_);
        cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
        break;
    }
  }

  // Scales a unit circle into an ellipse and leaves it as the current path for the caller to
  // stroke or fill. Both radii must be non-zero, as cairo rejects a scale of 0 and puts the
  // context into an error state.
  void EllipsePath(double x, double y, int rx, int ry) {
    cairo_save(cr_);
    cairo_translate(cr_, x, y);
    cairo_scale(cr_, rx, ry);
    cairo_new_path(cr_);
    cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
    // The path keeps its shape after the restore, while the scale is dropped, so a later stroke
    // uses the plain one-pixel pen and not one stretched by the radii.
    cairo_restore(cr_);
  }

  const peers::StrokeFonts& fonts_;
  cairo_surface_t* surface_;
  cairo_surface_t* image_;
  cairo_t* cr_;
};

// An 8-bit page and image in pixman's terms: a8 images, whose rows pixman wants 4-byte aligned.
struct Page8 {
  Page8(int columns, int rows)
      : stride((columns + 3) / 4 * 4), words(static_cast<size_t>(stride / 4 * rows)) {}
  uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(words.data()); }
  int stride;
  std::vector<uint32_t> words;
};

// pixman's image copies: its SRC composite of a8 images (a row copy in its fast paths), or its
// blit of 8-bit pixels where this pixman has one.
class Pixman : public Rasteriser {
 public:
  explicit Pixman(bool blit)
      : blit_(blit), screen_(kWidth, kHeight), image_(kImageWidth, kImageHeight) {
    for (int y = 0; y < kImageHeight; ++y) {
      for (int x = 0; x < kImageWidth; ++x)
        image_.Bytes()[y * image_.stride + x] = ImageIndex(x, y);
    }
    screenImage_ =
        pixman_image_create_bits(PIXMAN_a8, kWidth, kHeight, screen_.words.data(), screen_.stride);
    imageImage_ = pixman_image_create_bits(PIXMAN_a8, kImageWidth, kImageHeight,
                                           image_.words.data(), image_.stride);
  }
  ~Pixman() override {
    pixman_image_unref(imageImage_);
    pixman_image_unref(screenImage_);
  }
  // False for a blit this pixman lacks.
  bool Ready() { return !blit_ || Blit(0, 0); }
  const char* Name() const override { return blit_ ? "pixman blt" : "pixman SRC"; }
  bool Draws(Kind kind) const override { return kind == Kind::ImageCopies; }

  void Draw(Kind, const std::vector<Shape>& shapes) override {
    for (const Shape& s : shapes) {
      if (blit_) {
        Blit(s.x, s.y);
      } else {
        pixman_image_composite32(PIXMAN_OP_SRC, imageImage_, nullptr, screenImage_, 0, 0, 0, 0, s.x,
                                 s.y, kImageWidth, kImageHeight);
      }
    }
  }
  void Clear(Kind) override { std::fill(screen_.words.begin(), screen_.words.end(), 0u); }
  uint32_t RgbAt(Kind, int x, int y) override {
    return PackedRgb(screen_.Bytes()[y * screen_.stride + x]);
  }

 private:
  bool Blit(int x, int y) {
    return pixman_blt(image_.words.data(), screen_.words.data(), image_.stride / 4,
                      screen_.stride / 4, 8, 8, 0, 0, x, y, kImageWidth, kImageHeight) != 0;
  }

  bool blit_;
  Page8 screen_;
  Page8 image_;
  pixman_image_t* screenImage_;
  pixman_image_t* imageImage_;
};

// The textbook stroked text: every stroke a Bresenham loop into an 8-bit page.
class TextbookText : public Rasteriser {
 public:
  explicit TextbookText(const peers::StrokeFonts& fonts)
      : fonts_(fonts), page_(size_t{kWidth} * kHeight) {}
  const char* Name() const override { return "textbook loop"; }
  bool Draws(Kind kind) const override { return kind == Kind::Text; }

  void Draw(Kind, const std::vector<Shape>& shapes) override {
    uint8_t* page = page_.data();
    for (const Shape& s : shapes) {
      const uint8_t colour = s.colour;
      peers::StrokeText(fonts_.Face(s.font), s.x, s.y, *s.text,
                        [page, colour](int x1, int y1, int x2, int y2) {
                          peers::BresenhamLine(page, kWidth, x1, y1, x2, y2, colour);
                        });
    }
  }
  void Clear(Kind) override { std::fill(page_.begin(), page_.end(), uint8_t{0}); }
  uint32_t RgbAt(Kind, int x, int y) override { return PackedRgb(page_[size_t(y) * kWidth + x]); }

 private:
  const peers::StrokeFonts& fonts_;
  std::vector<uint8_t> page_;
};

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes a copy because it sorts, leaving the caller's times in the order measured. The list must
// not be empty.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Pixels of the two pictures of one pass that differ, and those that either lights.
struct PictureDifference {
  int differing = 0;
  int lit = 0;
};
PictureDifference Compare(Kind kind, const std::vector<Shape>& shapes, Rasteriser& lumo,
                          Rasteriser& peer) {
  for (Rasteriser* r : {&lumo, &peer}) {
    r->Clear(kind);
    r->Draw(kind, shapes);
  }
  PictureDifference d;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t mine = lumo.RgbAt(kind, x, y), theirs = peer.RgbAt(kind, x, y);
      d.differing += mine != theirs;
      d.lit += mine != 0 || theirs != 0;
    }
  }
  return d;
}

void RunWorkload(const Workload& workload, const std::vector<Shape>& shapes,
                 const std::vector<Rasteriser*>& all) {
  std::vector<Rasteriser*> drawing;
  for (Rasteriser* r : all) {
    if (r->Draws(workload.kind)) drawing.push_back(r);
  }
  std::vector<std::vector<double>> times(drawing.size());
  for (int slice = 0; slice < kSlices; ++slice) {
    for (size_t i = 0; i < drawing.size(); ++i) {
      times[i].push_back(Seconds([&] { drawing[i]->Draw(workload.kind, shapes); }));
    }
  }
  const double lumoMicros = Median(times[0]) * 1e6;
  std::printf("%-17s %-14s %9.0f\n", workload.name, drawing[0]->Name(), lumoMicros);
  for (size_t i = 1; i < drawing.size(); ++i) {
    const double micros = Median(times[i]) * 1e6;
    const PictureDifference d = Compare(workload.kind, shapes, *drawing[0], *drawing[i]);
    std::printf("%-17s %-14s %9.0f %9.3f %9d of %6d (%.2f %%)\n", workload.name, drawing[i]->Name(),
                micros, lumoMicros / micros, d.differing, d.lit,
                d.lit == 0 ? 0.0 : 100.0 * d.differing / d.lit);
  }
}

int Run() {
  LumoKernel lumo;
  const peers::StrokeFonts fonts(lumo.CapitalPixels());
  if (!fonts.Ready()) {
    std::fprintf(stderr, "bench_peers: cannot load the Hershey fonts\n");
    return 1;
  }
  SdlGfx sdl(fonts);
  Cairo cairo(fonts);
  if (!sdl.Ready()) {
    std::fprintf(stderr, "bench_peers: SDL's software renderer: %s\n", SDL_GetError());
    return 1;
  }
  Pixman pixmanComposite(false), pixmanBlit(true);
  TextbookText textbook(fonts);
  std::vector<Rasteriser*> all = {&lumo, &sdl, &cairo, &pixmanComposite};
  if (pixmanBlit.Ready()) all.push_back(&pixmanBlit);
  all.push_back(&textbook);
  std::printf("%-17s %-14s %9s %9s %s\n", "workload", "rasteriser", "us", "Lumo/it",
              "pixels unlike Lumo's of those lit");
  for (const Workload& workload : kWorkloads) {
    RunWorkload(workload, MakeShapes(workload, fonts), all);
  }
  return 0;
}

}  // namespace
}  // namespace lumo

int main() {
  return lumo::Run();
}
