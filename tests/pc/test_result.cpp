// The result type that every fallible call above the emulated PC answers with.
#include "pc/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace lumo {
namespace {

// Checks that a result holds a value or an error sentence and that the two are told apart even
// when the value is itself a string or the sentence is empty. MakeIf supplies both outcomes for a
// move-only value.
Result<std::unique_ptr<int>> MakeIf(bool good) {
  if (!good) return Fail("cannot make it: no room");
  return std::make_unique<int>(7);
}

TEST(ResultTest, CarriesAMoveOnlyValueOrTheSentence) {
  Result<std::unique_ptr<int>> made = MakeIf(true);
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(**made, 7);
  EXPECT_EQ(made.error(), "");
  // A unique_ptr cannot be copied, so value() is called on an rvalue to move it out; made is not
  // read after this.
  const std::unique_ptr<int> taken = std::move(made).value();
  EXPECT_EQ(*taken, 7);

  const Result<std::unique_ptr<int>> refused = MakeIf(false);
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.error(), "cannot make it: no room");
}

TEST(ResultTest, AStringValueIsNotTakenForAnError) {
  // Value and sentence are both text here, so ok() has to depend on which one was given.
  const Result<std::string> name = std::string("lumo0001.png");
  ASSERT_TRUE(name.ok());
  EXPECT_EQ(*name, "lumo0001.png");
  const Result<std::string> none = Fail("");
  EXPECT_FALSE(none.ok()) << "an empty sentence is still a failure";
}

TEST(StatusTest, DefaultsToSuccessAndKeepsTheSentence) {
  EXPECT_TRUE(Status().ok());
  EXPECT_TRUE(Status::Ok());
  const Status failed = Fail("writing a.gif failed: no space left on device");
  EXPECT_FALSE(failed);
  EXPECT_EQ(failed.error(), "writing a.gif failed: no space left on device");
}

}  // namespace
}  // namespace lumo
