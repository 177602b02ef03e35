// The splash window: when it shows, how its fade runs and how it ends.
#include "shell/FormFlash.h"
#include "support/ShellTestSupport.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <cmath>

#include <gtest/gtest.h>

namespace {

// Tests the splash window: whether FormCreate shows it for a given pair of start flags, how
// TSplashFade counts its steps and weights the two pictures, how BlendPictures mixes pixels, and
// how the timer, a key or a click ends it. Each ending checked here hides the splash and shows the
// main window that was handed to TFFlash. The fade tests stop Timer1 and then call Timer1Timer by
// hand, so the number of steps taken is exact and not left to the timer's timing.
struct TSplashCase {
  const char* name;
  bool projectFound;
  bool run;
  bool shows;
};

class SplashSuppressionTest : public ::testing::TestWithParam<TSplashCase> {};

// The splash shows only when neither a found project nor a run was requested. A shown splash is
// ended with Finish so it does not outlive the test still running.
TEST_P(SplashSuppressionTest, ShowsOnlyWithoutProjectAndRun) {
  const TSplashCase& c = GetParam();
  QWidget main;
  TFFlash flash(&main);
  flash.FormCreate(c.projectFound, c.run);
  EXPECT_EQ(flash.isVisible(), c.shows);
  if (!c.shows) {
    // It ends at once and the main window shows without the splash ever appearing.
    ASSERT_TRUE(WaitForEvents([&] { return flash.Finished(); }));
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(flash.isVisible());
  } else {
    EXPECT_FALSE(main.isVisible());
    flash.Finish();
  }
}

// The four cases cover every combination of the two flags, and only plainStart shows the splash.
INSTANTIATE_TEST_SUITE_P(Cases, SplashSuppressionTest,
                         ::testing::Values(TSplashCase{"plainStart", false, false, true},
                                           TSplashCase{"existingProject", true, false, false},
                                           TSplashCase{"runRequested", false, true, false},
                                           TSplashCase{"runExistingProject", true, true, false}),
                         [](const ::testing::TestParamInfo<TSplashCase>& info) {
                           // The case name becomes the test's name suffix, so it must stay a plain
                           // identifier.
                           return std::string(info.param.name);
                         });

// Step returns true while the fade goes on, so 109 true returns and then one false mean the 110th
// step ends it.
TEST(SplashFade, EndsAtTheHundredAndTenthStep) {
  TSplashFade fade;
  fade.Reset();
  int steps = 0;
  while (fade.Step())
    ++steps;
  EXPECT_EQ(steps + 1, 110);
}

TEST(SplashFade, SecondPictureFirstThenCrossFade) {
  TSplashFade fade;
  fade.Reset();
  for (int i = 0; i < 25; ++i) {
    fade.Step();
    EXPECT_NEAR(fade.Weight(), 0.0, 1e-9) << i;
  }
  fade.Step();
  EXPECT_NEAR(fade.Weight(), 0.04, 1e-9);
  for (int i = 0; i < 24; ++i)
    fade.Step();
  EXPECT_NEAR(fade.Weight(), 1.0, 1e-9);
  fade.Step();
  EXPECT_EQ(fade.Weight(), 1.0);
}

// The weight applies to the source and each byte is rounded: R = 0 × 0.75 + 255 × 0.25 = 63.75 →
// 64, G = 100 × 0.75 = 75, B = 255 × 0.75 = 191.25 → 191.
TEST(SplashFade, BlendRoundsEveryByte) {
  QImage destination(2, 1, QImage::Format_RGB888);
  QImage source(2, 1, QImage::Format_RGB888);
  destination.fill(QColor(0, 100, 255));
  source.fill(QColor(255, 0, 0));
  BlendPictures(destination, source, 0.25);
  EXPECT_EQ(destination.pixelColor(1, 0), QColor(64, 75, 191));
}

// flash is declared after main, so it is built after the window it is given and destroyed before
// it.
class FlashTest : public ::testing::Test {
protected:
  QWidget main;
  TFFlash flash{&main};
};

TEST_F(FlashTest, WithoutAnimationFileTheFadeRunsAndEndsOnTime) {
  // The test depends on there being no animation file; the ASSERT stops it if one is present.
  ASSERT_FALSE(QFileInfo(TFFlash::AnimationFile()).exists());
  flash.FormCreate(false, false);
  // The switch to fade mode happens through events after FormCreate returns, so the test waits for
  // it.
  ASSERT_TRUE(WaitForEvents([&] { return flash.SplashMode() == TFFlash::SplashFadeMode; }));
  EXPECT_TRUE(flash.Timer1->isActive());
  EXPECT_EQ(flash.Timer1->interval(), 50);
  EXPECT_FALSE(main.isVisible());
  // One step ran at once, and the timer may have run more while the test
  // waited: the 110th step ends the fade, every one before keeps it going.
  flash.Timer1->stop();
  // Steps already run follow from how far Position has moved. For example, Start + 3 × Increment
  // gives 3; lround absorbs floating-point error in the division.
  const long taken = std::lround((flash.Fade().Position() - TSplashFade::Start) / TSplashFade::Increment);
  ASSERT_GE(taken, 1);
  // Below 109 the fade is still running, and the loop that follows brings the total to exactly 109
  // steps.
  ASSERT_LT(taken, 109);
  for (long i = taken; i < 109; ++i)
    flash.Timer1Timer();
  EXPECT_FALSE(flash.Finished());
  // After 109 steps the weight is 1.0, so the shown picture matches Image1 at the sample pixel.
  EXPECT_EQ(flash.Picture().pixelColor(150, 100), flash.Image1.pixelColor(150, 100));
  flash.Timer1Timer();
  // The 110th step ends the fade.
  EXPECT_TRUE(flash.Finished());
  EXPECT_TRUE(main.isVisible());
  EXPECT_FALSE(flash.isVisible());
}

// The timer is stopped right after fade mode begins, while the weight is still 0, so the picture
// matches Image2 and not Image1.
TEST_F(FlashTest, EarlyStepsShowTheSecondPicture) {
  flash.FormCreate(false, false);
  ASSERT_TRUE(WaitForEvents([&] { return flash.SplashMode() == TFFlash::SplashFadeMode; }));
  flash.Timer1->stop();
  EXPECT_EQ(flash.Picture().pixelColor(150, 100), flash.Image2.pixelColor(150, 100));
  flash.Finish();
}

// A key press ends the splash at once and also stops Timer1.
TEST_F(FlashTest, KeyEndsTheSplash) {
  flash.FormCreate(false, false);
  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QCoreApplication::sendEvent(&flash, &key);
  EXPECT_TRUE(flash.Finished());
  EXPECT_TRUE(main.isVisible());
  EXPECT_FALSE(flash.isVisible());
  EXPECT_FALSE(flash.Timer1->isActive());
}

// A left click ends the splash just as a key press does.
TEST_F(FlashTest, ClickEndsTheSplash) {
  flash.FormCreate(false, false);
  QMouseEvent click(QEvent::MouseButtonPress, QPointF(10, 10), flash.mapToGlobal(QPointF(10, 10)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&flash, &click);
  EXPECT_TRUE(flash.Finished());
  EXPECT_TRUE(main.isVisible());
}

} // namespace
