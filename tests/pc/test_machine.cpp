// The machine profiles: every name the tests and the capture tool use is there and unique, the
// adapter answers come from the profile (and -2 without a display), and the EGA information call
// answers BL as the profile says.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "kernel/graphics.h"
#include "pc/console.h"
#include "pc/machine.h"

namespace lumo {
namespace {

// The selected machine and the display flag outlive a test, so both are put back for the tests
// that follow.
class MachineTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SelectMachine(DefaultMachine());
    SetDisplayAvailable(true);
  }
};

TEST_F(MachineTest, TheDefaultIsAVgaThreeEightySixWithoutEms) {
  const MachineProfile& m = DefaultMachine();
  EXPECT_EQ(m.name, "vga");
  // Comparing addresses shows that the default is the first list entry itself and not an equal
  // copy.
  EXPECT_EQ(&MachineProfiles().front(), &m);
  EXPECT_EQ(m.detectedDriver, kDriverVga);
  EXPECT_EQ(m.egaInfoBl, 3);
  EXPECT_FALSE(m.emsPresent);
  EXPECT_EQ(m.refreshHz, 70);
  EXPECT_EQ(m.speed, SpeedClass::Pc386);
  EXPECT_EQ(CurrentMachine().name, "vga");
}

TEST_F(MachineTest, NamesAreUniqueAndFindable) {
  std::set<std::string> names;
  for (const MachineProfile& m : MachineProfiles()) {
    // The insertion reports false for a name already in the set, which is how a duplicate shows
    // up.
    EXPECT_TRUE(names.insert(m.name).second) << m.name;
    EXPECT_EQ(FindMachine(m.name), &m);
    EXPECT_FALSE(m.description.empty()) << m.name;
    EXPECT_GT(m.refreshHz, 0) << m.name;
  }
  for (const char* needed : {"vga", "ega256", "ega128", "ega-bad-memory", "ega64", "egamono", "cga",
                             "none", "pc8088", "ems"}) {
    EXPECT_NE(FindMachine(needed), nullptr) << needed;
  }
  EXPECT_EQ(FindMachine("c64"), nullptr);
  EXPECT_EQ(FindMachine(""), nullptr);
}

struct AdapterCase {
  const char* machine;
  int16_t driver;
  int16_t egaInfoBl;  // BL after INT 10h AH=12h BL=10h
  uint16_t refreshHz;
};

TEST_F(MachineTest, AdapterAnswersComeFromTheProfile) {
  // In the EGA information call BL counts memory: 0 is 64K, 1 is 128K and 3 is 256K. 0x10 is the
  // value the caller passed in, so those rows expect BL to come back as it went in.
  const AdapterCase cases[] = {
      {"vga", 9, 3, 70},    {"ega256", 3, 3, 60},   {"ega128", 3, 1, 60},
      {"ega64", 4, 0, 60},  {"egamono", 5, 3, 50},  {"ega-bad-memory", 3, 0x10, 60},
      {"cga", 1, 0x10, 60}, {"none", -2, 0x10, 60},
  };
  for (const AdapterCase& c : cases) {
    SCOPED_TRACE(c.machine);
    // FindMachine gives null for an unknown name, so each machine in the table must exist in the
    // profile list.
    SelectMachine(*FindMachine(c.machine));
    int16_t driver = 0;
    int16_t mode = 0;
    DetectGraph(driver, mode);
    EXPECT_EQ(driver, c.driver);
    Registers regs;
    regs.setAh(0x12);
    regs.setBl(0x10);
    Intr(0x10, regs);
    EXPECT_EQ(regs.bl(), c.egaInfoBl);
    EXPECT_EQ(CurrentMachine().refreshHz, c.refreshHz);
  }
}

TEST_F(MachineTest, WithoutADisplayDetectGraphAnswersNoGraphics) {
  SetDisplayAvailable(false);
  int16_t driver = 0;
  int16_t mode = 0;
  DetectGraph(driver, mode);
  EXPECT_EQ(driver, -2);
  // The flag only hides the adapter. The selected profile stays, so VGA is found again.
  SetDisplayAvailable(true);
  DetectGraph(driver, mode);
  EXPECT_EQ(driver, kDriverVga);
}

TEST_F(MachineTest, SelectingAProfileBuiltByTheCallerKeepsItsOwnCopy) {
  {
    MachineProfile custom = DefaultMachine();
    custom.name = "custom";
    custom.egaInfoBl = 2;
    // The profile is destroyed at the end of this block, so the checks below can pass only if
    // SelectMachine copied it.
    SelectMachine(custom);
  }
  EXPECT_EQ(CurrentMachine().name, "custom");
  Registers regs;
  regs.ax = 0x1200;
  regs.bx = 0x0010;
  Intr(0x10, regs);
  // 2 differs both from the 0x10 passed in and from the default machine's 3, so it can only come
  // from the custom profile.
  EXPECT_EQ(regs.bl(), 2);
}

TEST_F(MachineTest, OtherSubfunctionsAndCallsLeaveTheRegisters) {
  Registers regs;
  regs.ax = 0x1200;
  // BL=20h asks for another subfunction of AH=12h, which must not be answered as if it were 10h.
  regs.bx = 0x0020;
  Intr(0x10, regs);
  EXPECT_EQ(regs.bx, 0x0020);
  Registers other;
  other.ax = 0x0900;
  other.dx = 0x1111;
  Intr(0x21, other);
  EXPECT_EQ(other.ax, 0x0900);
  EXPECT_EQ(other.dx, 0x1111);
}

TEST_F(MachineTest, SpeedClassNamesRoundTrip) {
  for (SpeedClass s :
       {SpeedClass::Pc8088, SpeedClass::At286, SpeedClass::Pc386, SpeedClass::Pc486}) {
    SpeedClass parsed = SpeedClass::Pc386;
    ASSERT_TRUE(ParseSpeedClass(SpeedClassName(s), parsed)) << SpeedClassName(s);
    EXPECT_EQ(parsed, s);
  }
  // Starting from a known value shows that a failed parse leaves its output alone.
  SpeedClass untouched = SpeedClass::Pc486;
  EXPECT_FALSE(ParseSpeedClass("warp", untouched));
  EXPECT_EQ(untouched, SpeedClass::Pc486);
}

}  // namespace
}  // namespace lumo
