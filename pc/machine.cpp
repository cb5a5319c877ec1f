// The emulated PCs. Each profile is one record of what the hardware answers; the default is the
// nearest equivalent of a modern PC (a VGA with 256 KB, an 80386 with an 80387, no expanded
// memory). The processor and coprocessor kinds are stored as the behaviours the show's own probe
// tests for, so choosing a profile steers the probe down each of its branches.
#include "pc/machine.h"

#include <array>

#include "kernel/graphics.h"

namespace lumo {

namespace {

// BL after the EGA information call on a BIOS without it: the subfunction number comes back.
constexpr uint8_t kNoEgaBios = 0x10;

// The two flag traits form three groups: stuck high nibble (8086, 80186, V20), neither trait (286)
// and settable NT/IOPL (386). Inside the first group one extra field marks the 80186 and another
// the V20. A field left out keeps the default CpuBehaviour gives it.
constexpr CpuBehaviour kCpu8086{.flagsHighNibbleStuck = true, .flagsNtIoplSettable = false};
constexpr CpuBehaviour kCpu80186{
    .flagsHighNibbleStuck = true, .flagsNtIoplSettable = false, .shiftCountMasked = true};
constexpr CpuBehaviour kCpuV20{
    .flagsHighNibbleStuck = true, .flagsNtIoplSettable = false, .mulKeepsZeroFlag = true};
constexpr CpuBehaviour kCpu286{.flagsHighNibbleStuck = false, .flagsNtIoplSettable = false};
constexpr CpuBehaviour kCpu386{.flagsHighNibbleStuck = false, .flagsNtIoplSettable = true};

constexpr FpuBehaviour kNoFpu{.present = false};
constexpr FpuBehaviour kFpu8087{.present = true, .interruptMaskSticks = true};
constexpr FpuBehaviour kFpu287{.present = true, .projectiveInfinity = true};
// Names neither of the two traits that mark the 8087 and the 80287, so it is what remains when a
// coprocessor is present and shows neither.
constexpr FpuBehaviour kFpu387{.present = true};

// The base of every profile: the other builders call this and then overwrite only what differs, so
// a value changed here reaches each profile that does not override it.
MachineProfile Vga(std::string name, std::string description) {
  MachineProfile m;
  m.name = std::move(name);
  m.description = std::move(description);
  m.detectedDriver = kDriverVga;
  m.detectedMode = kVgaHighMode;
  m.egaInfoBl = 3;
  m.cpu = kCpu386;
  m.fpu = kFpu387;
  m.refreshHz = 70;
  m.speed = SpeedClass::Pc386;
  return m;
}

// Replaces the video side only; processor, coprocessor and speed stay those of the default. With
// kNoEgaBios, EgaInformation writes 10h back into BL and, as that is above 3, leaves BH alone.
MachineProfile Adapter(std::string name, std::string description, int16_t driver, int16_t mode,
                       uint8_t egaInfoBl, uint16_t refreshHz) {
  MachineProfile m = Vga(std::move(name), std::move(description));
  m.detectedDriver = driver;
  m.detectedMode = mode;
  m.egaInfoBl = egaInfoBl;
  m.refreshHz = refreshHz;
  return m;
}

// Keeps the VGA answers and the 70 Hz refresh. The speed is passed separately because the
// processor behaviour does not determine it: pc486 pairs kCpu386 with SpeedClass::Pc486.
MachineProfile Processors(std::string name, std::string description, CpuBehaviour cpu,
                          FpuBehaviour fpu, SpeedClass speed) {
  MachineProfile m = Vga(std::move(name), std::move(description));
  m.cpu = cpu;
  m.fpu = fpu;
  m.speed = speed;
  return m;
}

// The status is what EmsCall returns in AH for function 42h. Page counts are handed over only when
// it is 0, so the 128 and 96 set here never reach the registers for ems-failing.
MachineProfile Ems(std::string name, std::string description, uint8_t status) {
  MachineProfile m = Vga(std::move(name), std::move(description));
  m.emsPresent = true;
  m.emsStatus = status;
  m.emsTotalPages = 128;  // 2 MB of 16 KB pages
  m.emsFreePages = 96;
  return m;
}

// The order matters at the front: DefaultMachine returns the first entry. Names must stay unique,
// because FindMachine stops at the first match.
std::vector<MachineProfile> BuildProfiles() {
  std::vector<MachineProfile> all;
  all.push_back(Vga("vga", "VGA, 256 KB, 80386 with 80387, no EMS (the default)"));
  all.push_back(Adapter("ega256", "EGA with 256 KB", kDriverEga, kEgaHighMode, 3, 60));
  all.push_back(Adapter("ega192", "EGA with 192 KB", kDriverEga, kEgaHighMode, 2, 60));
  all.push_back(Adapter("ega128", "EGA with 128 KB", kDriverEga, kEgaHighMode, 1, 60));
  all.push_back(Adapter("ega-bad-memory", "EGA whose BIOS gives no memory answer", kDriverEga,
                        kEgaHighMode, kNoEgaBios, 60));
  all.push_back(Adapter("ega64", "EGA with 64 KB", kDriverEga64, kEgaHighMode, 0, 60));
  // The one profile for which EgaInformation answers BH = 1, since that depends on the driver
  // being kDriverEgaMono.
  all.push_back(
      Adapter("egamono", "EGA on a monochrome monitor", kDriverEgaMono, kEgaMonoHighMode, 3, 50));
  all.push_back(Adapter("cga", "CGA", kDriverCga, kCgaHighMode, kNoEgaBios, 60));
  all.push_back(Adapter("none", "no graphics adapter", kNoGraphicsHardware, 0, kNoEgaBios, 60));

  MachineProfile pc8088 = Processors("pc8088", "VGA on an 8088 without coprocessor", kCpu8086,
                                     kNoFpu, SpeedClass::Pc8088);
  all.push_back(pc8088);
  all.push_back(Processors("8086-none", "8088/8086 without coprocessor", kCpu8086, kNoFpu,
                           SpeedClass::Pc8088));
  all.push_back(
      Processors("8086-8087", "8088/8086 with 8087", kCpu8086, kFpu8087, SpeedClass::Pc8088));
  all.push_back(Processors("80186-none", "80188/80186 without coprocessor", kCpu80186, kNoFpu,
                           SpeedClass::Pc8088));
  all.push_back(
      Processors("80186-8087", "80188/80186 with 8087", kCpu80186, kFpu8087, SpeedClass::Pc8088));
  all.push_back(Processors("v20-none", "NEC V20/V30 without coprocessor", kCpuV20, kNoFpu,
                           SpeedClass::Pc8088));
  all.push_back(
      Processors("v20-8087", "NEC V20/V30 with 8087", kCpuV20, kFpu8087, SpeedClass::Pc8088));
  all.push_back(
      Processors("286-none", "80286 without coprocessor", kCpu286, kNoFpu, SpeedClass::At286));
  all.push_back(Processors("286-287", "80286 with 80287", kCpu286, kFpu287, SpeedClass::At286));
  all.push_back(
      Processors("386-none", "80386 without coprocessor", kCpu386, kNoFpu, SpeedClass::Pc386));
  all.push_back(Processors("386-287", "80386 with 80287", kCpu386, kFpu287, SpeedClass::Pc386));
  all.push_back(Processors("386-387", "80386 with 80387", kCpu386, kFpu387, SpeedClass::Pc386));
  all.push_back(Processors("pc486", "80486 (the probe sees an 80386 with 80387)", kCpu386, kFpu387,
                           SpeedClass::Pc486));

  all.push_back(Ems("ems", "the default with an EMS manager, 128 pages, 96 free", 0));
  all.push_back(Ems("ems-failing", "an EMS manager whose page count call fails", 0x80));
  return all;
}

// Once a machine is selected, current points at selected inside the same object, so a copy of this
// state would still point into the original. Until then it is null and readers fall back to the
// default profile.
struct MachineState {
  const MachineProfile* current = nullptr;
  MachineProfile selected;
  bool displayAvailable = true;
};

// One state per thread: a selection made on one thread leaves the others on their own machine.
MachineState& Machine() {
  thread_local MachineState state;
  return state;
}

// The kernel answers DetectGraph from what the emulated PC tells it.
void PublishAdapter(const MachineState& state) {
  const MachineProfile& machine = state.current != nullptr ? *state.current : DefaultMachine();
  // An unavailable display hides only the adapter published to the kernel; the profile that
  // CurrentMachine returns keeps its own driver and mode.
  SetEmulatedAdapter(state.displayAvailable
                         ? EmulatedAdapter{machine.detectedDriver, machine.detectedMode}
                         : EmulatedAdapter{kNoGraphicsHardware, 0});
}

// Indexed by the numeric value of SpeedClass, so the order here must follow the enumerators.
constexpr std::array<const char*, 4> kSpeedNames = {"8088", "286", "386", "486"};

}  // namespace

// Built on the first call and never changed afterwards, so references and pointers into the table
// stay valid for the rest of the run and can be shared between threads.
const std::vector<MachineProfile>& MachineProfiles() {
  static const std::vector<MachineProfile> profiles = BuildProfiles();
  return profiles;
}

const MachineProfile& DefaultMachine() {
  return MachineProfiles().front();
}

// The match is exact, including case; an unknown name gives nullptr.
const MachineProfile* FindMachine(const std::string& name) {
  for (const MachineProfile& profile : MachineProfiles()) {
    if (profile.name == name) return &profile;
  }
  return nullptr;
}

// ResetClock takes its refresh rate from the current machine, so a selection has to come before it
// to count for that run.
void SelectMachine(const MachineProfile& machine) {
  MachineState& state = Machine();
  // A copy, so a caller may select a profile it built on the stack.
  state.selected = machine;
  state.current = &state.selected;
  PublishAdapter(state);
}

const MachineProfile& CurrentMachine() {
  const MachineState& state = Machine();
  return state.current != nullptr ? *state.current : DefaultMachine();
}

// The flag is kept apart from the profile, so it outlasts a later SelectMachine, which then still
// publishes no graphics hardware while the flag is false.
void SetDisplayAvailable(bool available) {
  Machine().displayAvailable = available;
  PublishAdapter(Machine());
}

bool DisplayAvailable() {
  return Machine().displayAvailable;
}

const char* SpeedClassName(SpeedClass speed) {
  const auto index = static_cast<size_t>(speed);
  return index < kSpeedNames.size() ? kSpeedNames[index] : "?";
}

// The inverse of SpeedClassName: "286" matches at index 1 and becomes the class with value 1. On
// failure speed is left as the caller set it.
bool ParseSpeedClass(const std::string& name, SpeedClass& speed) {
  for (size_t i = 0; i < kSpeedNames.size(); ++i) {
    if (name == kSpeedNames[i]) {
      speed = static_cast<SpeedClass>(i);
      return true;
    }
  }
  return false;
}

}  // namespace lumo
