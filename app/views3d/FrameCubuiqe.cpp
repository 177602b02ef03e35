/*
 * Draws the cube frame's picture and passes its input on to TCubeView. Redraw sizes the bitmap and
 * creates the OpenGL context on first need. It then renders in one of three ways: with OpenGL into
 * an off-screen context whose pixels are read back into the bitmap, with OpenGL onto a child GL
 * window, or with the software renderer. paintEvent copies the bitmap to the screen unless the GL
 * window paints itself. When a context cannot be made, UseGL is switched off and the user is told,
 * unless nobody is there to answer. Mouse, wheel and key events go to TCubeView's handlers first
 * and to the window's installed handlers after.
 */
#include "views3d/FrameCubuiqe.h"
#include "views3d/MemBitmapImage.h"

#include "views3d/CubeGLWindow.h"

#include "base/BitmapFile.h"
#include "base/ModalCalls.h"

#include "melisco.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>
#include <cstring>

namespace {

// Maps Qt keys to the cube's key set; a digit lands its own offset past Digit0, so Key_7 gives
// Digit0 + 7, and any key not listed becomes Other.
TCubeKey CubeKeyOf(int key) {
  switch (key) {
  case Qt::Key_Left: return TCubeKey::Left;
  case Qt::Key_Right: return TCubeKey::Right;
  case Qt::Key_Up: return TCubeKey::Up;
  case Qt::Key_Down: return TCubeKey::Down;
  case Qt::Key_A: return TCubeKey::A;
  case Qt::Key_Q: return TCubeKey::Q;
  case Qt::Key_S: return TCubeKey::S;
  case Qt::Key_W: return TCubeKey::W;
  case Qt::Key_X: return TCubeKey::X;
  case Qt::Key_Z: return TCubeKey::Z;
  default:
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
      return static_cast<TCubeKey>(static_cast<int>(TCubeKey::Digit0) + (key - Qt::Key_0));
    return TCubeKey::Other;
  }
}

} // namespace

TFmCubuiqe::TFmCubuiqe(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Viewer"));
  // The renderer draws sections through the frame's own painter until SetSectionPainter swaps it.
  renderer_.SetSectionPainter(&sectionPainter_);
  resize(342, 286);
  setAutoFillBackground(false);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(false);
  InitBitmap(&Bitmap);
  // One motion step every 50 ms, about 20 per second, while the timer runs; SetMotionTimer starts
  // and stops it.
  Timer1.setInterval(50);
  connect(&Timer1, &QTimer::timeout, this, [this] { MotionTimerStep(); });
  BuildMenu();
}

// The timer stops before the GL teardown, so no further motion step is queued while the contexts
// are released.
TFmCubuiqe::~TFmCubuiqe() {
  Timer1.stop();
  DoneGL();
  DeleteBitmap(&Bitmap);
}

// ---- Drawing ----

bool TFmCubuiqe::HasGLContext() const { return (offscreen_ && offscreen_->Valid()) || glWindow_ != nullptr; }

// Only the bitmap path asks for a repaint here; when OpenGL draws on the window, RenderGL has
// already scheduled the GL window's update.
void TFmCubuiqe::Redraw() {
  CheckPicture();
  if (Bitmap.dib)
    Render();
  if (!DrawsOnWindow())
    update();
}

void TFmCubuiqe::CheckPicture() {
  // A zero-sized widget still gets a 10 by 10 bitmap, so there is always somewhere to draw.
  const int w = width() < 1 ? 10 : width();
  const int h = height() < 1 ? 10 : height();
  CheckBitmap(&surface_, w, h, UseGL && GLIntoBitmap, &Bitmap);
  // Once ReportGLError has cleared UseGL this is not tried again, so the message box appears only
  // once.
  if (UseGL && !HasGLContext())
    InitGL();
}

void TFmCubuiqe::Render() {
  // The view scale follows the bitmap's size before either renderer draws.
  UpdateViewScale(Bitmap.width, Bitmap.height);
  if (UseGL)
    RenderGL();
  else
    DrawSoftware();
}

// Both ways of drawing need the same context: the window's OpenGL widget, too,
// draws into a framebuffer object of a context of the cube's format. So the
// off-screen context is made first either way; when it cannot be, the student
// is told why and the frame draws with the software renderer, instead of an
// OpenGL widget that would stay blank.
void TFmCubuiqe::InitGL() {
  auto offscreen = std::make_unique<TCubeOffscreenGL>();
  QString reason;
  if (!offscreen->Create(&reason)) {
    ReportGLError(reason);
    return;
  }
  if (GLIntoBitmap) {
    offscreen_ = std::move(offscreen);
    if (offscreen_->MakeCurrent(std::max(Bitmap.width, 1), std::max(Bitmap.height, 1))) {
      renderer_.Init(*this);
      offscreen_->DoneCurrent();
    }
    return;
  }
  // Without GLIntoBitmap the probe context made above is freed on return; the GL window
  // initialises the renderer in its own context and, on each paint, sets the viewport to its size
  // and renders.
  glWindow_ = new TCubeGLWindow(
      this, [this] { renderer_.Init(*this); },
      [this](int w, int h) {
        if (!renderer_.Ready())
          renderer_.Init(*this);
        glViewport(0, 0, w, h);
        renderer_.Render(*this, w, h);
      });
  glWindow_->setGeometry(rect());
  glWindow_->show();
}

void TFmCubuiqe::RenderGL() {
  if (glWindow_) {
    glWindow_->update();
    return;
  }
  // If the context cannot be made current, the bitmap keeps its previous picture.
  if (!offscreen_ || !offscreen_->MakeCurrent(Bitmap.width, Bitmap.height))
    return;
  if (!renderer_.Ready())
    renderer_.Init(*this);
  renderer_.Render(*this, Bitmap.width, Bitmap.height);
  // Pixels are read while the off-screen context is still current.
  offscreen_->ReadPixels(Bitmap);
  offscreen_->DoneCurrent();
}

void TFmCubuiqe::ReportGLError(const QString& reason) {
  UseGL = false;
  GLFellBack = true;
  // A batch run draws for nobody: it goes on without OpenGL as the window
  // does after the box, which there would wait for ever (on a machine without
  // a display no context can be made at all). The machine's want of OpenGL is
  // then no change of the project's.
  if (NobodyToAnswer()) {
    GLFellBackUnseen = true;
    return;
  }
  ModalCalls().Message(nullptr, QMessageBox::Information, QStringLiteral("GetLastError"), reason, QMessageBox::Ok);
}

void TFmCubuiqe::DoneGL() {
  // Renderer resources are released inside the context that made them; if the off-screen context
  // cannot be made current, renderer_.Done is skipped and the context is destroyed anyway.
  if (offscreen_) {
    if (offscreen_->MakeCurrent(std::max(Bitmap.width, 1), std::max(Bitmap.height, 1))) {
      renderer_.Done();
      offscreen_->DoneCurrent();
    }
    offscreen_.reset();
  }
  if (glWindow_) {
    glWindow_->makeCurrent();
    renderer_.Done();
    glWindow_->doneCurrent();
    delete glWindow_;
    glWindow_ = nullptr;
  }
}

void TFmCubuiqe::paintEvent(QPaintEvent*) {
  if (DrawsOnWindow())
    return;
  QPainter painter(this);
  if (!Bitmap.dib) {
    painter.fillRect(rect(), Qt::white);
    return;
  }
  painter.drawImage(0, 0, PictureImage());
}

QImage TFmCubuiqe::PictureImage() {
  if (DrawsOnWindow())
    CopyWindowIntoBitmap();
  return ImageOfBitmap(Bitmap);
}

// The picture that OpenGL drew on the window, into the bitmap.
void TFmCubuiqe::CopyWindowIntoBitmap() {
  if (!glWindow_ || !Bitmap.bits)
    return;
  const QImage grabbed = glWindow_->grabFramebuffer().convertToFormat(QImage::Format_RGB888);
  // Only the overlap is copied: a 300 by 200 grab into a 320 by 240 bitmap fills 300 columns of
  // 200 rows.
  const int w = std::min(Bitmap.width, grabbed.width()), h = std::min(Bitmap.height, grabbed.height());
  const size_t rowBytes = static_cast<size_t>(Bitmap.width) * 3 + static_cast<size_t>(Bitmap.rowPadding);
  auto* bits = static_cast<uint8_t*>(Bitmap.bits);
  for (int y = 0; y < h; ++y) {
    const uint8_t* from = grabbed.constScanLine(y);
    // Rows are flipped for a bottom-up bitmap, so grabbed row 0 lands in its last row, and red and
    // blue are swapped into the bitmap's BGR byte order.
    uint8_t* to = bits + rowBytes * static_cast<size_t>(Bitmap.bottomUp ? Bitmap.height - 1 - y : y);
    for (int x = 0; x < w; ++x) {
      to[3 * x] = from[3 * x + 2];
      to[3 * x + 1] = from[3 * x + 1];
      to[3 * x + 2] = from[3 * x];
    }
  }
}

void TFmCubuiqe::resizeEvent(QResizeEvent*) {
  if (glWindow_)
    glWindow_->setGeometry(rect());
  // Sizes under 10, and resizes that keep the bitmap's size, trigger no redraw; otherwise stale
  // sections are marked before the redraw.
  if (width() >= 10 && height() >= 10 && (width() != Bitmap.width || height() != Bitmap.height)) {
    MarkSectionsStale();
    Redraw();
  }
}

// ---- Export ----

bool TFmCubuiqe::ExportPicture(int mode, const QString& fileName) {
  const QImage image = PictureImage().convertToFormat(QImage::Format_RGB888);
  if (image.isNull())
    return false;
  // Every mode other than 1 goes to the clipboard.
  if (mode != 1) {
    ModalCalls().SetClipboardImage(image);
    return true;
  }
  QString why;
  return WriteBitmapFile(image, fileName, why);
}

bool TFmCubuiqe::SaveBitmap(const QString& fileName, QString& why) {
  const QImage image = PictureImage().convertToFormat(QImage::Format_RGB888);
  // An empty picture reports success without writing any file.
  return image.isNull() || WriteBitmapFile(image, fileName, why);
}

// ---- Mouse and keys ----

void TFmCubuiqe::SetMouseHandlers(TMouseHandler down, TMouseHandler move, TMouseHandler up) {
  onMouseDown_ = std::move(down);
  onMouseMove_ = std::move(move);
  onMouseUp_ = std::move(up);
}

void TFmCubuiqe::SetMotionTimer(bool running) {
  if (running)
    Timer1.start();
  else
    Timer1.stop();
}

void TFmCubuiqe::mousePressEvent(QMouseEvent* event) {
  // A click gives the frame keyboard focus, so the cube keys reach it.
  setFocus(Qt::MouseFocusReason);
  const QPoint p = event->position().toPoint();
  FrameMouseDown(p.x(), p.y());
  if (onMouseDown_)
    onMouseDown_(event);
}

void TFmCubuiqe::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  FrameMouseMove(event->buttons().testFlag(Qt::LeftButton), p.x(), p.y());
  if (onMouseMove_)
    onMouseMove_(event);
}

void TFmCubuiqe::mouseReleaseEvent(QMouseEvent* event) {
  FrameMouseUp();
  if (onMouseUp_)
    onMouseUp_(event);
}

void TFmCubuiqe::wheelEvent(QWheelEvent* event) {
  FrameMouseWheel(event->angleDelta().y());
  event->accept();
}

void TFmCubuiqe::keyPressEvent(QKeyEvent* event) {
  // The window's copy keys belong to the window.
  if (event->matches(QKeySequence::Copy) ||
      (event->key() == Qt::Key_Insert && event->modifiers().testFlag(Qt::ControlModifier))) {
    event->ignore();
    return;
  }
  // The Shift state goes along with the mapped key.
  KeyDown(CubeKeyOf(event->key()), event->modifiers().testFlag(Qt::ShiftModifier));
}

void TFmCubuiqe::contextMenuEvent(QContextMenuEvent* event) {
  PMOptions->popup(event->globalPos()); // the menu updates its state as it opens
}

void TFmCubuiqe::PickRay(double origin[3], double direction[3]) const {
  // With OpenGL the ray comes from the renderer's unprojection of the last mouse position; if that
  // fails, or without OpenGL, TCubeView's own ray is used.
  if (UseGL && renderer_.UnProjectRay(LastMouseX, LastMouseY, origin, direction))
    return;
  TCubeView::PickRay(origin, direction);
}
