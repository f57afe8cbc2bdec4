// A switch that the program does not know is ignored, and said to be: a misspelt one would else
// seem to have been taken.

#include <gmock/gmock.h>

#include <QCoreApplication>

#include "app/command_line.h"
#include "tests/support/test_files.h"

namespace {

using testing::HasSubstr;

TEST(ToldRight, AnUnknownSwitchIsNamedAndTheKnownOnesAreTaken) {
  const CommandLine line = CommandLine::parse(
      {"-daemon", "-openMod=0", "-SkipVolumeView", "-platform", "offscreen", "-userID=7", "-x"});
  EXPECT_EQ(line.unknownSwitches, QStringList({"-openMod=0", "-x"}));
  EXPECT_TRUE(line.daemon && line.skipVolumeView);

  const test::ScratchDataRoot root;
  const auto run =
      test::runCommand("'" + QCoreApplication::applicationDirPath().toStdString() +
                       "/tarvelune' -daemon -openCase=4711 -openMod=0 2>&1 >/dev/null");
  EXPECT_THAT(run.output, HasSubstr("the switch -openMod=0 is not known and is ignored"));
}

}  // namespace
