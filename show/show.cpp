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
// The check covers only the number of rows. BeginStep finds a row by its position, so the rows
// must also stay in the order of their numbers: row 1 at index 0, row 74 at index 73.
static_assert(std::size(kSteps) == 74);

// The highest argument given to RecursiveFractal. Pattern 1 is step 62 on its own, so step 64
// plays 2 to 13, which makes twelve named stages.
constexpr int kCrystalCalls = 13;
// FractalGroup plays levels 1 to this one and NamedStages lists the same range, so one change here
// moves both.
constexpr int kWebLevels = 6;

// Announces a row of kSteps by number. The number must lie between 1 and 74, since it is used as
// an index after taking one off: BeginStep(25) reads kSteps[24], "rotating-rectangles".
void BeginStep(int number) {
  ShowEvent event;
  event.kind = EventKind::Item;
  event.code = number;
  event.text = std::string(kSteps[number - 1].name);
  Emit(event);
}

// Sends the same kind of event as BeginStep, with the number of the step the stage belongs to, so
// only the text tells the two apart. Step 64 first sends "crystal-patterns" and then, still with
// code 64, "crystal-pattern-2".
void BeginStage(int step, const std::string& name) {
  ShowEvent event;
  event.kind = EventKind::Item;
  event.code = step;
  event.text = name;
  Emit(event);
}

// The overlays are started before step 2 because the opening sequence is the first call that goes
// through the overlay manager. The text screen is cleared while text mode is still on, before
// graphics start.
void StartUp() {
  HiresPlots = 0;
  StartOverlays();
  ClrScr();
  StartGraphics();
}

// Plays steps 6 to 27. Each number is written by hand next to its call, so moving or adding an
// item means changing both this list and kSteps. The card's words are also held twice: here as two
// arguments, and in the table's row joined by " / ".
void RandomObjectsGroup() {
  BeginStep(6);
  TitleCard("Enter The World", "Of Random Objects", kGothicFont);
  BeginStep(7);
  SelfDestructingLines();
  BeginStep(8);
  AssortedLines();
  BeginStep(9);
  FloodedBars();
  BeginStep(10);
  RandomSectors();
  BeginStep(11);
  LostArcs();
  BeginStep(12);
  LostEllipses();
  BeginStep(13);
  FloodedEllipses();
  BeginStep(14);
  RoundedOddities();
  BeginStep(15);
  NormalRoundedRectangles();
  BeginStep(16);
  Diamonds();
  BeginStep(17);
  EncasedCuspids();
  BeginStep(18);
  PlainCuspids();
  BeginStep(19);
  Scribbles();
  BeginStep(20);
  MultiSidedObjects();
  BeginStep(21);
  BarsInSlowMotion();
  BeginStep(22);
  TwistedPolygons();
  BeginStep(23);
  ComplexFilledPolygons();
  BeginStep(24);
  SimplePolygons();
  BeginStep(25);
  RotatingRectangles();
  BeginStep(26);
  DistortedRoundedRectangles();
  BeginStep(27);
  RectanglesMoveXor();
}

// Plays steps 28 to 35 in the same pairing: the event goes out first, so that whatever the item
// draws or reads afterwards is counted under its own number.
void EllipseAndCircleGroup() {
  BeginStep(28);
  TitleCard("Enter The World", "Of The Ellipse And Circle", kGothicFont);
  BeginStep(29);
  PulsatingObject();
  BeginStep(30);
  EllipticalFlower();
  BeginStep(31);
  TotallyTubular();
  BeginStep(32);
  ArcsAndPartialEllipses();
  BeginStep(33);
  EllipticalWeb();
  BeginStep(34);
  TunnelPulsations();
  BeginStep(35);
  SaturnAndMoons();
}

// Plays steps 36 to 48. The six laser kaleidoscopes are one routine called with falling sizes, 300
// down to 2, and they depend on the line style in force when they are called.
void LaserLineGroup() {
  BeginStep(36);
  TitleCard("Enter The World", "Of The Laser Line", kGothicFont);
  BeginStep(37);
  LaserLineFantasy();
  BeginStep(38);
  ArraysOfLines();
  BeginStep(39);
  KaleidoscopeTitle();
  BeginStep(40);
  Kaleidoscope();
  BeginStep(41);
  MyKaleidoscopeTitle();
  BeginStep(42);
  LaserKaleidoscope(300);
  BeginStep(43);
  LaserKaleidoscope(200);
  BeginStep(44);
  LaserKaleidoscope(100);
  // The last three sizes draw with thick lines, until the next caption frame resets the width.
  BeginStep(45);
  // This step only changes drawing state: it draws nothing and waits for no key. It has to stay
  // between sizes 100 and 50, or the wrong kaleidoscopes would get the thick lines.
  SetLineStyle(kSolidLine, 0, kThickWidth);
  BeginStep(46);
  LaserKaleidoscope(50);
  BeginStep(47);
  LaserKaleidoscope(10);
  BeginStep(48);
  LaserKaleidoscope(2);
}

// Plays steps 49 to 59, which include the quadric surfaces, the wave forms and the circular motion
// as well as the manipulation items.
void GraphicManipulationGroup() {
  BeginStep(49);
  TitleCard("And Now A Bit Of", "Graphic Manipulation", kGothicFont);
  BeginStep(50);
  Worm();
  BeginStep(51);
  WrigglingMass();
  BeginStep(52);
  SwirlingMenagerie();
  BeginStep(53);
  OrbOfRandomness();
  BeginStep(54);
  PatternsOn3DBars();
  BeginStep(55);
  PlotTitleCard("Enter The World", "Of Quadric Surfaces", kGothicFont);
  BeginStep(56);
  // Runs from the overlay module. If no module is loaded, CallEntry returns at once, and the show
  // goes on to step 57 with no plot and no key read here.
  QuadricSurfacePlots();
  BeginStep(57);
  WaveForms();
  BeginStep(58);
  CircularMotionTitle();
  BeginStep(59);
  CircularMotion();
}

// Builds names such as "crystal-pattern-2" from a stem and a number. The loops that play the
// stages and the list in NamedStages both use it, so a listed name matches the announced one.
std::string StageName(const char* stem, int number) {
  return std::string(stem) + "-" + std::to_string(number);
}

// Plays steps 60 to 64. The write mode carries over from one step to the next: pattern 1 is drawn
// in XOR mode and patterns 2 to 13 in copy mode, so the order of the mode changes is part of the
// picture.
void CrystallineGroup() {
  BeginStep(60);
  TitleCard("Enter The World", "Of Crystaline Objects", kGothicFont);
  BeginStep(61);
  ClearDevice();
  ClearViewPort();
  FullScreenViewport();
  // In XOR mode a pixel drawn twice in the same colour returns to what it was, so lines of pattern
  // 1 that cross or repeat cancel out instead of covering each other.
  SetWriteMode(kXorMode);
  BeginStep(62);
  RecursiveFractal(1);
  BeginStep(63);
  // Puts the write mode back before anything else draws. Without it the later patterns, and the
  // items after them, would start out in XOR mode.
  SetWriteMode(kCopyMode);
  BeginStep(64);
  // Starts at 2 because pattern 1 has already been played as step 62.
  for (int call = 2; call <= kCrystalCalls; ++call) {
    BeginStage(64, StageName("crystal-pattern", call));
    RecursiveFractal(call);
  }
}

// The animation needs four pages of 640x200: a VGA, or an EGA with all 256 KB.
void HummingbirdStep() {
  // The restart asks for EGA high mode on a VGA as well, so the steps after the animation start
  // from the same mode on either adapter.
  int16_t reinitDriver = kDriverEga;
  int16_t reinitMode = kEgaHighMode;
  // Shared by the two branches that can animate. Graphics are initialised again only after the
  // animation has returned, because it works in a different screen layout from the rest of the
  // show.
  auto animateAndReinitialise = [&] {
    HummingbirdAnimation();
    InitGraph(reinitDriver, reinitMode, "");
  };
  // An adapter that is neither VGA nor EGA matches no branch: step 66 then shows neither animation
  // nor refusal card, and the show moves on to step 67.
  if (GraphDriver == kDriverVga) {
    animateAndReinitialise();
  } else if (GraphDriver == kDriverEga) {
    // The size is queried right before it is tested. An adapter answering BL = 3 has 256 KB and
    // animates; one answering BL = 1 has 128 KB and gets the refusal card.
    EgaMemorySize(EgaMemoryKB);
    if (EgaMemoryKB == 256) {
      animateAndReinitialise();
    } else {
      // No InitGraph follows here, since the animation did not run and the graphics mode was left
      // alone.
      HummingbirdRefusalCard(EgaMemoryKB);
    }
  }
}

// Plays steps 68 to 71. Steps 69 and 71 come from the overlay module, while the web between them
// is driven level by level from here.
void FractalGroup() {
  BeginStep(68);
  PlotTitleCard("Enter The World", "Of Fractals", kGothicFont);
  BeginStep(69);
  FractalPlots();
  BeginStep(70);
  for (int16_t level = 1; level <= kWebLevels; ++level) {
    BeginStage(70, StageName("fractal-web", level));
    FractalWeb(level);
    // The wait is in this loop, once per level, so step 70 takes six key presses. Its row in
    // kSteps is not marked for several keys, because these stages are announced by name here.
    WaitKeyOrQuit();
  }
  BeginStep(71);
  LastOverlaidSequence();
}

// Lists the stages in the order they are played: twelve for step 64, then six for step 70,
// eighteen in all. Its ranges and stems must match the loops in CrystallineGroup and FractalGroup.
std::vector<ShowStage> NamedStages() {
  std::vector<ShowStage> stages;
  for (int call = 2; call <= kCrystalCalls; ++call) {
    stages.push_back({64, StageName("crystal-pattern", call)});
  }
  for (int level = 1; level <= kWebLevels; ++level) {
    stages.push_back({70, StageName("fractal-web", level)});
  }
  return stages;
}

}  // namespace

std::span<const ShowStep> ShowSteps() {
  return kSteps;
}

std::span<const ShowStage> ShowStages() {
  // Built on the first call and never changed afterwards, so the returned span stays valid for
  // later callers.
  static const std::vector<ShowStage> stages = NamedStages();
  return stages;
}

// Runs steps 1 to 74 without a gap. The groups cover 6 to 64 and 68 to 71, and the remaining steps
// are announced here. Later steps rely on the drawing state left by earlier ones, so the calls
// cannot be reordered freely.
void ShowSequence() {
  BeginStep(1);
  StartUp();
  BeginStep(2);
  OpeningSequence();
  BeginStep(3);
  ClearDevice();
  BeginStep(4);
  OpeningPicture();
  BeginStep(5);
  TitleCard("AND NOW....", "ON THE LIGHTER SIDE....", kTriplexFont);
  RandomObjectsGroup();
  EllipseAndCircleGroup();
  LaserLineGroup();
  GraphicManipulationGroup();
  CrystallineGroup();
  BeginStep(65);
  TitleCard("Next A High Speed", "Animation Of Hummingbirds", kGothicFont);
  BeginStep(66);
  HummingbirdStep();
  BeginStep(67);
  // Reached whichever way the hummingbird step went, including when it showed nothing.
  CheckQuitKey();
  FractalGroup();
  BeginStep(72);
  PalettePainting();
  BeginStep(73);
  ClosingScreen();
  BeginStep(74);
  // Graphics are left first, then the saved text mode is set, and only then is the screen cleared,
  // so that the clearing applies to the text screen the user gets back.
  RestoreCrtMode();
  TextMode(SavedTextMode);
  ClrScr();
  // The show ends here with exit code 0 rather than by returning to its caller.
  Halt(0);
}

}  // namespace lumo
