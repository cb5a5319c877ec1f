// The show sequence: start-up, the 74 steps of the show in their fixed order, the closing screen
// and the return to text mode.
//
// Each step announces itself with an Item event (its number and short name) before it runs, and
// the stages the sequence calls one by one (the crystal patterns, the web levels) announce their
// own names, so observers can tell which item a key or a picture belongs to.
//
// The only branch is the hummingbird step, which runs the four-page animation only where the
// adapter has the memory for it. Every item returns once the viewer has pressed a key; Esc
// anywhere leaves through QuitToDos and never comes back here.
#include "show/show.h"

#include <iterator>
#include <string>
#include <vector>

#include "effects/crystalline/crystalline.h"
#include "effects/ellipse_and_circle/ellipse_and_circle.h"
#include "effects/fractals/fractals.h"
#include "effects/graphic_manipulation/graphic_manipulation.h"
#include "effects/laser_line/laser_line.h"
#include "effects/opening/opening.h"
#include "effects/random_objects/random_objects.h"
#include "framework/globals.h"
#include "framework/screen.h"
#include "framework/startup.h"
#include "kernel/graphics.h"
#include "pc/console.h"
#include "pc/events.h"
#include "pc/overlay.h"

namespace lumo {

namespace {

// Steps whose own code waits for several keys are marked: their key reads are numbered stages.
// An overlaid sequence shows its captions itself; its row carries the first of them, so that
// --list shows it and the viewer's words for the item name it.
constexpr ShowStep kSteps[] = {
    {1, "start-up", "", false},
    {2, "opening-sequence", "THE MACHINE THIS SHOW IS RUNNING ON", true},
    {3, "clear-screen", "", false},
    {4, "opening-picture", "", false},
    {5, "lighter-side-card", "AND NOW.... / ON THE LIGHTER SIDE....", false},
    {6, "random-objects-card", "Enter The World / Of Random Objects", false},
    {7, "self-destructing-lines", "COMMON ASSORTED, SELF DESTRUCTING LINES IN A BIT OF SPACE",
     false},
    {8, "assorted-lines", "ASSORTED LINES WITH A BIT OF FLAIR", false},
    {9, "flooded-bars", "RANDOM FLOODED BARS IN A MENAGERIE OF COLORS & PATTERNS", false},
    {10, "random-sectors", "RANDOM SECTORS HERE AND THERE AND EVERY WHERE", false},
    {11, "lost-arcs", "RANDOM AND PARTIAL LOST ARCS", false},
    {12, "lost-ellipses", "RANDOM LOST ELLIPSES FLOATING ABOUT SPACE", false},
    {13, "flooded-ellipses", "RANDOMLY APPEARING ELLIPSES IN A BIT OF A FLOOD", false},
    {14, "rounded-oddities", "A UNIQUE COLLECTION OF ODDITIES CREATED WITH THE ROUNDED RECTANGLE",
     false},
    {15, "rounded-rectangles", "ALAS, AN ASSORTMENT OF NORMAL ROUNDED RECTANGLES", false},
    {16, "diamonds", "DIAMONDS ANYONE ..??", false},
    {17, "encased-cuspids", "ENCASED CUSPIDS ROAMING ABOUT", false},
    {18, "plain-cuspids", "RANDOM PLAIN CUSPIDS IN A RAINBOW OF COLORS", false},
    {19, "scribbles", "HOW FAST CAN YOU SCRIBBLE ..??", false},
    {20, "multi-sided-objects", "MULTI-SIDED OBJECTS - PENTAGONS, HEXAGONS, OCTAGONS ETC.", false},
    {21, "bars-in-slow-motion", "3-D BARS IN SLOW MOTION", false},
    {22, "twisted-polygons", "A COUNTLESS NUMBER OF TWISTED AND TORTURED LITTLE POLYGONS", false},
    {23, "complex-polygons", "AND OF COURSE WHO COULD GO WITHOUT COMPLEX FILLED POLYGONS", false},
    {24, "simple-polygons", "NOT TO FORGET SIMPLE POLYGONS, MERE 3 POINTERS AT THAT", false},
    {25, "rotating-rectangles", "HOMEGROWN ROTATING RECTANGLES", true},
    {26, "distorted-rounded-rectangles", "ROUNDED RECTANGLES WITH A TOUCH OF DISTORTION", true},
    {27, "rectangles-move-xor", "AN EFFECT CREATED WITH RECTANGLES USING MOVE AND XOR ", true},
    {28, "ellipse-circle-card", "Enter The World / Of The Ellipse And Circle", false},
    {29, "pulsating-object", "A PULSATING OBJECT OF UNKNOWN ORIGIN", false},
    {30, "elliptical-flower", "AN ELLIPTICAL FLOWER IN AN ARRAY OF COLORS", false},
    {31, "totally-tubular", "JUST....TOTALLY TUBULAR", false},
    {32, "arcs-and-partial-ellipses", "ARCS AND PARTIAL ELLIPSES WITH CONNECTING LINE OR TWO",
     false},
    {33, "elliptical-web", "AN ELLIPTICAL WEB OF VECTORS", false},
    {34, "tunnel-pulsations", "PULSATIONS FROM THE TUNNEL", false},
    {35, "saturn-and-moons", "SATURN AND A MOON OR TWO OUT FOR AN ORBIT", false},
    {36, "laser-line-card", "Enter The World / Of The Laser Line", false},
    {37, "laser-line-fantasy", "A TRIFFLE OF LASER LINE FANTASY FROM THE OTHER SIDE OF INFINITY",
     false},
    {38, "arrays-of-lines", "ARRAYS OF LINES AND THAT SORT OF THING", false},
    {39, "kaleidoscope-title", "KALEIDOSCOPE", false},
    {40, "kaleidoscope", "", false},
    {41, "my-kaleidoscope-title", "MY KALEIDOSCOPE", false},
    {42, "laser-kaleidoscope-300", "", false},
    {43, "laser-kaleidoscope-200", "", false},
    {44, "laser-kaleidoscope-100", "", false},
    {45, "thick-lines", "", false},
    {46, "laser-kaleidoscope-50", "", false},
    {47, "laser-kaleidoscope-10", "", false},
    {48, "laser-kaleidoscope-2", "", false},
    {49, "graphic-manipulation-card", "And Now A Bit Of / Graphic Manipulation", false},
    {50, "worm", "AND ITS THE WORM....", false},
    {51, "wriggling-mass", "A WRIGGLING, PULSATING MASS OF WHO KNOWS WHAT", false},
    {52, "swirling-menagerie", "A SWIRLING MENAGERIE OF COLOR AND ILLUSION", false},
    {53, "orb-of-randomness", "THE ORB OF RANDOMNESS", false},
    {54, "patterns-on-3d-bars", "Patterns And Such Overlayed On 3D Bars", true},
    {55, "quadric-surfaces-card", "Enter The World / Of Quadric Surfaces", false},
    {56, "quadric-surface-plots", "QUADRIC SURFACES - THE ELLIPSOID", true},
    {57, "wave-forms", "SINE AND COSINE WAVE FORMS", true},
    {58, "circular-motion-title", "CIRCULAR MOTION", false},
    {59, "circular-motion", "", true},
    {60, "crystaline-objects-card", "Enter The World / Of Crystaline Objects", false},
    {61, "crystal-setup", "", false},
    {62, "crystal-pattern-1", "", false},
    {63, "copy-mode", "", false},
    {64, "crystal-patterns", "", false},
    {65, "hummingbirds-card", "Next A High Speed / Animation Of Hummingbirds", false},
    {66, "hummingbirds", "HUMMINGBIRDS AT A FLOWER, FOUR PAGES AT A TIME", false},
    {67, "hummingbirds-key", "", false},
    {68, "fractals-card", "Enter The World / Of Fractals", false},
    {69, "fractal-plots", "THE MANDELBROT SET", true},
    {70, "fractal-web", "", false},
    {71, "last-overlaid-sequence", "A FERN GROWN FROM FOUR SIMPLE RULES, ONE POINT AT A TIME",
     false},
    {72, "palette-painting", "LAST BUT NOT LEAST SOMETHING TO PAINT YOUR PALETTE", false},
    {73, "closing-screen", "", false},
    {74, "text-mode", "", false},
};
static_assert(std::size(kSteps) == 74);

// Each step's number is its place in kSteps.
constexpr bool NumberedInOrder() {
  for (size_t i = 0; i < std::size(kSteps); ++i) {
    if (kSteps[i].number != static_cast<int>(i) + 1) return false;
  }
  return true;
}
static_assert(NumberedInOrder(), "each step's number must be its place in kSteps");

// A step named where the sequence calls it. The name is looked up in kSteps as the program is
// compiled, so the sequence never writes a step number of its own and a name that is not in the
// table does not build.
struct StepRef {
  int number = 0;
  consteval StepRef(const char* name) {
    for (const ShowStep& step : kSteps) {
      if (step.name == std::string_view(name)) number = step.number;
    }
    if (number == 0) throw "no step of that name in kSteps";
  }
};

constexpr int kCrystalCalls = 13;
constexpr int kWebLevels = 6;

void BeginStep(StepRef step) {
  ShowEvent event;
  event.kind = EventKind::Item;
  event.code = step.number;
  event.text = std::string(kSteps[step.number - 1].name);
  Emit(event);
}

void BeginStage(StepRef step, const std::string& name) {
  ShowEvent event;
  event.kind = EventKind::Item;
  event.code = step.number;
  event.text = name;
  Emit(event);
}

void StartUp() {
  HiresPlots = 0;
  StartOverlays();
  ClrScr();
  StartGraphics();
}

void RandomObjectsGroup() {
  BeginStep("random-objects-card");
  TitleCard("Enter The World", "Of Random Objects", kGothicFont);
  BeginStep("self-destructing-lines");
  SelfDestructingLines();
  BeginStep("assorted-lines");
  AssortedLines();
  BeginStep("flooded-bars");
  FloodedBars();
  BeginStep("random-sectors");
  RandomSectors();
  BeginStep("lost-arcs");
  LostArcs();
  BeginStep("lost-ellipses");
  LostEllipses();
  BeginStep("flooded-ellipses");
  FloodedEllipses();
  BeginStep("rounded-oddities");
  RoundedOddities();
  BeginStep("rounded-rectangles");
  NormalRoundedRectangles();
  BeginStep("diamonds");
  Diamonds();
  BeginStep("encased-cuspids");
  EncasedCuspids();
  BeginStep("plain-cuspids");
  PlainCuspids();
  BeginStep("scribbles");
  Scribbles();
  BeginStep("multi-sided-objects");
  MultiSidedObjects();
  BeginStep("bars-in-slow-motion");
  BarsInSlowMotion();
  BeginStep("twisted-polygons");
  TwistedPolygons();
  BeginStep("complex-polygons");
  ComplexFilledPolygons();
  BeginStep("simple-polygons");
  SimplePolygons();
  BeginStep("rotating-rectangles");
  RotatingRectangles();
  BeginStep("distorted-rounded-rectangles");
  DistortedRoundedRectangles();
  BeginStep("rectangles-move-xor");
  RectanglesMoveXor();
}

void EllipseAndCircleGroup() {
  BeginStep("ellipse-circle-card");
  TitleCard("Enter The World", "Of The Ellipse And Circle", kGothicFont);
  BeginStep("pulsating-object");
  PulsatingObject();
  BeginStep("elliptical-flower");
  EllipticalFlower();
  BeginStep("totally-tubular");
  TotallyTubular();
  BeginStep("arcs-and-partial-ellipses");
  ArcsAndPartialEllipses();
  BeginStep("elliptical-web");
  EllipticalWeb();
  BeginStep("tunnel-pulsations");
  TunnelPulsations();
  BeginStep("saturn-and-moons");
  SaturnAndMoons();
}

void LaserLineGroup() {
  BeginStep("laser-line-card");
  TitleCard("Enter The World", "Of The Laser Line", kGothicFont);
  BeginStep("laser-line-fantasy");
  LaserLineFantasy();
  BeginStep("arrays-of-lines");
  ArraysOfLines();
  BeginStep("kaleidoscope-title");
  KaleidoscopeTitle();
  BeginStep("kaleidoscope");
  Kaleidoscope();
  BeginStep("my-kaleidoscope-title");
  MyKaleidoscopeTitle();
  BeginStep("laser-kaleidoscope-300");
  LaserKaleidoscope(300);
  BeginStep("laser-kaleidoscope-200");
  LaserKaleidoscope(200);
  BeginStep("laser-kaleidoscope-100");
  LaserKaleidoscope(100);
  // The last three sizes draw with thick lines, until the next caption frame resets the width.
  BeginStep("thick-lines");
  SetLineStyle(kSolidLine, 0, kThickWidth);
  BeginStep("laser-kaleidoscope-50");
  LaserKaleidoscope(50);
  BeginStep("laser-kaleidoscope-10");
  LaserKaleidoscope(10);
  BeginStep("laser-kaleidoscope-2");
  LaserKaleidoscope(2);
}

void GraphicManipulationGroup() {
  BeginStep("graphic-manipulation-card");
  TitleCard("And Now A Bit Of", "Graphic Manipulation", kGothicFont);
  BeginStep("worm");
  Worm();
  BeginStep("wriggling-mass");
  WrigglingMass();
  BeginStep("swirling-menagerie");
  SwirlingMenagerie();
  BeginStep("orb-of-randomness");
  OrbOfRandomness();
  BeginStep("patterns-on-3d-bars");
  PatternsOn3DBars();
  BeginStep("quadric-surfaces-card");
  PlotTitleCard("Enter The World", "Of Quadric Surfaces", kGothicFont);
  BeginStep("quadric-surface-plots");
  QuadricSurfacePlots();
  BeginStep("wave-forms");
  WaveForms();
  BeginStep("circular-motion-title");
  CircularMotionTitle();
  BeginStep("circular-motion");
  CircularMotion();
}

std::string StageName(const char* stem, int number) {
  return std::string(stem) + "-" + std::to_string(number);
}

void CrystallineGroup() {
  BeginStep("crystaline-objects-card");
  TitleCard("Enter The World", "Of Crystaline Objects", kGothicFont);
  BeginStep("crystal-setup");
  ClearDevice();
  ClearViewPort();
  FullScreenViewport();
  SetWriteMode(kXorMode);
  BeginStep("crystal-pattern-1");
  RecursiveFractal(1);
  BeginStep("copy-mode");
  SetWriteMode(kCopyMode);
  BeginStep("crystal-patterns");
  for (int call = 2; call <= kCrystalCalls; ++call) {
    BeginStage("crystal-patterns", StageName("crystal-pattern", call));
    RecursiveFractal(call);
  }
}

// The animation needs four pages of 640x200: a VGA, or an EGA with all 256 KB.
void HummingbirdStep() {
  int16_t reinitDriver = kDriverEga;
  int16_t reinitMode = kEgaHighMode;
  auto animateAndReinitialise = [&] {
    HummingbirdAnimation();
    InitGraph(reinitDriver, reinitMode, "");
  };
  if (GraphDriver == kDriverVga) {
    animateAndReinitialise();
  } else if (GraphDriver == kDriverEga) {
    EgaMemorySize(EgaMemoryKB);
    if (EgaMemoryKB == 256) {
      animateAndReinitialise();
    } else {
      HummingbirdRefusalCard(EgaMemoryKB);
    }
  }
}

void FractalGroup() {
  BeginStep("fractals-card");
  PlotTitleCard("Enter The World", "Of Fractals", kGothicFont);
  BeginStep("fractal-plots");
  FractalPlots();
  BeginStep("fractal-web");
  for (int16_t level = 1; level <= kWebLevels; ++level) {
    BeginStage("fractal-web", StageName("fractal-web", level));
    FractalWeb(level);
    WaitKeyOrQuit();
  }
  BeginStep("last-overlaid-sequence");
  LastOverlaidSequence();
}

std::vector<ShowStage> NamedStages() {
  std::vector<ShowStage> stages;
  for (int call = 2; call <= kCrystalCalls; ++call) {
    stages.push_back({StepRef("crystal-patterns").number, StageName("crystal-pattern", call)});
  }
  for (int level = 1; level <= kWebLevels; ++level) {
    stages.push_back({StepRef("fractal-web").number, StageName("fractal-web", level)});
  }
  return stages;
}

}  // namespace

std::span<const ShowStep> ShowSteps() {
  return kSteps;
}

std::span<const ShowStage> ShowStages() {
  static const std::vector<ShowStage> stages = NamedStages();
  return stages;
}

void ShowSequence() {
  BeginStep("start-up");
  StartUp();
  BeginStep("opening-sequence");
  OpeningSequence();
  BeginStep("clear-screen");
  ClearDevice();
  BeginStep("opening-picture");
  OpeningPicture();
  BeginStep("lighter-side-card");
  TitleCard("AND NOW....", "ON THE LIGHTER SIDE....", kTriplexFont);
  RandomObjectsGroup();
  EllipseAndCircleGroup();
  LaserLineGroup();
  GraphicManipulationGroup();
  CrystallineGroup();
  BeginStep("hummingbirds-card");
  TitleCard("Next A High Speed", "Animation Of Hummingbirds", kGothicFont);
  BeginStep("hummingbirds");
  HummingbirdStep();
  BeginStep("hummingbirds-key");
  CheckQuitKey();
  FractalGroup();
  BeginStep("palette-painting");
  PalettePainting();
  BeginStep("closing-screen");
  ClosingScreen();
  BeginStep("text-mode");
  RestoreCrtMode();
  TextMode(SavedTextMode);
  ClrScr();
  Halt(0);
}

}  // namespace lumo
