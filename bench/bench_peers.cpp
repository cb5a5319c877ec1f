// The kernel against other software rasterisers on the same seeded work: SDL2_gfx drawing through
// SDL's software renderer into a 32-bit memory surface (and SDL's own blitter for image copies
// between 8-bit surfaces), and cairo into an RGB24 image surface with antialiasing off.
//
// Each workload (lines, circle outlines, filled ellipses, filled 9-point polygons, pies, bars,
// 71x72 image copies) is one list of shapes from a fixed seed, drawn whole by every rasteriser in
// turn, in alternating slices of one run so that a busy machine slows them all alike. The table
// gives each one's median time a pass and Lumo's time divided by the peer's: below 1, Lumo is
// faster. Lumo runs without a work hook, as the peers know no clock; its filled shapes also draw
// their outline, which the peers' do not.
#include <SDL.h>
#include <SDL2_gfxPrimitives.h>
#include <cairo.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "kernel/cost.h"
#include "kernel/graphics.h"
#include "pc/machine.h"

namespace lumo {
namespace {

// The page size bounds the random coordinates and sizes the SDL and cairo surfaces, so it has to
// agree with the mode LumoKernel selects, or the rasterisers would clip the same shapes
// differently.
constexpr int kWidth = 640;
constexpr int kHeight = 350;
// An odd count gives Median a true middle value: of 15 sorted times it takes index 7, with seven
// on either side.
constexpr int kSlices = 15;
constexpr int kImageWidth = 71;
constexpr int kImageHeight = 72;
constexpr uint32_t kSeed = 21;

// One shape of a workload; each kind reads the fields it needs.
struct Shape {
  int x = 0, y = 0;                   // a line's start, or the centre, or a corner
  int x2 = 0, y2 = 0;                 // a line's end, or the opposite corner
  int rx = 0, ry = 0;                 // radii
  int start = 0, end = 0;             // a pie's angles in degrees
  std::array<PointType, 9> points{};  // a polygon
  uint8_t colour = 1;
};

// The numeric value of a kind is added to the seed, so reordering these changes the shapes of a
// workload and makes its times incomparable with earlier runs.
enum class Kind { Lines, Circles, FilledEllipses, Polygons, Pies, Bars, ImageCopies };

struct Workload {
  const char* name;
  Kind kind;
  // Shapes drawn in one pass. The printed times are for the whole pass, so rows with different
  // counts don't compare with one another, only the columns within a row.
  int count;
};

constexpr std::array<Workload, 7> kWorkloads = {{
    {"lines", Kind::Lines, 4000},
    {"circles", Kind::Circles, 2000},
    {"filled ellipses", Kind::FilledEllipses, 1000},
    {"9-point polygons", Kind::Polygons, 1000},
    {"pies", Kind::Pies, 1000},
    {"bars", Kind::Bars, 1000},
    {"image copies", Kind::ImageCopies, 4000},
}};

// Builds the shape list for one workload, the same on every run with the same standard library.
// Fields are drawn in a fixed order whether or not the kind uses them, so adding, removing or
// moving a call to `between` changes the shapes that follow.
std::vector<Shape> MakeShapes(const Workload& workload) {
  std::mt19937 random(kSeed + static_cast<uint32_t>(workload.kind));
  // Both ends are inclusive. The distribution is made afresh for each call, so the generator is
  // the only state carried from one number to the next.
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
    // A circle gets a vertical radius derived from the horizontal one, in integer arithmetic: 100
    // gives 77, and the smallest radius, 5, gives 3. The peers draw it as an ellipse with these
    // two radii, while the kernel's Circle is given rx alone.
    s.ry = workload.kind == Kind::Circles ? s.rx * 7750 / 10000 : between(5, 120);
    s.start = between(0, 359);
    // The end stays above the start and may pass 360, up to 359 + 350 = 709. The sweep is 10 to
    // 350 degrees, so a pie is neither empty nor a full disc.
    s.end = s.start + between(10, 350);
    for (PointType& p : s.points) {
      p.x = static_cast<int16_t>(between(0, kWidth - 1));
      p.y = static_cast<int16_t>(between(0, kHeight - 1));
    }
    // Image positions are drawn again from a smaller range so that the whole image lies on the
    // page: the largest x is 569, and 569 + 71 = 640. No copy is clipped.
    if (workload.kind == Kind::ImageCopies) {
      s.x = between(0, kWidth - kImageWidth);
      s.y = between(0, kHeight - kImageHeight);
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

class Rasteriser {
 public:
  virtual ~Rasteriser() = default;
  virtual const char* Name() const = 0;
  // Draws the whole list in one call, so a timed slice holds a single virtual call, and any colour
  // setting or argument conversion done for a shape counts towards the time.
  virtual void Draw(Kind kind, const std::vector<Shape>& shapes) = 0;
};

class LumoKernel : public Rasteriser {
 public:
  // The kernel keeps its state outside this object, so graphics must be started here before any
  // drawing call. The image for the copy workload is then painted into the top left corner of the
  // page and read back.
  LumoKernel() {
    SelectMachine(DefaultMachine());
    SetDisplayAvailable(true);
    int16_t driver = kDriverEga, mode = kEgaHighMode;
    InitGraph(driver, mode, "");
    SetWorkHook(nullptr);
    for (int y = 0; y < kImageHeight; ++y) {
      for (int x = 0; x < kImageWidth; ++x)
        PutPixel(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<uint16_t>(x ^ y));
    }
    // The corners are inclusive, hence the - 1. The buffer must have its full size before GetImage
    // writes through the bare pointer.
    image_.resize(ImageSize(0, 0, kImageWidth - 1, kImageHeight - 1));
    GetImage(0, 0, kImageWidth - 1, kImageHeight - 1, image_.data());
  }
  ~LumoKernel() override { CloseGraph(); }
  const char* Name() const override { return "Lumo"; }

  void Draw(Kind kind, const std::vector<Shape>& shapes) override {
    for (const Shape& s : shapes) {
      const auto x = static_cast<int16_t>(s.x), y = static_cast<int16_t>(s.y);
      // This sets the drawing colour only; the filled kinds set the fill colour separately, so
      // that outline and inside match.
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
          // The end angle is brought back below 360, so a pie from 300 to 400 is passed as 300 to
          // 40.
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
      }
    }
  }

 private:
  std::vector<uint8_t> image_;
};

class SdlGfx : public Rasteriser {
 public:
  // Members are initialised in the order they are declared, so surface_ has to stay declared
  // before renderer_, which draws into it.
  SdlGfx()
      : surface_(SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888)),
        renderer_(SDL_CreateSoftwareRenderer(surface_)),
        screen8_(SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 8, SDL_PIXELFORMAT_INDEX8)),
        image8_(SDL_CreateRGBSurfaceWithFormat(0, kImageWidth, kImageHeight, 8,
                                               SDL_PIXELFORMAT_INDEX8)) {
    // Without blending, the blit is a plain overwrite, the counterpart of the kernel's kCopyPut.
    SDL_SetSurfaceBlendMode(image8_, SDL_BLENDMODE_NONE);
  }
  ~SdlGfx() override {
    // The renderer goes first, as it still refers to the surface it draws into.
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
    SDL_FreeSurface(screen8_);
    SDL_FreeSurface(image8_);
  }
  // surface_ needs no test of its own, because SDL makes no software renderer from a null surface.
  // Run checks this before the first Draw.
  bool Ready() const { return renderer_ != nullptr && screen8_ != nullptr && image8_ != nullptr; }
  const char* Name() const override { return "SDL2_gfx"; }

  void Draw(Kind kind, const std::vector<Shape>& shapes) override {
    for (const Shape& s : shapes) {
      const Rgb8 c = ColourOf(s.colour);
      const auto x = static_cast<Sint16>(s.x), y = static_cast<Sint16>(s.y);
      switch (kind) {
        case Kind::Lines:
          lineRGBA(renderer_, x, y, static_cast<Sint16>(s.x2), static_cast<Sint16>(s.y2), c.r, c.g,
                   c.b, 255);
          break;
        case Kind::Circles:
          ellipseRGBA(renderer_, x, y, static_cast<Sint16>(s.rx), static_cast<Sint16>(s.ry), c.r,
                      c.g, c.b, 255);
          break;
        case Kind::FilledEllipses:
          filledEllipseRGBA(renderer_, x, y, static_cast<Sint16>(s.rx), static_cast<Sint16>(s.ry),
                            c.r, c.g, c.b, 255);
          break;
        case Kind::Polygons: {
          // SDL2_gfx takes the x and y coordinates as separate arrays, so the points are split
          // here, inside the timed slice.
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
          // SDL_BlitSurface writes the clipped rectangle back into its destination argument, so a
          // new one is built for each copy.
          SDL_Rect to{s.x, s.y, kImageWidth, kImageHeight};
          SDL_BlitSurface(image8_, nullptr, screen8_, &to);
          break;
        }
      }
    }
  }

 private:
  SDL_Surface* surface_;
  SDL_Renderer* renderer_;
  SDL_Surface* screen8_;
  SDL_Surface* image8_;
};

class Cairo : public Rasteriser {
 public:
  Cairo()
      : surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight)),
        image_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kImageWidth, kImageHeight)),
        cr_(cairo_create(surface_)) {
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr_, 1.0);
    // Random nine-point polygons usually cross themselves; under this rule, areas enclosed an even
    // number of times stay unfilled.
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
  }
  ~Cairo() override {
    cairo_destroy(cr_);
    cairo_surface_destroy(image_);
    cairo_surface_destroy(surface_);
  }
  const char* Name() const override { return "cairo"; }

  void Draw(Kind kind, const std::vector<Shape>& shapes) override {
    for (const Shape& s : shapes) {
      const Rgb8 c = ColourOf(s.colour);
      // The source operator replaces the destination pixels instead of blending with them.
      cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
      // Set again for each shape, since the source is state of the context and an image copy
      // replaces it with a surface.
      cairo_set_source_rgb(cr_, c.r / 255.0, c.g / 255.0, c.b / 255.0);
      // Pixel centres, so one-pixel strokes cover whole pixels.
      const double x = s.x + 0.5, y = s.y + 0.5;
      switch (kind) {
        case Kind::Lines:
          // No new path is begun here, because cairo's stroke and fill clear the current path,
          // leaving it empty for the next shape.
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
          // Cairo's angles grow clockwise on a page whose y runs down, so they are negated and
          // swept in the negative direction. From 300 to 400 degrees the arc runs from -300 to
          // -400, a sweep of 100. The arc is joined to the centre by a line, and closing the path
          // adds the other side.
          cairo_arc_negative(cr_, x, y, s.rx, -s.start * M_PI / 180, -s.end * M_PI / 180);
          cairo_close_path(cr_);
          cairo_fill(cr_);
          break;
        case Kind::Bars:
          // The corners come in any order, so the smaller one becomes the origin. Both corner
          // pixels belong to the bar, hence the + 1: from 10 to 14 is 5 pixels wide.
          cairo_rectangle(cr_, std::min(s.x, s.x2), std::min(s.y, s.y2), std::abs(s.x2 - s.x) + 1,
                          std::abs(s.y2 - s.y) + 1);
          cairo_fill(cr_);
          break;
        case Kind::ImageCopies:
          // The offset puts the image's own origin at the target corner; the rectangle then limits
          // the fill to the image's extent.
          cairo_set_source_surface(cr_, image_, s.x, s.y);
          cairo_rectangle(cr_, s.x, s.y, kImageWidth, kImageHeight);
          cairo_fill(cr_);
          break;
      }
    }
  }

 private:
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

  cairo_surface_t* surface_;
  cairo_surface_t* image_;
  cairo_t* cr_;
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

int Run() {
  LumoKernel lumo;
  SdlGfx sdl;
  Cairo cairo;
  if (!sdl.Ready()) {
    std::fprintf(stderr, "bench_peers: SDL's software renderer: %s\n", SDL_GetError());
    return 1;
  }
  // The order here fixes the meaning of medians[0] to medians[2] below and must match the column
  // headings.
  std::vector<Rasteriser*> all = {&lumo, &sdl, &cairo};
  std::printf("%-17s %12s %12s %12s %14s %14s\n", "workload", "Lumo us", "SDL2_gfx us", "cairo us",
              "Lumo/SDL2_gfx", "Lumo/cairo");
  for (const Workload& workload : kWorkloads) {
    // Shapes are made once per workload, outside the timing, and shared by the three rasterisers.
    const std::vector<Shape> shapes = MakeShapes(workload);
    std::vector<std::vector<double>> times(all.size());
    // Nothing is cleared between slices, so later passes draw over the pixels of earlier ones.
    for (int slice = 0; slice < kSlices; ++slice) {
      for (size_t i = 0; i < all.size(); ++i) {
        times[i].push_back(Seconds([&] { all[i]->Draw(workload.kind, shapes); }));
      }
    }
    std::vector<double> medians;
    // Seconds become microseconds. With medians of 500 for Lumo and 1000 for a peer, the ratio
    // printed is 0.500.
    for (const auto& t : times) medians.push_back(Median(t) * 1e6);
    std::printf("%-17s %12.0f %12.0f %12.0f %14.3f %14.3f\n", workload.name, medians[0], medians[1],
                medians[2], medians[0] / medians[1], medians[0] / medians[2]);
  }
  return 0;
}

}  // namespace
}  // namespace lumo

int main() {
  return lumo::Run();
}
