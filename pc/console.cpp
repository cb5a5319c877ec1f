// Console and machine services answered by the emulated PC. The keyboard is a 15-entry type-ahead
// buffer filled by the display back end at each retrace; ReadKey waits by letting the emulated
// clock run to the next retrace. Halt runs the exit-procedure chain and then unwinds by exception
// to RunProgram, so a whole program can run inside a test and every buffer is freed by its owner.
#include "pc/console.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <optional>

#include "kernel/cost.h"
#include "pc/clock.h"
#include "pc/events.h"
#include "pc/machine.h"

namespace lumo {

namespace {

// ---- Keyboard ----

constexpr size_t kTypeAhead = 15;

struct Keyboard {
  std::array<PcKey, kTypeAhead> ring{};
  size_t head = 0;
  size_t count = 0;
  std::optional<uint8_t> heldScan;  // the second byte of an extended key already half read
  bool noticed = false;             // a KeyPressed has answered yes since the last read

  PcKey Pop() {
    const PcKey key = ring[head];
    head = (head + 1) % kTypeAhead;
    --count;
    return key;
  }
};

Keyboard& Keys() {
  thread_local Keyboard keyboard;
  return keyboard;
}

void EmitKey(EventKind kind, uint8_t key) {
  ShowEvent event;
  event.kind = kind;
  event.key = key;
  Emit(event);
}

// ---- Random numbers ----

constexpr uint32_t kRandomFactor = 134775813u;

uint32_t& Seed() {
  thread_local uint32_t seed = 0;
  return seed;
}

uint32_t NextSeed() {
  uint32_t& seed = Seed();
  seed = seed * kRandomFactor + 1u;
  return seed;
}

// ---- Numbers ----

// Results beyond the 32-bit range (and NaN) are not representable; keep them in range rather than
// convert out of range, which C++ leaves undefined.
int32_t SaturateToInt32(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (x <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(x);
}

// ---- Text screen and exit ----

struct TextScreen {
  uint16_t mode = kColourText80;
  std::vector<std::string>* capture = nullptr;
  bool captureLineOpen = false;
};

TextScreen& Text() {
  thread_local TextScreen screen;
  return screen;
}

// Whether the terminal is the program's to clear is the process's choice, not one run's.
std::atomic<bool> clearsTerminal{true};

ExitProcedure& ExitProc() {
  thread_local ExitProcedure proc = nullptr;
  return proc;
}

// Each procedure is taken off the chain before it runs, so it runs once even if it halts; it may
// put back the one it replaced, which then runs next.
void RunExitProcedures() {
  ExitProcedure& current = ExitProc();
  while (ExitProcedure proc = current) {
    current = nullptr;
    proc();
  }
}

// ---- Emulated memory ----

// Where the interrupt 67h vector points: the EMS driver's code segment when one is loaded, the
// BIOS's dummy interrupt return otherwise.
constexpr uint16_t kEmsDriverSegment = 0xC800;
constexpr uint16_t kBiosSegment = 0xF000;
constexpr uint16_t kDeviceNameOffset = 10;
constexpr std::array<char, 8> kEmsDeviceName = {'E', 'M', 'M', 'X', 'X', 'X', 'X', '0'};

void GetInterruptVector(Registers& regs) {
  if (regs.al() == 0x67) {
    regs.es = CurrentMachine().emsPresent ? kEmsDriverSegment : kBiosSegment;
    regs.bx = 0x0000;
  } else {
    regs.es = kBiosSegment;
    regs.bx = 0xFF53;  // the BIOS's dummy interrupt return
  }
}

void EgaInformation(Registers& regs) {
  if (regs.bl() != 0x10) return;
  const MachineProfile& machine = CurrentMachine();
  regs.setBl(machine.egaInfoBl);
  if (machine.egaInfoBl <= 3) regs.setBh(machine.detectedDriver == kDriverEgaMono ? 1 : 0);
}

void EmsCall(Registers& regs) {
  const MachineProfile& machine = CurrentMachine();
  // Without a driver the vector leads to a bare interrupt return: nothing changes.
  if (!machine.emsPresent) return;
  if (regs.ah() != 0x42) {
    regs.setAh(0x84);  // function not defined
    return;
  }
  regs.setAh(machine.emsStatus);
  if (machine.emsStatus == 0) {
    regs.dx = machine.emsTotalPages;
    regs.bx = machine.emsFreePages;
  }
}

}  // namespace

// ---- Keyboard ----

bool KeyPressed() {
  ReportWork(Work::ConsoleCall);
  Keyboard& k = Keys();
  const bool waiting = k.count > 0 || k.heldScan.has_value();
  // The first poll that finds a key is when the item ends for the viewer, even if the item clears
  // the screen before it reads the key, so observers are told then, once per key.
  if (waiting && !k.noticed) {
    k.noticed = true;
    EmitKey(EventKind::KeyNoticed, k.heldScan.has_value() ? *k.heldScan : k.ring[k.head].ascii);
  }
  return waiting;
}

void SpinOnKeyPressed() {
  while (!KeyPressed()) {
    const uint64_t idlePolls = std::min<uint64_t>(UnitsBeforeDeadline(Work::ConsoleCall),
                                                  std::numeric_limits<uint32_t>::max());
    if (idlePolls > 0) ReportWork(Work::ConsoleCall, static_cast<uint32_t>(idlePolls));
  }
}

uint8_t ReadKey() {
  ReportWork(Work::ConsoleCall);
  Keyboard& k = Keys();
  uint8_t byte = 0;
  if (k.heldScan.has_value()) {
    byte = *k.heldScan;
    k.heldScan.reset();
  } else {
    while (k.count == 0) {
      if (!KeysCanArrive()) throw StopRequest{};
      WaitForNextRetrace();
    }
    const PcKey key = k.Pop();
    if (key.ascii == 0) k.heldScan = key.scan;
    byte = key.ascii;
  }
  NoteKeyActivity();
  k.noticed = false;
  EmitKey(EventKind::KeyRead, byte);
  return byte;
}

bool PushKey(PcKey key) {
  Keyboard& k = Keys();
  if (k.count == kTypeAhead) return false;
  k.ring[(k.head + k.count) % kTypeAhead] = key;
  ++k.count;
  NoteKeyActivity();
  EmitKey(EventKind::KeyPressed, key.ascii);
  return true;
}

bool KeyWaiting() {
  const Keyboard& k = Keys();
  return k.count > 0 || k.heldScan.has_value();
}

void ClearKeyBuffer() {
  Keyboard& k = Keys();
  k.head = 0;
  k.count = 0;
  k.noticed = k.heldScan.has_value() && k.noticed;
}

void ResetKeyboard() {
  Keys() = Keyboard{};
}

// ---- Time ----

void Delay(uint16_t ms) {
  ChargeMicros(uint64_t{ms} * 1000);
}

// ---- Random numbers ----

void Randomize() {
  // DOS reports the time as CH:CL hours and minutes, DH:DL seconds and hundredths, and the seed
  // is CX in its high half and DX in its low half.
  const uint32_t cs = TimeOfDayCs();
  const uint32_t hours = cs / 360000u;
  const uint32_t minutes = cs / 6000u % 60u;
  const uint32_t seconds = cs / 100u % 60u;
  const uint32_t hundredths = cs % 100u;
  Seed() = (hours << 24) | (minutes << 16) | (seconds << 8) | hundredths;
}

uint16_t Random(uint16_t n) {
  const uint32_t high = NextSeed() >> 16;
  if (n == 0) return 0;
  return static_cast<uint16_t>(high % n);
}

double RandomReal() {
  return static_cast<double>(NextSeed()) / 4294967296.0;
}

int32_t GetRandSeed() {
  return static_cast<int32_t>(Seed());
}

void SetRandSeed(int32_t seed) {
  Seed() = static_cast<uint32_t>(seed);
}

// ---- Numbers ----

int32_t Round(double x) {
  // rint rounds halves to even in the default rounding mode, which the program never changes.
  return SaturateToInt32(std::rint(x));
}

int32_t Trunc(double x) {
  return SaturateToInt32(std::trunc(x));
}

// ---- Text conversions ----

std::string IntToStr(int64_t value) {
  return std::to_string(value);
}

char UpCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// ---- Memory for images ----

MemBlock GetMem(uint32_t size) {
  MemBlock block;
  block.bytes = std::make_unique<uint8_t[]>(size);
  block.size = size;
  return block;
}

void FreeMem(MemBlock& block, uint32_t /*size*/) {
  block.bytes.reset();
  block.size = 0;
}

// ---- Text screen ----

void TextMode(uint16_t mode) {
  Text().mode = mode;
}

uint16_t LastMode() {
  return Text().mode;
}

void SetTerminalClearing(bool on) {
  clearsTerminal = on;
}

void ClrScr() {
  TextScreen& t = Text();
  if (t.capture != nullptr) return;
  if (clearsTerminal && isatty(STDOUT_FILENO) != 0) {
    std::cout << "\x1b[2J\x1b[H" << std::flush;
  }
}

void WriteText(const std::string& text) {
  TextScreen& t = Text();
  if (t.capture != nullptr) {
    if (!t.captureLineOpen) t.capture->emplace_back();
    t.capture->back() += text;
    t.captureLineOpen = true;
    return;
  }
  std::cout << text << std::flush;
}

void WriteLine(const std::string& text) {
  TextScreen& t = Text();
  if (t.capture != nullptr) {
    WriteText(text);
    t.captureLineOpen = false;
    return;
  }
  std::cout << text << '\n' << std::flush;
}

void SetDirectVideo(bool /*on*/) {
  // Lines reach the terminal the same way whichever path the PC would have written them by.
}

void SetConsoleCapture(std::vector<std::string>* lines) {
  TextScreen& t = Text();
  t.capture = lines;
  t.captureLineOpen = false;
}

// ---- Exit ----

ExitProcedure GetExitProc() {
  return ExitProc();
}

void SetExitProc(ExitProcedure proc) {
  ExitProc() = proc;
}

void Halt(uint16_t code) {
  RunExitProcedures();
  ShowEvent event;
  event.kind = EventKind::Exit;
  event.code = code;
  Emit(event);
  throw HaltRequest{code};
}

int RunProgram(const std::function<void()>& body) {
  // A program starts with no exit procedures; one left from a run that was stopped must not run.
  SetExitProc(nullptr);
  try {
    body();
  } catch (const HaltRequest& halt) {
    SetExitProc(nullptr);
    return halt.code;
  } catch (const StopRequest&) {
    // The observer ended the run; the program did not, so its way out does not run.
    SetExitProc(nullptr);
    throw;
  } catch (...) {
    // A fault still passes through the exit procedures, so graphics is closed before it is
    // reported.
    RunExitProcedures();
    throw;
  }
  SetExitProc(nullptr);
  return 0;
}

// ---- Software interrupts and memory ----

void Intr(uint8_t interrupt, Registers& regs) {
  ReportWork(Work::ConsoleCall);
  switch (interrupt) {
    case 0x21:
      if (regs.ah() == 0x0C) {
        ClearKeyBuffer();
      } else if (regs.ah() == 0x35) {
        GetInterruptVector(regs);
      }
      break;
    case 0x10:
      if (regs.ah() == 0x12) EgaInformation(regs);
      break;
    case 0x67:
      EmsCall(regs);
      break;
    default:
      break;
  }
}

uint8_t PeekByte(uint16_t segment, uint16_t offset) {
  if (segment == kEmsDriverSegment && CurrentMachine().emsPresent && offset >= kDeviceNameOffset &&
      offset < kDeviceNameOffset + kEmsDeviceName.size()) {
    return static_cast<uint8_t>(kEmsDeviceName[offset - kDeviceNameOffset]);
  }
  return 0;
}

}  // namespace lumo
