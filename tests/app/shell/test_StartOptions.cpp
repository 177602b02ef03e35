/*
 * Checks ParseStartOptions against a table of command lines, each with the expected found flag,
 * run flag, close-at-start flag and project path. Before parsing, "@" becomes a real empty file in
 * a temporary folder and "@missing" a path there that does not exist; the expected project path is
 * swapped the same way.
 */
#include "shell/StartOptions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct TStartCase {
  const char* name;
  QStringList arguments; // "@" stands for an existing project file
  bool projectFound;
  bool run;
  // Set only in the runMissing case, where "-r" is given with a file that does not exist.
  bool closeAtStart;
  QString project;
};

class StartOptionsTest : public ::testing::TestWithParam<TStartCase> {};

TEST_P(StartOptionsTest, ReadsTheCommandLine) {
  // The file is created, left empty, before parsing, so cases with "@" can find it.
  QTemporaryDir dir;
  QString existing = dir.filePath("x.vzt");
  QFile file(existing);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  const TStartCase& c = GetParam();
  QStringList arguments;
  for (const QString& a : c.arguments)
    arguments.append(a == "@" ? existing : a == "@missing" ? dir.filePath("missing.vzt") : a);
  TStartOptions options = ParseStartOptions(arguments);
  EXPECT_EQ(options.projectFound, c.projectFound);
  EXPECT_EQ(options.run, c.run);
  EXPECT_EQ(options.closeAtStart, c.closeAtStart);
  // The same swap as for the arguments, so a case's project field of "@" matches the real path.
  QString expected = c.project == "@" ? existing : c.project == "@missing" ? dir.filePath("missing.vzt") : c.project;
  EXPECT_EQ(options.project, expected);
}

// Each case's name becomes its test name, so names must be unique and usable as identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, StartOptionsTest,
                         ::testing::Values(TStartCase{"none", {}, false, false, false, ""},
                                           TStartCase{"existing", {"@"}, true, false, false, "@"},
                                           TStartCase{"missing", {"@missing"}, false, false, false, "@missing"},
                                           TStartCase{"runExisting", {"-r", "@"}, true, true, false, "@"},
                                           TStartCase{"runMissing", {"-r", "@missing"}, false, true, true, "@missing"},
                                           // A lone "-r" is a file name that does not exist.
                                           TStartCase{"loneRun", {"-r"}, false, false, false, "-r"},
                                           // Only exactly "-r" asks for a run.
                                           TStartCase{"upperR", {"-R", "@"}, false, false, false, "-R"},
                                           TStartCase{"folder", {"."}, false, false, false, "."}),
                         [](const ::testing::TestParamInfo<TStartCase>& info) { return std::string(info.param.name); });

} // namespace
