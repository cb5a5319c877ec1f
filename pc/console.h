// Console and machine services: keyboard, delay, random numbers, numbers, text screen, exit.
//
// These are the services a PC program of the show's day took from its run time, DOS and the BIOS,
// answered here from the emulated machine (machine.h) and the emulated clock (clock.h). The key
// buffer holds 15 entries like the PC's; an extended key is one entry that ReadKey delivers as 0
// followed by its scan code. Halt runs the exit procedures and then unwinds to whoever started the
// show (RunProgram), so the whole show can run inside a test.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/arithmetic.h"

namespace lumo {

// ---- Keyboard ----

inline constexpr uint8_t kEscKey = 27;
inline constexpr uint8_t kEnterKey = 13;

// One key as the BIOS holds it: an ASCII code, or 0 with a scan code for an extended key.
struct PcKey {
  uint8_t ascii = 0;
  uint8_t scan = 0;
};

bool KeyPressed();
// The loop `while (!KeyPressed()) {}` with which the show waits for a key, exactly: the same
// polls at the same emulated times. Keys arrive only at retraces, so the polls that stay short of
// the next one all answer no, and they are charged in one step.
void SpinOnKeyPressed();
uint8_t ReadKey();
// Puts a key into the type-ahead buffer; false when the buffer's 15 entries are full and the key
// is dropped. The display back ends call this when they collect keys.
bool PushKey(PcKey key);
// Whether a key waits (in the buffer, or the scan code ReadKey holds back). Unlike KeyPressed it
// costs no emulated time and tells no observer, so a back end may ask it at every retrace.
bool KeyWaiting();
// Empties the type-ahead buffer, but not the scan code ReadKey holds back.
void ClearKeyBuffer();
// Empties the buffer and the held-back scan code, for the start of a run.
void ResetKeyboard();

// ---- Time ----

void Delay(uint16_t ms);

// ---- Random numbers ----

void Randomize();
uint16_t Random(uint16_t n);  // 0..n-1, and 0 for n = 0
double RandomReal();          // 0 <= r < 1
int32_t GetRandSeed();
void SetRandSeed(int32_t seed);

// ---- Numbers ----

int32_t Round(double x);  // to nearest, halves to even
int32_t Trunc(double x);  // towards zero
// The wrap-around conversions for arithmetic that the show does in 16 bits (Wrap16, WrapU16,
// Wrap8, Wrap32) are the kernel's, from kernel/arithmetic.h.

// ---- Text conversions ----

std::string IntToStr(int64_t value);  // shortest decimal text
char UpCase(char c);

// ---- Memory for images ----

struct MemBlock {
  std::unique_ptr<uint8_t[]> bytes;
  uint32_t size = 0;
  uint8_t* get() const { return bytes.get(); }
};
MemBlock GetMem(uint32_t size);
void FreeMem(MemBlock& block, uint32_t size);

// ---- Text screen ----

inline constexpr uint16_t kColourText80 = 3;

void TextMode(uint16_t mode);
uint16_t LastMode();  // the text mode in force
void ClrScr();
void WriteText(const std::string& text);  // at the cursor, no line break
void WriteLine(const std::string& text = "");
// Chose between writing the screen memory and going through the BIOS; the terminal has one way.
void SetDirectVideo(bool on);
// Sends console lines into `lines` (one entry per line, text written without a line break joins
// the next entry) instead of standard output; nullptr restores standard output. For the tests.
void SetConsoleCapture(std::vector<std::string>* lines);

// ---- Exit ----

using ExitProcedure = void (*)();
ExitProcedure GetExitProc();
void SetExitProc(ExitProcedure proc);

// Thrown by Halt after the exit procedures ran; RunProgram catches it.
struct HaltRequest {
  uint16_t code = 0;
};
[[noreturn]] void Halt(uint16_t code);

// Runs a whole program body and returns the exit code Halt gave (0 when the body returns).
int RunProgram(const std::function<void()>& body);

// ---- Software interrupts and memory ----

struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, ds = 0, es = 0, flags = 0;
  uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
  uint8_t al() const { return static_cast<uint8_t>(ax & 0xFF); }
  uint8_t bh() const { return static_cast<uint8_t>(bx >> 8); }
  uint8_t bl() const { return static_cast<uint8_t>(bx & 0xFF); }
  void setAh(uint8_t v) { ax = static_cast<uint16_t>((ax & 0x00FF) | (v << 8)); }
  void setAl(uint8_t v) { ax = static_cast<uint16_t>((ax & 0xFF00) | v); }
  void setBh(uint8_t v) { bx = static_cast<uint16_t>((bx & 0x00FF) | (v << 8)); }
  void setBl(uint8_t v) { bx = static_cast<uint16_t>((bx & 0xFF00) | v); }
};

// Emulates the DOS and BIOS calls the show makes: 21h/0Ch, 10h/12h with BL = 10h, 21h/35h and
// 67h/42h. Other calls leave the registers unchanged.
void Intr(uint8_t interrupt, Registers& regs);
// A byte of the emulated PC's memory (the EMS driver's header is the only memory the show reads).
uint8_t PeekByte(uint16_t segment, uint16_t offset);

}  // namespace lumo
