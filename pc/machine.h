// The emulated PC: one record says what the adapter, the BIOS, the processor, the coprocessor and
// the expanded-memory manager answer, how fast the monitor refreshes and how fast the PC draws.
//
// The show's own probes (adapter detection, the EGA memory query, the processor tests) run their
// usual decision steps against the behaviours recorded here, so every branch of them can be
// reached by choosing a profile.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/graphics.h"

namespace lumo {

enum class SpeedClass : uint8_t { Pc8088, At286, Pc386, Pc486 };

// What the processor does in the four steps of the CPU class test.
struct CpuBehaviour {
  bool flagsHighNibbleStuck = false;  // loading flags 0 reads bits 12..15 back as ones (8086 class)
  bool flagsNtIoplSettable = true;    // bits 12..14 stay set when loaded (80386)
  bool shiftCountMasked = false;      // shift counts are masked to five bits (80186 family)
  bool mulKeepsZeroFlag = false;      // MUL leaves the zero flag as it was (NEC V20/V30)
};

// What the coprocessor does in the three steps of the coprocessor test.
struct FpuBehaviour {
  bool present = true;               // FNINIT/FNSTCW leaves 03h in the control word's high byte
  bool interruptMaskSticks = false;  // FDISI sets bit 7 of the control word (8087)
  bool projectiveInfinity = false;   // +inf compares equal to -inf (80287 default)
};

struct MachineProfile {
  std::string name;
  std::string description;
  int16_t detectedDriver = kDriverVga;  // what DetectGraph answers
  int16_t detectedMode = kVgaHighMode;
  uint8_t egaInfoBl = 3;  // BL after INT 10h AH=12h BL=10h (0..3 = 64..256 KB)
  CpuBehaviour cpu;
  FpuBehaviour fpu;
  bool emsPresent = false;
  uint16_t emsTotalPages = 0;
  uint16_t emsFreePages = 0;
  uint8_t emsStatus = 0;
  uint16_t refreshHz = 70;
  SpeedClass speed = SpeedClass::Pc386;
};

// The default machine of lumo: a VGA, 256 KB, 80386 with 80387, no EMS.
const MachineProfile& DefaultMachine();
// Every named profile, the default first.
const std::vector<MachineProfile>& MachineProfiles();
// nullptr when no profile has that name.
const MachineProfile* FindMachine(const std::string& name);

// The machine the services answer from. Selecting one resets nothing else.
void SelectMachine(const MachineProfile& machine);
const MachineProfile& CurrentMachine();

// When no display can be opened, DetectGraph answers -2 whatever the profile says.
void SetDisplayAvailable(bool available);
bool DisplayAvailable();

const char* SpeedClassName(SpeedClass speed);
bool ParseSpeedClass(const std::string& name, SpeedClass& speed);

}  // namespace lumo
