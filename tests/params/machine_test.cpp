// The machine figures: which texts are figures, the defaults in both units.
#include "params/machine.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(MachineFigures, OnlyFiniteNumbersAboveZero) {
  struct Case {
    const char* text;
    char separator;
    std::optional<double> value;
  };
  // A trailing unit refuses the whole text here, and so does a separator other than the one given.
  // A value that is not finite, such as 1e999, is refused as well.
  for (const Case& c : {Case{"3000", '.', 3000}, Case{" 2.5 ", '.', 2.5}, Case{"2,5", ',', 2.5},
                        Case{"1e3", '.', 1000}, Case{"0", '.', std::nullopt},
                        Case{"-5", '.', std::nullopt}, Case{"", '.', std::nullopt},
                        Case{"fast", '.', std::nullopt}, Case{"3000mm", '.', std::nullopt},
                        Case{"2,5", '.', std::nullopt}, Case{"1e999", '.', std::nullopt}}) {
    EXPECT_EQ(params::ParseMachineFigure(c.text, c.separator), c.value) << c.text;
  }
  // The junction deviation takes 0 too: a stop at every corner.
  EXPECT_EQ(params::ParseMachineFigure("0", '.', true), 0.0);
  EXPECT_EQ(params::ParseMachineFigure("-0.01", '.', true), std::nullopt);
}

TEST(MachineFigures, DefaultsAndTheJob) {
  params::Job job;
  const std::optional<params::Machine> machine = params::MachineFromJob(job);
  ASSERT_TRUE(machine);
  EXPECT_EQ(machine->rapidXY, 3000);
  EXPECT_EQ(machine->rapidZ, 1000);
  EXPECT_EQ(machine->accelXY, 200);
  EXPECT_EQ(machine->accelZ, 100);
  EXPECT_EQ(machine->junctionDeviation, 0.01);

  job.inches = true;
  // For an inch job the millimetre defaults are divided by 25.4 and written to four decimals: 3000
  // becomes 118.1102, 100 becomes 3.9370 and 0.01 becomes 0.0004.
  params::SetDefaultMachine(job);
  EXPECT_EQ(job.options.rapidXY, "118.1102");
  EXPECT_EQ(job.options.accelZ, "3.9370");
  EXPECT_EQ(job.options.junctionDeviation, "0.0004");
  EXPECT_TRUE(params::IsDefaultMachineText(params::kMachineFigures[0], "118.1102", true));
  // The millimetre text does not count as the default once the job is in inches.
  EXPECT_FALSE(params::IsDefaultMachineText(params::kMachineFigures[0], "3000", true));

  job.options.accelXY = "0";
  // A single figure that is refused makes the whole machine refused.
  EXPECT_FALSE(params::MachineFromJob(job));
  job.options.accelXY = "7,5";
  job.decimalSeparator = ',';
  // The texts that SetDefaultMachine wrote with full stops are rewritten with commas, so that
  // every figure reads under the comma separator.
  job.options.rapidXY = "118,1102";
  job.options.rapidZ = "39,3701";
  job.options.accelZ = "3,937";
  job.options.junctionDeviation = "0,0004";
  ASSERT_TRUE(params::MachineFromJob(job));
  EXPECT_EQ(params::MachineFromJob(job)->accelXY, 7.5);
  job.options.junctionDeviation = "0";
  ASSERT_TRUE(params::MachineFromJob(job));
  // In the job too, a junction deviation of 0 is accepted.
  EXPECT_EQ(params::MachineFromJob(job)->junctionDeviation, 0);
}

}  // namespace
