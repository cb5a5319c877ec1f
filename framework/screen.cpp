// The caption frame, the key checks and the title cards.
//
// Every screen of the show is a caption in the Small font across the top and a drawing area
// bordered by a one-pixel rectangle below it; items draw in that area with clipping on, in
// coordinates relative to its top-left corner. Esc at any key check leaves the program through
// QuitToDos; the coprocessor question of the plot cards is the one check that takes Esc as an
// answer.
#include "framework/screen.h"

#include "framework/globals.h"
#include "kernel/graphics.h"
#include "pc/console.h"
#include "pc/events.h"

namespace lumo {

namespace {

// The caption band's height: the caption's text height and its margins.
int16_t CaptionBand() {
  return static_cast<int16_t>(TextHeight("M") + 4);
}

void EmitCard(const std::string& first, const std::string& second) {
  ShowEvent event;
  event.kind = EventKind::Card;
  event.text = first;
  event.text2 = second;
  Emit(event);
}

// The part every card shares: an empty frame, the card's own colour, the two lines.
void DrawCardLines(const std::string& first, const std::string& second, uint16_t font) {
  const int16_t mid = static_cast<int16_t>(GetMaxX() / 2);
  ShowCaption("");
  EmitCard(first, second);
  SetColor(static_cast<uint16_t>(Random(GetMaxColor()) + 1));
  SetTextStyle(font, kHorizontalText, 5);
  SetTextJustify(kCentreText, kTopText);
  OutTextXY(mid, 100, first);
  OutTextXY(mid, 150, second);
}

void AskForHighResolution() {
  const int16_t mid = static_cast<int16_t>(GetMaxX() / 2);
  SetTextStyle(kSmallFont, kHorizontalText, 5);
  SetTextJustify(kCentreText, kTopText);
  if (NoCoprocessor != 1) {
    WaitKeyOrQuit();
    return;
  }
  OutTextXY(mid, 220, "No 80x87 - Lumo Will Use Lowres Plots For > Speed");
  OutTextXY(mid, 250, "Do You Wish To Do Slower Hires Plots Anyway [Y/N]");
  // The answer is read as it comes: no flush before it, and Esc is just another "no".
  const char answer = UpCase(static_cast<char>(ReadKey()));
  if (answer == 'Y') {
    HiresPlots = 1;
    NoCoprocessor = 0;
  }
}

}  // namespace

void ShowCaption(const std::string& caption) {
  // The colour is drawn on every call, also when the fixed caption colour overrides it.
  const auto colour = static_cast<uint16_t>(Random(GetMaxColor()) + 1);
  SetColor(FixedCaptionColour != 0 ? 1 : colour);
  ClearDevice();
  SetTextStyle(kSmallFont, kHorizontalText, 5);
  SetTextJustify(kCentreText, kTopText);
  FullScreenViewport();
  OutTextXY(static_cast<int16_t>(GetMaxX() / 2), 2, caption);
  SetViewPort(0, CaptionBand(), GetMaxX(), static_cast<int16_t>(GetMaxY() - CaptionBand()), true);
  DrawViewportBorder();
  SetViewPort(1, static_cast<int16_t>(CaptionBand() + 1), static_cast<int16_t>(GetMaxX() - 1),
              static_cast<int16_t>(GetMaxY() - (CaptionBand() + 1)), true);

  ShowEvent event;
  event.kind = EventKind::Caption;
  event.text = caption;
  Emit(event);
}

void DrawViewportBorder() {
  SetLineStyle(kSolidLine, 0, kNormalWidth);
  ViewPortType viewport;
  GetViewSettings(viewport);
  Rectangle(0, 0, static_cast<int16_t>(viewport.x2 - viewport.x1),
            static_cast<int16_t>(viewport.y2 - viewport.y1));
}

void FullScreenViewport() {
  SetViewPort(0, 0, GetMaxX(), GetMaxY(), true);
}

void FlushKeyboard() {
  Registers regs;
  regs.setAh(0x0C);
  regs.setAl(0);
  Intr(0x21, regs);
}

void WaitKeyOrQuit() {
  FlushKeyboard();
  SpinOnKeyPressed();
  if (ReadKey() == kEscKey) QuitToDos();
}

void CheckQuitKey() {
  if (ReadKey() == kEscKey) QuitToDos();
  FlushKeyboard();
}

void LookForQuitKey() {
  ShowEvent event;
  event.kind = EventKind::KeyForEscOnly;
  Emit(event);
  CheckQuitKey();
}

void QuitToDos() {
  CloseGraph();
  TextMode(SavedTextMode);
  Halt(0);
}

void TitleCard(const std::string& first, const std::string& second, uint16_t font) {
  DrawCardLines(first, second, font);
  WaitKeyOrQuit();
  ClearDevice();
}

void PlotTitleCard(const std::string& first, const std::string& second, uint16_t font) {
  DrawCardLines(first, second, font);
  AskForHighResolution();
  ClearDevice();
}

void HummingbirdRefusalCard(int16_t kb) {
  const std::string size = IntToStr(kb).substr(0, 3);
  const int16_t mid = static_cast<int16_t>(GetMaxX() / 2);
  const std::string detected =
      kb == -1 ? "LUMO Has Detected An EGA Memory Error" : "LUMO Has Detected : EGA " + size + "k";
  ShowCaption("");
  EmitCard("Sorry - The Hummingbird Animation Requires", detected);
  SetColor(static_cast<uint16_t>(Random(GetMaxColor()) + 1));
  SetTextStyle(kTriplexFont, kHorizontalText, 3);
  SetTextJustify(kCentreText, kTopText);
  OutTextXY(mid, 100, "Sorry - The Hummingbird Animation Requires");
  OutTextXY(mid, 150, "EGA 256k Or VGA For 4 Page Animation.");
  OutTextXY(mid, 200, detected);
  WaitKeyOrQuit();
  ClearDevice();
}

void EgaMemorySize(int16_t& kb) {
  Registers regs;
  regs.setAh(0x12);
  regs.setBl(0x10);
  Intr(0x10, regs);
  switch (regs.bl()) {
    case 0:
      kb = 64;
      break;
    case 1:
      kb = 128;
      break;
    case 2:
      kb = 192;
      break;
    case 3:
      kb = 256;
      break;
    default:
      kb = -1;
      break;
  }
}

}  // namespace lumo
