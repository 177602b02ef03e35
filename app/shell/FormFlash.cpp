/*
 * Shows a frameless splash drawn in code from two pictures, one with a branching discharge and one
 * without. FormCreate shows it only when there is neither a start project nor a start run;
 * otherwise Finish is queued at once. On the first show, FormActivate tries a video file when
 * multimedia support is built in. Without it, or on a player error, the splash blends the two
 * pictures step by step on Timer1. The splash ends when the video ends, the fade runs out, or a
 * key or mouse button is pressed. Finish runs once; it shows the main window and closes the
 * splash.
 */
#include "shell/FormFlash.h"

#include "data/qt/RegistrySettings.h"
#include "data/qt/SettingsGuard.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>

#if defined(KESTOVAR_HAVE_MULTIMEDIA)
#include <QMediaPlayer>
#include <QVideoWidget>
#endif

TFFlash* FFlash = nullptr;

namespace {

// The size of both pictures and of the widget itself.
constexpr int PictureWidth = 300;
constexpr int PictureHeight = 225;

// A branching discharge channel from the top electrode downwards.
void DrawTree(QPainter& p, QPointF from, double angle, double length, int depth, QRandomGenerator& random) {
  // Recursion stops at depth 0 or at a segment shorter than 3 px. Each level keeps 0.7 to 0.9 of
  // its parent's length, so from 28 px the tips may stop before depth runs out.
  if (depth == 0 || length < 3)
    return;
  // The angle is measured from straight down: 0 gives a step of +length in y, which points
  // downward on screen.
  QPointF to = from + QPointF(std::sin(angle) * length, std::cos(angle) * length);
  // Branches thin with depth: the trunk at depth 9 is 5.4 px wide, and the last level is 0.6 px.
  p.setPen(QPen(QColor(0xFF, 0xF0, 0xA0), depth * 0.6));
  p.drawLine(from, to);
  // bounded(n) gives 0 to n-1, so the upper levels split into 1 or 2 branches and the lower ones
  // into 1 to 3.
  int branches = depth > 5 ? 1 + random.bounded(2) : 1 + random.bounded(3);
  for (int i = 0; i < branches; ++i) {
    // Each branch turns by up to 0.6 radians either way.
    double turn = (random.generateDouble() - 0.5) * 1.2;
    DrawTree(p, to, angle + turn, length * (0.7 + random.generateDouble() * 0.2), depth - 1, random);
  }
}

QImage DrawPicture(bool withTree) {
  QImage image(PictureWidth, PictureHeight, QImage::Format_RGB888);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, PictureHeight);
  sky.setColorAt(0, withTree ? QColor(0x10, 0x18, 0x40) : QColor(0x20, 0x30, 0x70));
  sky.setColorAt(1, withTree ? QColor(0x30, 0x10, 0x50) : QColor(0x08, 0x10, 0x30));
  // The picture fills the window from edge to edge: no bands above or below.
  p.fillRect(image.rect(), sky);
  if (withTree) {
    // A fixed seed draws the same tree on every start.
    QRandomGenerator random(1811);
    DrawTree(p, QPointF(PictureWidth / 2.0, 0), 0.0, 28, 9, random);
  }
  p.setPen(Qt::white);
  QFont title = p.font();
  title.setPixelSize(30);
  title.setBold(true);
  p.setFont(title);
  // In the tree picture the title sits lower (at y 150) so that it clears the branches.
  p.drawText(QRect(0, withTree ? 150 : 60, PictureWidth, 40), Qt::AlignCenter, "Kestovar");
  QFont line = title;
  line.setPixelSize(13);
  line.setBold(false);
  p.setFont(line);
  p.drawText(
      QRect(0, withTree ? 185 : 105, PictureWidth, 20), Qt::AlignCenter,
      QString::fromUtf8(withTree ? "Компьютерный лабораторный практикум." : "Диэлектрический пробой твердых тел"));
  return image;
}

} // namespace

TFFlash::TFFlash(QWidget* mainWindow, QWidget* owner)
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint), FMainWindow(mainWindow) {
  setObjectName("FFlash");
  // Closing the splash never counts toward quitting the application.
  setAttribute(Qt::WA_QuitOnClose, false);
  // paintEvent covers the whole widget, so Qt skips erasing the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFixedSize(PictureWidth, PictureHeight);
  // A key ends the splash: it takes the keyboard while it shows.
  setFocusPolicy(Qt::StrongFocus);
  QRect screen = QGuiApplication::primaryScreen()->geometry();
  move(screen.center() - rect().center());
  Image1 = DrawPicture(true);
  Image2 = DrawPicture(false);
  // Image3 is drawn, stretched, until the first blended frame exists.
  Image3 = Image2;
  Timer1 = new QTimer(this);
  // The 200 ms interval is replaced by 50 ms once the fade starts.
  Timer1->setInterval(200);
  connect(Timer1, &QTimer::timeout, this, &TFFlash::Timer1Timer);
}

TFFlash::~TFFlash() = default;

void TFFlash::FormCreate(bool startProjectFound, bool startRun) {
  // The queued Finish runs after the caller returns, once the event loop is going, and it shows
  // the main window.
  if (!startProjectFound && !startRun)
    show();
  else
    QTimer::singleShot(0, this, &TFFlash::Finish);
}

QString TFFlash::AnimationFile() {
  QString folder = TSettingsGuard::Read(
      [] { return RegReadSetting("location", QString(), QString(), TRegistryRoot::LocalMachine); }, QString());
  QString file = QDir(folder).filePath("flash.avi");
  if (!folder.isEmpty() && QFileInfo(file).isFile())
    return file;
  // The current folder's name is returned even when no such file exists; FormActivate checks for
  // it.
  return QDir::current().filePath("flash.avi");
}

void TFFlash::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Activation and focus let a key press reach keyPressEvent.
  activateWindow();
  setFocus();
  // FormActivate is queued only on the first show.
  if (!FActivated) {
    FActivated = true;
    QTimer::singleShot(0, this, &TFFlash::FormActivate);
  }
}

void TFFlash::FormActivate() {
  // A click or key may already have finished the splash before this queued call runs.
  if (FFinished)
    return;
  QString file = AnimationFile();
  if (QFileInfo(file).isFile() && StartAnimation(file)) {
    FSplashMode = SplashAnimation;
    return;
  }
  StartFade();
}

bool TFFlash::StartAnimation(const QString& file) {
#if defined(KESTOVAR_HAVE_MULTIMEDIA)
  auto* player = new QMediaPlayer(this);
  auto* video = new QVideoWidget(this);
  // The video leaves a 3 px border of the picture: 300 - 6 = 294 and 225 - 6 = 219.
  video->setGeometry(3, 3, 294, 219);
  // The video stays hidden until the media has loaded, so the picture shows in the meantime.
  video->hide();
  Panel1 = video;
  FPlayer = player;
  player->setVideoOutput(video);
  connect(player, &QMediaPlayer::mediaStatusChanged, this, [this, player](QMediaPlayer::MediaStatus status) {
    // The visibility check starts playback only once, even if the loaded status is reported again.
    if (status == QMediaPlayer::LoadedMedia && !Panel1->isVisible()) {
      Panel1->show();
      player->play();
    } else if (status == QMediaPlayer::EndOfMedia) {
      Finish();
    } else if (status == QMediaPlayer::InvalidMedia) {
      StartFade();
    }
  });
  // Whatever the player cannot do, the picture fade does instead.
  connect(player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString&) { StartFade(); });
  player->setSource(QUrl::fromLocalFile(file));
  // Returns true before anything is known about the file; failures arrive later as signals and
  // fall back to StartFade.
  return true;
#else
  (void)file;
  return false;
#endif
}

void TFFlash::StartFade() {
  // The error signal and the invalid-media status may both arrive, so the fade starts only once
  // and never after the splash has finished.
  if (FFadeRunning || FFinished)
    return;
  FSplashMode = SplashFadeMode;
  FFadeRunning = true;
  if (FPlayer) {
    // deleteLater is used because this may run inside one of the player's own signals.
    FPlayer->deleteLater();
    FPlayer = nullptr;
  }
  if (Panel1)
    Panel1->hide();
  FFade.Reset();
  // The first frame is drawn at once, without a 50 ms wait. That step may already call Finish,
  // which is why the timer start below is guarded.
  Timer1Timer();
  Timer1->setInterval(50);
  if (!FFinished)
    Timer1->start();
}

void TFFlash::Timer1Timer() {
  // When the fade reports no further step, the splash ends.
  if (!FFade.Step()) {
    Finish();
    return;
  }
  // A frame still being blended skips this tick.
  if (FBusy)
    return;
  if (FMemImage.isNull())
    FMemImage = QImage(width(), height(), QImage::Format_RGB888);
  BlendStep(FFade.Weight());
  // repaint draws at once, without waiting for the event loop.
  repaint(0, 0, FMemImage.width(), FMemImage.height());
}

void TFFlash::BlendStep(double weight) {
  FBusy = true;
  QImage second = Image2.scaled(FMemImage.size());
  QImage first = Image1.scaled(FMemImage.size());
  // The frame starts as the plain picture, and the tree picture is mixed into it with the given
  // weight.
  FMemImage = second.convertToFormat(QImage::Format_RGB888);
  BlendPictures(FMemImage, first.convertToFormat(QImage::Format_RGB888), weight);
  FBusy = false;
}

void TFFlash::paintEvent(QPaintEvent*) {
  // Nothing is drawn while a frame is half built.
  if (FBusy)
    return;
  QPainter p(this);
  if (!FMemImage.isNull())
    p.drawImage(0, 0, FMemImage);
  else
    p.drawImage(rect(), Image3);
}

void TFFlash::keyPressEvent(QKeyEvent*) { Finish(); }

void TFFlash::mousePressEvent(QMouseEvent*) { Finish(); }

void TFFlash::Finish() {
  // Finish can be reached from a key, a click, the end of the media, the end of the fade or the
  // start options, so it acts only once.
  if (FFinished)
    return;
  FFinished = true;
  Timer1->stop();
  if (FPlayer) {
    FPlayer->deleteLater();
    FPlayer = nullptr;
  }
  // The main window shows before the splash goes, so the program never has no window.
  if (FMainWindow)
    FMainWindow->show();
  close();
}
