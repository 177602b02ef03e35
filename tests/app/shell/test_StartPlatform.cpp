// Where the program's windows go: the window systems the session names and,
// after them, Qt's offscreen platform, unless the user chose a platform; a
// start to show windows that found no display is refused, a batch run is not.
// Qt's own messages are held back until the start is settled.
#include "shell/platform/StartPlatform.h"
#include "shell/platform/ToolkitMessages.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <vector>

#include "../../support/CaseName.h"

namespace startplatform {
namespace {

struct TPlatformCase {
  const char* name;
  TStartPlatform::TSurroundings around;
  // What Qt is asked for; empty where the user's choice stands.
  const char* asked;
  // A window start that ended on the offscreen platform is refused.
  bool refused;
};

class PlatformChoice : public ::testing::TestWithParam<TPlatformCase> {
protected:
  void SetUp() override { userSet = qgetenv("QT_QPA_PLATFORM"); }
  void TearDown() override {
    if (userSet.isNull())
      qunsetenv("QT_QPA_PLATFORM");
    else
      qputenv("QT_QPA_PLATFORM", userSet);
  }

  QByteArray userSet;
};

TEST_P(PlatformChoice, AsksForTheSessionsDisplaysThenOffscreen) {
  const TPlatformCase& c = GetParam();
  if (c.around.chosenPlatform.isEmpty())
    qunsetenv("QT_QPA_PLATFORM");
  else
    qputenv("QT_QPA_PLATFORM", c.around.chosenPlatform);
  const TStartPlatform platform(c.around);
  EXPECT_EQ(platform.Platforms(), QByteArray(c.asked));

  // Asked for Qt's start only: the programs this one starts later get the
  // environment the user set.
  platform.Ask();
  EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), *c.asked ? QByteArray(c.asked) : c.around.chosenPlatform);
  platform.Forget();
  EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), c.around.chosenPlatform);

  EXPECT_EQ(platform.RefusesWindowStart(TStartPlatform::Offscreen, false), c.refused);
  EXPECT_FALSE(platform.RefusesWindowStart(TStartPlatform::Offscreen, true)) << "a batch run goes without a display";
  EXPECT_FALSE(platform.RefusesWindowStart("xcb", false));
  if (!c.refused)
    return;
  const QString line = platform.RefusalLine();
  EXPECT_FALSE(line.contains('\n')) << line.toStdString();
  EXPECT_TRUE(line.startsWith("Kestovar: ")) << line.toStdString();
  EXPECT_TRUE(line.contains("-r")) << "a run without windows is offered: " << line.toStdString();
  for (const QByteArray& display : {c.around.display, c.around.waylandDisplay}) {
    if (!display.isEmpty()) {
      EXPECT_TRUE(line.contains(QString::fromLocal8Bit(display))) << line.toStdString();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlatformChoice,
    ::testing::Values(
        TPlatformCase{"no display named", {}, "offscreen", true},
        TPlatformCase{"an X display", {{}, ":10", {}, {}, {}}, "xcb;offscreen", true},
        TPlatformCase{"a Wayland display", {{}, {}, "wayland-0", {}, {}}, "wayland;offscreen", true},
        TPlatformCase{"a Wayland session's own display", {{}, {}, {}, "wayland", {}}, "wayland;offscreen", true},
        TPlatformCase{"both", {{}, ":0", "wayland-1", "wayland", {"-r", "run.vzt"}}, "wayland;xcb;offscreen", true},
        TPlatformCase{"the user's platform", {"offscreen", ":0", {}, {}, {}}, "", false},
        TPlatformCase{
            "the user's platform on the command line", {{}, {}, {}, {}, {"-platform", "offscreen"}}, "", false},
        TPlatformCase{"the user's platform after the run",
                      {{}, ":0", {}, {}, {"-r", "run.vzt", "--platform", "xcb"}},
                      "",
                      false}),
    CaseName());

// --- Qt's own messages ------------------------------------------------------

struct TRecorded {
  QString text;
  QByteArray category;
};

std::vector<TRecorded> recorded;

void Record(QtMsgType, const QMessageLogContext& context, const QString& text) {
  recorded.push_back({text, context.category});
}

Q_LOGGING_CATEGORY(lcPlatformTest, "qt.qpa.test")

struct TMessagesCase {
  const char* name;
  TToolkitMessages::TWay way;
  // What reaches the handler there was before.
  std::vector<const char*> passed;
};

class ToolkitMessages : public ::testing::TestWithParam<TMessagesCase> {};

// A window start passes what Qt said at the start on, with its category, and
// all it says later; a batch run says none of it.
TEST_P(ToolkitMessages, GoWhereTheStartSettlesThem) {
  recorded.clear();
  const QtMessageHandler before = qInstallMessageHandler(Record);
  {
    TToolkitMessages toolkit;
    qCWarning(lcPlatformTest, "at the start");
    EXPECT_TRUE(recorded.empty()) << "held until the start is settled";
    toolkit.Settle(GetParam().way);
    qWarning("later");
  }
  qWarning("after");
  qInstallMessageHandler(before);

  std::vector<const char*> expected = GetParam().passed;
  expected.push_back("after");
  ASSERT_EQ(recorded.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(recorded[i].text, QString(expected[i]));
  if (recorded.size() > 1) {
    EXPECT_EQ(recorded[0].category, QByteArray("qt.qpa.test"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToolkitMessages,
    ::testing::Values(TMessagesCase{"window start", TToolkitMessages::TWay::PassOn, {"at the start", "later"}},
                      TMessagesCase{"batch run", TToolkitMessages::TWay::Drop, {}}),
    CaseName());

} // namespace
} // namespace startplatform
