/*
 * Makes a windowless OpenGL 2.1 compatibility context with a 24-bit depth buffer and renders into
 * a framebuffer object that is sized on demand. Create must succeed first. After that, each frame
 * runs MakeCurrent, drawing, ReadPixels and then DoneCurrent. CubeGLFormat is also used by the
 * on-screen widget, so both paths ask for the same GL setup.
 */
#include "views3d/CubeOffscreenGL.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>

#include <GL/gl.h>

QSurfaceFormat CubeGLFormat() {
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setVersion(2, 1);
  format.setDepthBufferSize(24);
  return format;
}

TCubeOffscreenGL::TCubeOffscreenGL() = default;

TCubeOffscreenGL::~TCubeOffscreenGL() {
  // The framebuffer is freed while its context is current whenever that context can still be made
  // current.
  if (context_ && surface_ && context_->makeCurrent(surface_.get())) {
    framebuffer_.reset();
    context_->doneCurrent();
  }
}

// The context and surface are stored only after all three checks pass, so Valid() means a context
// that could be made current and supports framebuffer objects. On failure the locals free
// themselves.
bool TCubeOffscreenGL::Create(QString* reason) {
  auto context = std::make_unique<QOpenGLContext>();
  context->setFormat(CubeGLFormat());
  if (!context->create()) {
    *reason = QStringLiteral("No OpenGL context could be created on this display.");
    return false;
  }
  auto surface = std::make_unique<QOffscreenSurface>();
  surface->setFormat(context->format());
  surface->create();
  if (!surface->isValid() || !context->makeCurrent(surface.get())) {
    *reason = QStringLiteral("The OpenGL context could not be made current.");
    return false;
  }
  if (!QOpenGLFramebufferObject::hasOpenGLFramebufferObjects()) {
    context->doneCurrent();
    *reason = QStringLiteral("The OpenGL implementation draws into no framebuffer objects.");
    return false;
  }
  context->doneCurrent();
  context_ = std::move(context);
  surface_ = std::move(surface);
  return true;
}

bool TCubeOffscreenGL::MakeCurrent(int width, int height) {
  if (!context_ || !context_->makeCurrent(surface_.get()))
    return false;
  // The framebuffer is rebuilt only when the size changes. The old one is freed before the new one
  // is made.
  if (!framebuffer_ || framebuffer_->size() != QSize(width, height)) {
    framebuffer_.reset();
    framebuffer_ = std::make_unique<QOpenGLFramebufferObject>(QSize(width, height), QOpenGLFramebufferObject::Depth);
  }
  if (!framebuffer_->isValid() || !framebuffer_->bind())
    return false;
  glViewport(0, 0, width, height);
  return true;
}

void TCubeOffscreenGL::ReadPixels(TMemBitmap& bitmap) {
  // Only a 24-bit bottom-up bitmap of the framebuffer's size is read into. Bottom-up matches
  // glReadPixels, whose first row is the lowest one.
  if (!framebuffer_ || !bitmap.bits || bitmap.width != framebuffer_->width() ||
      bitmap.height != framebuffer_->height() || bitmap.info.bmiHeader.biBitCount != 24 || !bitmap.bottomUp)
    return;
  // Pack alignment 4 matches DIB rows padded to 4 bytes, and GL_BGR matches the DIB byte order.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, bitmap.width, bitmap.height, GL_BGR, GL_UNSIGNED_BYTE, bitmap.bits);
}

void TCubeOffscreenGL::DoneCurrent() {
  if (framebuffer_)
    framebuffer_->release();
  if (context_)
    context_->doneCurrent();
}
