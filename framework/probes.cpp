// The machine probes: expanded memory through the DOS and EMS calls, and the processor and
// coprocessor through their identification tests. The tests run their decision steps on small
// emulated instructions whose results come from the current machine profile, so each branch
// answers exactly as the processor family it stands for would.
#include "framework/probes.h"

#include "framework/globals.h"
#include "pc/console.h"
#include "pc/machine.h"

namespace lumo {

namespace {

constexpr uint16_t kCpu8086 = 80, kCpu80186 = 180, kCpuV20 = 200, kCpu286 = 280, kCpu386 = 380;
constexpr uint16_t kFpuNone = 0, kFpu8087 = 1, kFpu287 = 2, kFpu387 = 3;

constexpr uint16_t kFlagsHighNibble = 0xF000;
constexpr uint16_t kFlagsNtIopl = 0x7000;
constexpr uint16_t kZeroFlag = 0x0040;

// The processor as the probe sees it: a flags register and the instructions the test executes.
struct EmulatedCpu {
  const CpuBehaviour& behaviour;
  uint16_t flags = 0x0002;

  // POPF then PUSHF: the flags word that reads back after loading `value`.
  uint16_t LoadAndReadFlags(uint16_t value) {
    flags = value;
    if (behaviour.flagsHighNibbleStuck) {
      flags |= kFlagsHighNibble;
    } else if (!behaviour.flagsNtIoplSettable) {
      flags &= static_cast<uint16_t>(~kFlagsHighNibble);  // real mode keeps NT and IOPL clear
    } else {
      flags &= static_cast<uint16_t>(~0x8000u);
    }
    return flags;
  }

  // SHL AX, CL.
  uint16_t ShiftLeft(uint16_t value, uint8_t count) {
    const unsigned effective = behaviour.shiftCountMasked ? (count & 0x1Fu) : count;
    return effective >= 16 ? uint16_t{0} : static_cast<uint16_t>(value << effective);
  }

  // MUL AL: AX = AL * AL; the zero flag is undefined after it and the families differ.
  uint16_t MultiplyAl(uint8_t al) {
    const auto product = static_cast<uint16_t>(al * al);
    if (!behaviour.mulKeepsZeroFlag) {
      flags = static_cast<uint16_t>(product == 0 ? (flags | kZeroFlag) : (flags & ~kZeroFlag));
    }
    return product;
  }
};

uint16_t CpuClassCode(const CpuBehaviour& behaviour) {
  EmulatedCpu cpu{behaviour};
  const uint16_t saved = cpu.flags;
  uint16_t code = 0;
  if ((cpu.LoadAndReadFlags(0) & kFlagsHighNibble) != kFlagsHighNibble) {
    code = (cpu.LoadAndReadFlags(kFlagsNtIopl) & kFlagsNtIopl) != 0 ? kCpu386 : kCpu286;
  } else if (cpu.ShiftLeft(0xFFFF, 0x21) != 0) {
    code = kCpu80186;
  } else {
    cpu.flags |= kZeroFlag;  // XOR AL, AL
    cpu.MultiplyAl(0x40);
    code = (cpu.flags & kZeroFlag) != 0 ? kCpuV20 : kCpu8086;
  }
  cpu.flags = saved;
  return code;
}

// The coprocessor as the probe sees it: its control and status words.
struct EmulatedFpu {
  const FpuBehaviour& behaviour;
  uint16_t control = 0;

  void Init() {  // FNINIT
    if (behaviour.present) control = 0x037F;
  }
  // FNSTCW into a word whose high byte the caller cleared.
  uint16_t StoreControl(uint16_t scratch) const { return behaviour.present ? control : scratch; }
  void LoadControl(uint16_t value) {  // FLDCW
    if (behaviour.present) control = value;
  }
  void DisableInterrupts() {  // FDISI: only the 8087 knows it
    if (behaviour.present && behaviour.interruptMaskSticks) control |= 0x0080;
  }
  // FLD1, FLDZ, FDIV, FLD ST, FCHS, FCOMPP, FSTSW: does +inf compare equal to -inf?
  bool InfinitiesCompareEqual() const { return behaviour.projectiveInfinity; }
};

uint16_t CoprocessorCode(const FpuBehaviour& behaviour) {
  EmulatedFpu fpu{behaviour};
  fpu.Init();
  const uint16_t stored = fpu.StoreControl(0x005A);
  if ((stored >> 8) != 0x03) return kFpuNone;
  fpu.LoadControl(static_cast<uint16_t>(stored & ~0x0080u));
  fpu.DisableInterrupts();
  if ((fpu.StoreControl(0) & 0x0080) != 0) return kFpu8087;
  fpu.Init();
  return fpu.InfinitiesCompareEqual() ? kFpu287 : kFpu387;
}

}  // namespace

bool EmsDriverPresent() {
  Registers regs;
  regs.ax = 0x3567;
  Intr(0x21, regs);
  std::string name;
  for (uint16_t i = 0; i < 8; ++i) {
    name += static_cast<char>(PeekByte(regs.es, static_cast<uint16_t>(10 + i)));
  }
  return name == "EMMXXXX0";
}

uint16_t EmsPageCounts(uint16_t& total, uint16_t& free) {
  Registers regs;
  regs.setAh(0x42);
  Intr(0x67, regs);
  total = regs.dx;
  free = regs.bx;
  return regs.ah();
}

uint16_t ProcessorCode() {
  const MachineProfile& machine = CurrentMachine();
  return static_cast<uint16_t>(CpuClassCode(machine.cpu) + CoprocessorCode(machine.fpu));
}

void DescribeProcessors(std::string& cpuName, std::string& fpuName) {
  NoCoprocessor = 0;
  const uint16_t code = ProcessorCode();
  switch (code / 10) {
    case 8:
      cpuName = "INTEL 8088/8086";
      break;
    case 18:
      cpuName = "INTEL 80188/80186";
      break;
    case 20:
      cpuName = "NEC V20/V30";
      break;
    case 28:
      cpuName = "INTEL 80286";
      break;
    case 38:
      cpuName = "INTEL 80386";
      break;
    default:
      cpuName = "Unknown";
      break;
  }
  switch (code % 10) {
    case 0:
      fpuName = "None";
      NoCoprocessor = 1;
      break;
    case 1:
      fpuName = "INTEL 8087";
      break;
    case 2:
      fpuName = "INTEL 80287";
      break;
    case 3:
      fpuName = "INTEL 80387";
      break;
    default:
      fpuName = "Unknown";
      NoCoprocessor = 1;
      break;
  }
}

}  // namespace lumo
