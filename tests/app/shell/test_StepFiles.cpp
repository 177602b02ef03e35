// Step-file names work on the file-name part only: folders keep their dots,
// underscores and digits.
#include "shell/StepFiles.h"

#include <climits>

#include <gtest/gtest.h>
#include "../../support/CaseName.h"

namespace {

// Each case gives a project path and a step number, and expects the project's file name with an
// underscore and the step, zero-padded to four digits, put before the extension of the file-name
// part.
struct TNameCase {
  const char* project;
  int step;
  const char* expected;
};

class StepFileNameTest : public ::testing::TestWithParam<TNameCase> {};

TEST_P(StepFileNameTest, PutsTheNumberBeforeTheExtensionOfTheFileName) {
  // StepFileName builds the name from the path and the step, and the result must equal the
  // expected text exactly.
  EXPECT_EQ(StepFileName(QString::fromUtf8(GetParam().project), GetParam().step),
            QString::fromUtf8(GetParam().expected));
}

// Dots in folders are not taken as an extension, so "dir.v2/model" gets its number at the end.
// Only the last dot of the file name counts, as "model.v.vzt" shows. Steps of five digits keep all
// of them (12345 gives "_12345"), and non-ASCII names pass through unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, StepFileNameTest,
                         ::testing::Values(TNameCase{"work/model.vzt", 0, "work/model_0000.vzt"},
                                           TNameCase{"work.1/model.vzt", 12, "work.1/model_0012.vzt"},
                                           TNameCase{"dir.v2/model", 3, "dir.v2/model_0003"},
                                           TNameCase{"a.b/c.d/model.v.vzt", 7, "a.b/c.d/model.v_0007.vzt"},
                                           TNameCase{"model.vzt", 9999, "model_9999.vzt"},
                                           TNameCase{"model.vzt", 12345, "model_12345.vzt"},
                                           TNameCase{"/tmp/проект.vzt", 1, "/tmp/проект_0001.vzt"}),
                         CaseName());

struct TStripCase {
  const char* name;
  const char* expected;
};

class StripStepNumberTest : public ::testing::TestWithParam<TStripCase> {};

TEST_P(StripStepNumberTest, TakesOnlyASuffixOfTheFileName) {
  QString name = QString::fromUtf8(GetParam().name);
  // StripStepNumber edits the name in place and returns whether it removed anything.
  const bool stripped = StripStepNumber(name);
  EXPECT_EQ(name, QString::fromUtf8(GetParam().expected));
  // The returned flag must be true exactly when the expected text differs from the input, so every
  // unchanged case expects false.
  EXPECT_EQ(stripped, std::string(GetParam().name) != GetParam().expected);
}

// One or more digits after an underscore are stripped ("data_7.vzt" becomes "data.vzt"), but only
// just before the extension of the file name. A bare underscore, underscores in folders and a name
// with no extension ("dir.v2/model_0003") are left alone. In "m_2.z_3.vzt" only the "_3" goes.
INSTANTIATE_TEST_SUITE_P(
    Cases, StripStepNumberTest,
    ::testing::Values(TStripCase{"work/model_0012.vzt", "work/model.vzt"}, TStripCase{"data_7.vzt", "data.vzt"},
                      TStripCase{"model_12345.vzt", "model.vzt"}, TStripCase{"my_data.vzt", "my_data.vzt"},
                      TStripCase{"a_1.b/model", "a_1.b/model"}, TStripCase{"run_5/model.vzt", "run_5/model.vzt"},
                      TStripCase{"dir.v2/model_0003", "dir.v2/model_0003"}, TStripCase{"model_.vzt", "model_.vzt"},
                      TStripCase{"x.y/m_2.z_3.vzt", "x.y/m_2.z.vzt"}),
    CaseName());

struct TSeriesCase {
  const char* file;
  const char* project;
  const char* step; // nullptr: no step file of the project
};

class StepFileOfTest : public ::testing::TestWithParam<TSeriesCase> {};

TEST_P(StepFileOfTest, IsANameAStepOfTheProjectWrites) {
  QString step;
  // IsStepFileOf writes the step's digits into step only when the file is a step file of the
  // project.
  const bool isStep = IsStepFileOf(QString::fromUtf8(GetParam().file), QString::fromUtf8(GetParam().project), &step);
  EXPECT_EQ(isStep, GetParam().step != nullptr);
  if (GetParam().step) {
    EXPECT_EQ(step, GetParam().step);
  }
}

// Folders of both names are ignored and the file may end in the project's extension or ".hex", but
// not ".dat". The digits must be a form StepFileName could write: "_3" and "_00003" fail and
// "_12345" passes. A project whose own name ends in "_0003" does not own that same file name.
INSTANTIATE_TEST_SUITE_P(
    Cases, StepFileOfTest,
    ::testing::Values(TSeriesCase{"run_0003.vzt", "work.1/run.vzt", "0003"},
                      TSeriesCase{"run_0003.hex", "work.1/run.vzt", "0003"},
                      TSeriesCase{"run_12345.vzt", "run.vzt", "12345"}, TSeriesCase{"run_0003", "dir.v2/run", "0003"},
                      TSeriesCase{"run_0003.hex", "dir.v2/run", "0003"}, TSeriesCase{"run.vzt", "run.vzt", nullptr},
                      TSeriesCase{"run.hex", "run.vzt", nullptr}, TSeriesCase{"run_3.vzt", "run.vzt", nullptr},
                      TSeriesCase{"run_00003.vzt", "run.vzt", nullptr}, TSeriesCase{"run_0003.dat", "run.vzt", nullptr},
                      TSeriesCase{"run_backup_0003.vzt", "run.vzt", nullptr},
                      TSeriesCase{"rerun_0003.vzt", "run.vzt", nullptr},
                      TSeriesCase{"run_0003.vzt", "run_0003.vzt", nullptr}),
    CaseName());

struct TOwnerCase {
  const char* file;
  int storedCounter;
  const char* project; // the name the program keeps for the opened file
};

class ProjectNameOfTest : public ::testing::TestWithParam<TOwnerCase> {};

// Step k is named as step k and stores the counter k + 1; any other file is
// its own project, whatever its name.
TEST_P(ProjectNameOfTest, IsTheProjectOnlyOfItsOwnStepFiles) {
  EXPECT_EQ(ProjectNameOf(QString::fromUtf8(GetParam().file), GetParam().storedCounter),
            QString::fromUtf8(GetParam().project));
}

// A file keeps its own name when the counter is not step + 1 or the digits are not in the padded
// form ("lab_2", "group_001", "lab_01234"). Counters that wrapped are refused as well. INT_MIN is
// what INT_MAX + 1 gives in 32 bits, and 1410065408 is 10000000000 mod 2^32, so these two cases
// check that overflowing digits never match.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectNameOfTest,
    ::testing::Values(TOwnerCase{"work.1/needle-lab_0003.vzt", 4, "work.1/needle-lab.vzt"},
                      TOwnerCase{"lab_0000.vzt", 1, "lab.vzt"}, TOwnerCase{"lab_12345.vzt", 12346, "lab.vzt"},
                      TOwnerCase{"опыт_0001.vzt", 2, "опыт.vzt"}, TOwnerCase{"lab_0002.vzt", 5, "lab_0002.vzt"},
                      TOwnerCase{"lab_0002.vzt", 2, "lab_0002.vzt"}, TOwnerCase{"lab_0002.vzt", 0, "lab_0002.vzt"},
                      TOwnerCase{"lab_2.vzt", 3, "lab_2.vzt"}, TOwnerCase{"опыт_1.vzt", 2, "опыт_1.vzt"},
                      TOwnerCase{"group_001.vzt", 2, "group_001.vzt"},
                      TOwnerCase{"lab_01234.vzt", 1235, "lab_01234.vzt"},
                      TOwnerCase{"lab_2147483647.vzt", INT_MIN, "lab_2147483647.vzt"},
                      TOwnerCase{"lab_9999999999.vzt", 1410065408, "lab_9999999999.vzt"},
                      TOwnerCase{"run_5/model.vzt", 6, "run_5/model.vzt"}),
    CaseName());

struct TLookalikeCase {
  const char* file;
  bool likeAStep;
};

class NamedLikeAStepTest : public ::testing::TestWithParam<TLookalikeCase> {};

TEST_P(NamedLikeAStepTest, MeansAnUnderscoreAndFourDigitsOrMore) {
  EXPECT_EQ(NamedLikeAStep(QString::fromUtf8(GetParam().file)), GetParam().likeAStep);
}

// Unlike IsStepFileOf, any run of four or more digits counts, leading zeros included, with or
// without an extension. An underscore and digits only in a folder ("run_0001/set.vzt") do not
// count.
INSTANTIATE_TEST_SUITE_P(Cases, NamedLikeAStepTest,
                         ::testing::Values(TLookalikeCase{"lab_0001.vzt", true}, TLookalikeCase{"lab_01234.vzt", true},
                                           TLookalikeCase{"dir/group_12345.vzt", true},
                                           TLookalikeCase{"group_001.vzt", false}, TLookalikeCase{"set0001.vzt", false},
                                           TLookalikeCase{"lab_00a1.vzt", false},
                                           TLookalikeCase{"run_0001/set.vzt", false}, TLookalikeCase{"grp_0001", true},
                                           TLookalikeCase{"runs.v2/группа_00001", true},
                                           TLookalikeCase{"grp_001", false}),
                         CaseName());

TEST(StepFileExtension, IsAddedOnlyWhenTheFileNameHasNone) {
  // An extension is added only when the file-name part has none, so the dot in "runs.v2" does not
  // stop it. A name that already ends in ".dat" is not changed.
  EXPECT_EQ(WithExtension("runs.v2/model", "vzt"), "runs.v2/model.vzt");
  EXPECT_EQ(WithExtension("runs/model.vzt", "vzt"), "runs/model.vzt");
  EXPECT_EQ(WithExtension("runs/model.dat", "vzt"), "runs/model.dat");
  // An empty name stays empty rather than becoming just an extension.
  EXPECT_EQ(WithExtension("", "vzt"), "");
}

} // namespace
