// The machine probes run against every processor, coprocessor and expanded-memory profile: the
// decision steps must reach each code, the names must follow the code, and NoCoprocessor must be
// set exactly when no coprocessor answers.
#include <gtest/gtest.h>

#include <string>

#include "framework/globals.h"
#include "framework/overlay_data.h"
#include "framework/probes.h"
#include "framework/startup.h"
#include "pc/console.h"
#include "pc/machine.h"
#include "show/show.h"

namespace lumo {
namespace {

// Checks the processor and expanded-memory probes against machine profiles that SelectMachine puts
// in place. The selected profile is state shared by the whole test program, so a test that picks
// another one must put the default back before the next test runs. Processor cases come from a
// table and pass through one parameterised test, which compares the numeric code first and then
// the names and flag. The expanded-memory tests loop over profiles by name and also issue the
// interrupts directly.
struct ProcessorCase {
  const char* machine;
  // The last digit is the coprocessor (0 none, 1 8087, 2 80287, 3 80387) and the digits before it
  // the processor: 382 is an 80386 with an 80287.
  uint16_t code;
  const char* cpuName;
  const char* fpuName;
  uint8_t noCoprocessor;
};

class ProcessorProbe : public ::testing::TestWithParam<ProcessorCase> {
 protected:
  // Runs even when an ASSERT ends the test body early, so a failed case does not leave its profile
  // selected.
  void TearDown() override { SelectMachine(DefaultMachine()); }
};

TEST_P(ProcessorProbe, CodeNamesAndCoprocessorFlag) {
  const ProcessorCase& c = GetParam();
  const MachineProfile* machine = FindMachine(c.machine);
  ASSERT_NE(machine, nullptr);
  SelectMachine(*machine);
  EXPECT_EQ(ProcessorCode(), c.code);
  // 7 is neither 0 nor 1, so a call that left the flag alone would fail in every case.
  NoCoprocessor = 7;  // set on every call, whatever it was
  std::string cpuName = "stale";
  std::string fpuName = "stale";
  DescribeProcessors(cpuName, fpuName);
  EXPECT_EQ(cpuName, c.cpuName);
  EXPECT_EQ(fpuName, c.fpuName);
  // The longest name in the table, INTEL 80188/80186, takes 17 characters.
  EXPECT_LE(cpuName.size(), 18u);
  EXPECT_EQ(NoCoprocessor, c.noCoprocessor);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, ProcessorProbe,
    ::testing::Values(ProcessorCase{"vga", 383, "INTEL 80386", "INTEL 80387", 0},
                      ProcessorCase{"pc8088", 80, "INTEL 8088/8086", "None", 1},
                      ProcessorCase{"8086-8087", 81, "INTEL 8088/8086", "INTEL 8087", 0},
                      ProcessorCase{"80186-none", 180, "INTEL 80188/80186", "None", 1},
                      ProcessorCase{"80186-8087", 181, "INTEL 80188/80186", "INTEL 8087", 0},
                      ProcessorCase{"v20-none", 200, "NEC V20/V30", "None", 1},
                      ProcessorCase{"v20-8087", 201, "NEC V20/V30", "INTEL 8087", 0},
                      ProcessorCase{"286-none", 280, "INTEL 80286", "None", 1},
                      ProcessorCase{"286-287", 282, "INTEL 80286", "INTEL 80287", 0},
                      ProcessorCase{"386-none", 380, "INTEL 80386", "None", 1},
                      ProcessorCase{"386-287", 382, "INTEL 80386", "INTEL 80287", 0},
                      ProcessorCase{"386-387", 383, "INTEL 80386", "INTEL 80387", 0},
                      ProcessorCase{"pc486", 383, "INTEL 80386", "INTEL 80387", 0}),
    [](const ::testing::TestParamInfo<ProcessorCase>& param) {
      std::string name = param.param.machine;
      for (char& ch : name) {
        // GoogleTest accepts only letters, digits and underscores in these names, so 8086-8087
        // becomes 8086_8087.
        if (ch == '-') ch = '_';
      }
      return name;
    });

TEST(ProcessorProbe, BehavioursOutsideTheKnownFamiliesStillGiveACode) {
  // A processor whose flags behave like an 8086 but that also masks shift counts and keeps the
  // zero flag: the shift test comes first, so it counts as an 80186.
  MachineProfile odd = DefaultMachine();
  odd.cpu = CpuBehaviour{.flagsHighNibbleStuck = true,
                         .flagsNtIoplSettable = false,
                         .shiftCountMasked = true,
                         .mulKeepsZeroFlag = true};
  odd.fpu = FpuBehaviour{.present = true, .interruptMaskSticks = true, .projectiveInfinity = true};
  SelectMachine(odd);
  // 180 for the processor plus 1 for an 8087.
  EXPECT_EQ(ProcessorCode(), 181);
  SelectMachine(DefaultMachine());
}

struct EmsCase {
  const char* machine;
  bool present;
  uint16_t status;
  uint16_t total;
  uint16_t free;
};

TEST(EmsProbe, DriverNameAndPageCounts) {
  const EmsCase cases[] = {
      {"vga", false, 0, 0, 0},
      {"ems", true, 0, 128, 96},
      {"ems-failing", true, 0x80, 0, 0},
  };
  for (const EmsCase& c : cases) {
    SCOPED_TRACE(c.machine);
    SelectMachine(*FindMachine(c.machine));
    EXPECT_EQ(EmsDriverPresent(), c.present);
    if (!c.present) continue;
    // A value no case expects, so a count that was never written shows up.
    uint16_t total = 0xAAAA;
    uint16_t free = 0xAAAA;
    EXPECT_EQ(EmsPageCounts(total, free), c.status);
    if (c.status == 0) {
      EXPECT_EQ(total, c.total);
      EXPECT_EQ(free, c.free);
    }
  }
  SelectMachine(DefaultMachine());
}

TEST(EmsProbe, TheVectorSegmentHoldsTheDriverNameOnlyWithADriver) {
  for (const char* machine : {"vga", "ems"}) {
    SCOPED_TRACE(machine);
    SelectMachine(*FindMachine(machine));
    Registers regs;
    // DOS function 35h returns the vector of the interrupt in AL, here 67h, in ES:BX.
    regs.ax = 0x3567;
    Intr(0x21, regs);
    std::string name;
    // A DOS device driver's header holds its eight-character name at offset 10, so only the
    // segment matters and BX is ignored.
    for (uint16_t i = 0; i < 8; ++i) name += static_cast<char>(PeekByte(regs.es, 10 + i));
    EXPECT_EQ(name == "EMMXXXX0", CurrentMachine().emsPresent) << name;
    // The bytes around the name are not part of it.
    EXPECT_NE(PeekByte(regs.es, 9), 'E');
  }
  SelectMachine(DefaultMachine());
}

TEST(EmsProbe, WithoutADriverTheEmsCallChangesNoRegister) {
  SelectMachine(DefaultMachine());
  Registers regs;
  // Function 42h returns the free pages in BX, the total in DX and a status in AH, so all three
  // registers start with values that an answer would disturb.
  regs.ax = 0x4200;
  regs.bx = 0x1234;
  regs.dx = 0x5678;
  Intr(0x67, regs);
  EXPECT_EQ(regs.ax, 0x4200);
  EXPECT_EQ(regs.bx, 0x1234);
  EXPECT_EQ(regs.dx, 0x5678);
}

}  // namespace
}  // namespace lumo
