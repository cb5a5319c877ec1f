// The show sequence: start-up, the 74 steps of the show in their fixed order, the closing screen
// and the return to text mode.
//
// The only branch is the hummingbird step, which runs the four-page animation only where the
// adapter has the memory for it. Every item returns once the viewer has pressed a key; Esc
// anywhere leaves through QuitToDos and never comes back here.
#include "framework/globals.h"

#include "effects/crystalline/crystalline.h"
#include "effects/ellipse_and_circle/ellipse_and_circle.h"
#include "effects/fractals/fractals.h"
#include "effects/graphic_manipulation/graphic_manipulation.h"
#include "effects/laser_line/laser_line.h"
#include "effects/opening/opening.h"
#include "effects/random_objects/random_objects.h"
#include "framework/screen.h"
#include "framework/startup.h"
#include "kernel/graphics.h"
#include "pc/console.h"
#include "pc/overlay.h"
#include "show/show.h"

namespace lumo {

namespace {

void StartUp() {
  HiresPlots = 0;
  StartOverlays();
  ClrScr();
  StartGraphics();
}

void RandomObjectsGroup() {
  TitleCard("Enter The World", "Of Random Objects", kGothicFont);
  SelfDestructingLines();
  AssortedLines();
  FloodedBars();
  RandomSectors();
  LostArcs();
  LostEllipses();
  FloodedEllipses();
  RoundedOddities();
  NormalRoundedRectangles();
  Diamonds();
  EncasedCuspids();
  PlainCuspids();
  Scribbles();
  MultiSidedObjects();
  BarsInSlowMotion();
  TwistedPolygons();
  ComplexFilledPolygons();
  SimplePolygons();
  RotatingRectangles();
  DistortedRoundedRectangles();
  RectanglesMoveXor();
}

void EllipseAndCircleGroup() {
  TitleCard("Enter The World", "Of The Ellipse And Circle", kGothicFont);
  PulsatingObject();
  EllipticalFlower();
  TotallyTubular();
  ArcsAndPartialEllipses();
  EllipticalWeb();
  TunnelPulsations();
  SaturnAndMoons();
}

void LaserLineGroup() {
  TitleCard("Enter The World", "Of The Laser Line", kGothicFont);
  LaserLineFantasy();
  ArraysOfLines();
  KaleidoscopeTitle();
  Kaleidoscope();
  MyKaleidoscopeTitle();
  LaserKaleidoscope(300);
  LaserKaleidoscope(200);
  LaserKaleidoscope(100);
  // The last three sizes draw with thick lines, until the next caption frame resets the width.
  SetLineStyle(kSolidLine, 0, kThickWidth);
  LaserKaleidoscope(50);
  LaserKaleidoscope(10);
  LaserKaleidoscope(2);
}

void GraphicManipulationGroup() {
  TitleCard("And Now A Bit Of", "Graphic Manipulation", kGothicFont);
  Worm();
  WrigglingMass();
  SwirlingMenagerie();
  OrbOfRandomness();
  PatternsOn3DBars();
  PlotTitleCard("Enter The World", "Of Quadric Surfaces", kGothicFont);
  QuadricSurfacePlots();
  WaveForms();
  CircularMotionTitle();
  CircularMotion();
}

void CrystallineGroup() {
  TitleCard("Enter The World", "Of Crystaline Objects", kGothicFont);
  ClearDevice();
  ClearViewPort();
  FullScreenViewport();
  SetWriteMode(kXorMode);
  RecursiveFractal(1);
  SetWriteMode(kCopyMode);
  for (int call = 2; call <= 13; ++call) RecursiveFractal(call);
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
  PlotTitleCard("Enter The World", "Of Fractals", kGothicFont);
  FractalPlots();
  for (int16_t level = 1; level <= 6; ++level) {
    FractalWeb(level);
    WaitKeyOrQuit();
  }
  LastOverlaidSequence();
}

}  // namespace

void ShowSequence() {
  StartUp();
  OpeningSequence();
  ClearDevice();
  OpeningPicture();
  TitleCard("AND NOW....", "ON THE LIGHTER SIDE....", kTriplexFont);
  RandomObjectsGroup();
  EllipseAndCircleGroup();
  LaserLineGroup();
  GraphicManipulationGroup();
  CrystallineGroup();
  TitleCard("Next A High Speed", "Animation Of Hummingbirds", kGothicFont);
  HummingbirdStep();
  CheckQuitKey();
  FractalGroup();
  PalettePainting();
  ClosingScreen();
  RestoreCrtMode();
  TextMode(SavedTextMode);
  ClrScr();
  Halt(0);
}

}  // namespace lumo
