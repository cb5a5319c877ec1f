// Start-up, the exit procedure and the closing screen.
//
// Start-up brings up the overlay manager on LUMO87.OVR, installs the exit procedure that closes
// graphics, registers the linked driver and fonts, refuses any adapter but an EGA or a VGA, and
// enters 640x350 EGA mode on both. Every failure is reported in a line or two on the console and
// ends the run with exit code 1; every other way out passes through Halt and the exit procedure.
#include <string>

#include "framework/globals.h"
#include "framework/screen.h"
#include "framework/startup.h"
#include "kernel/graphics.h"
#include "pc/console.h"
#include "pc/events.h"
#include "pc/overlay.h"

namespace lumo {

namespace {

bool IsFatalOverlayResult(int16_t code) {
  return code == kOverlayError || code == kOverlayNotFound || code == kOverlayIoError;
}

// The capture log wants to know when an effect puts the saved palette back.
void NotePaletteLoad(const PaletteType& palette) {
  if (palette == SavedPalette) {
    ShowEvent event;
    event.kind = EventKind::PaletteRestored;
    Emit(event);
  }
}

void RegisterOrFail(int16_t result, const std::string& name) {
  if (result < 0) GraphicsFailure(name);
}

}  // namespace

void OverlayMessage(int16_t code) {
  switch (code) {
    case kOverlayOk:
      WriteLine("Overlay Initialization Successful");
      break;
    case kOverlayError:
      WriteLine("FATAL - Overlay Manager Error");
      break;
    case kOverlayNotFound:
      WriteLine("FATAL - Overlay File Not Found - Lumo87.ovr");
      break;
    case kOverlayNoMemory:
      WriteLine("Not Enough Memory For Overlay Buffer");
      break;
    case kOverlayIoError:
      WriteLine("FATAL - Overlay File I/O Error");
      break;
    case kOverlayNoEmsDriver:
      WriteLine("EMS Driver Not Installed");
      break;
    case kOverlayNoEmsMemory:
      WriteLine("Not Enough EMS Memory");
      break;
    default:
      WriteLine("Unknown Error");
      break;
  }
}

void StartOverlays() {
  OvrInit("LUMO87.OVR");
  const int16_t code = OvrResult();
  ShowEvent event;
  event.kind = EventKind::Overlay;
  event.code = code;
  Emit(event);
  if (IsFatalOverlayResult(code)) {
    OverlayMessage(code);
    Halt(1);
  }
  // Without expanded memory the overlaid code is simply read from the file: neither result
  // matters to the show.
  OvrInitEms();
  OvrSetBuf(65536);
}

void GraphicsExitProc() {
  SetExitProc(SavedExitProc);
  CloseGraph();
}

void StartGraphics() {
  SetDirectVideo(false);
  SavedExitProc = GetExitProc();
  SetExitProc(GraphicsExitProc);
  EnterGraphics();
}

void EnterGraphics() {
  SavedTextMode = LastMode();
  RegisterOrFail(RegisterDriver(EgaVgaDriver()), "EGA/VGA");
  RegisterOrFail(RegisterFont(SmallStrokes()), "SMALL");
  RegisterOrFail(RegisterFont(TriplexStrokes()), "TRIPLEX");
  RegisterOrFail(RegisterFont(GothicStrokes()), "GOTHIC");

  DetectGraph(GraphDriver, GraphMode);
  if (GraphDriver != kDriverEga && GraphDriver != kDriverVga) RefuseHardware();

  // Every adapter runs the show in the EGA's 640x350 mode, the VGA too.
  GraphDriver = kDriverEga;
  GraphMode = kEgaHighMode;
  InitGraph(GraphDriver, GraphMode, "");
  const int16_t code = GraphResult();
  if (code != kGraphOk) {
    WriteLine("Sorry I Cannot Cope With Your Hardware : " + GraphErrorMsg(code));
    WriteLine();
    WriteLine("Put Your Head Between Your Legs, Kiss Your Ass Goodbye And Prepare To Crash !");
    Halt(1);
  }
  GetPalette(SavedPalette);
  WatchForSavedPalette();
  Randomize();
}

void WatchForSavedPalette() {
  SetPaletteObserver(NotePaletteLoad);
}

void GraphicsFailure(const std::string& name) {
  WriteLine(name + ": " + GraphErrorMsg(GraphResult()));
  Halt(1);
}

void RefuseHardware() {
  WriteLine();
  WriteLine(" Sorry Lumo Requires at least EGA 128k Or VGA To Run");
  WriteLine(" Mode " + IntToStr(GraphDriver) + " Was Detected");
  Halt(1);
}

void ClosingScreen() {
  SetAllPalette(SavedPalette);
  ShowCaption("");
  const int16_t mid = static_cast<int16_t>(GetMaxX() / 2);
  SetColor(1);
  SetTextStyle(kTriplexFont, kHorizontalText, 5);
  SetTextJustify(kCentreText, kTopText);
  OutTextXY(mid, 100, "YALL COME BACK NOW !");
  SetColor(4);
  SetTextStyle(kTriplexFont, kHorizontalText, 3);
  SetTextJustify(kCentreText, kTopText);
  OutTextXY(mid, 200, "ANOTHER TAVIK SOFTWARE PRODUCTION");
  SetTextStyle(kSmallFont, kHorizontalText, 4);
  SetTextJustify(kCentreText, kTopText);
  OutTextXY(mid, 250, "Redrawn line for line for today's desktops");
  OutTextXY(mid, 260, "Every pixel from our own sixteen-colour kernel");
  WaitKeyOrQuit();
}

}  // namespace lumo
