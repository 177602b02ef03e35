/*
 * A Qt OpenGL widget that lets mouse events pass through and hands GL setup and painting to the
 * two callbacks it is given, painting at the size in device pixels.
 */
#include "views3d/CubeGLWindow.h"

#include "views3d/CubeOffscreenGL.h"

TCubeGLWindow::TCubeGLWindow(QWidget* parent, std::function<void()> initialise, std::function<void(int, int)> paint)
    : QOpenGLWidget(parent), initialise_(std::move(initialise)), paint_(std::move(paint)) {
  setFormat(CubeGLFormat());
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TCubeGLWindow::initializeGL() { initialise_(); }

void TCubeGLWindow::paintGL() {
  const qreal ratio = devicePixelRatioF();
  paint_(static_cast<int>(width() * ratio), static_cast<int>(height() * ratio));
}
