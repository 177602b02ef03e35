#include "GLTestSupport.h"

#include "data/Stream.h"
#include "views3d/CubeOffscreenGL.h"

namespace {

// Run on a platform without OpenGL (Qt's offscreen platform): the frame says
// why once and draws with the software path from then on.
TEST(CubeFrameWithoutGL, ReportsOnceAndDrawsWithoutOpenGL) {
  TScriptedModalCalls calls;
  TModalCallsScope scope(calls);
  TFmCubuiqe frame;
  frame.resize(120, 100);
  frame.Redraw();
  if (frame.UseGL)
    GTEST_SKIP() << "this platform has OpenGL: the failure cannot be provoked";
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_EQ(calls.messages[0].caption, QString("GetLastError"));
  EXPECT_EQ(calls.messages[0].icon, QMessageBox::Information);
  EXPECT_FALSE(frame.HasGLContext());
  frame.Redraw();
  EXPECT_EQ(calls.messages.size(), 1u);
  EXPECT_EQ(frame.Picture().bottomUp, 0);
  const QImage picture = frame.PictureImage();
  ASSERT_EQ(picture.size(), QSize(120, 100));
  EXPECT_TRUE(IsWhite(picture.pixel(60, 50)));
}

// Falling back from OpenGL is not the student's choice: the image of the
// settings that the save question compares stays. The project's image keeps
// the fallback for the next opening where the student was told; a batch run,
// which tells nobody, keeps the project's choice in the files it writes.
struct TFallBackCase {
  const char* name;
  bool nobodyToAnswer;
  bool projectImageKept;
};

class CubeFrameFallingBack : public ::testing::TestWithParam<TFallBackCase> {};

TEST_P(CubeFrameFallingBack, LeavesTheSettingsImage) {
  const TFallBackCase& c = GetParam();
  TScriptedModalCalls calls;
  TModalCallsScope scope(calls);
  const int owner = 0;
  InstallNobodyToAnswer(&owner, [&c] { return c.nobodyToAnswer; });
  TFmCubuiqe frame;
  frame.resize(120, 100);
  const auto image = [&frame](TCubeView::TImageKind kind) {
    TMemoryStream stream;
    frame.Save(&stream, kind);
    return stream.TakeBytes();
  };
  const std::vector<uint8_t> settings = image(TCubeView::TImageKind::Settings);
  const std::vector<uint8_t> project = image(TCubeView::TImageKind::Project);
  frame.Redraw();
  RemoveNobodyToAnswer(&owner);
  if (frame.UseGL)
    GTEST_SKIP() << "this platform has OpenGL: the failure cannot be provoked";
  EXPECT_EQ(calls.messages.size(), c.nobodyToAnswer ? 0u : 1u);
  EXPECT_EQ(image(TCubeView::TImageKind::Settings), settings);
  EXPECT_EQ(image(TCubeView::TImageKind::Project) == project, c.projectImageKept);
}

INSTANTIATE_TEST_SUITE_P(Cases, CubeFrameFallingBack,
                         ::testing::Values(TFallBackCase{"in_the_window", false, false},
                                           TFallBackCase{"in_a_batch_run", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The same on the frame's window: the widget there would need the very context
// that cannot be made, so the student reads the same reason and the window
// shows the software picture, not a blank OpenGL widget.
TEST(CubeFrameWithoutGL, OnWindowReportsTheReasonAndDrawsWithoutOpenGL) {
  TCubeOffscreenGL context;
  QString reason;
  if (context.Create(&reason))
    GTEST_SKIP() << "this platform has OpenGL: the failure cannot be provoked";
  TScriptedModalCalls calls;
  TModalCallsScope scope(calls);
  TFmCubuiqe frame;
  frame.GLIntoBitmap = false;
  frame.resize(120, 100);
  frame.Redraw();
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_EQ(calls.messages[0].caption, QString("GetLastError"));
  EXPECT_EQ(calls.messages[0].text, reason);
  EXPECT_FALSE(reason.isEmpty());
  EXPECT_FALSE(frame.UseGL);
  EXPECT_FALSE(frame.HasGLContext());
  EXPECT_EQ(frame.findChild<QOpenGLWidget*>(), nullptr);
  frame.Redraw();
  EXPECT_EQ(calls.messages.size(), 1u);
  TFmCubuiqe software;
  software.UseGL = false;
  software.resize(120, 100);
  software.Redraw();
  const QImage picture = frame.PictureImage();
  ASSERT_EQ(picture.size(), QSize(120, 100));
  int drawn = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      drawn += !IsWhite(picture.pixel(x, y));
  EXPECT_GT(drawn, 0) << "the software renderer draws the box";
  EXPECT_EQ(picture, software.PictureImage());
}

} // namespace
