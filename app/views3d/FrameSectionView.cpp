/*
 * Keeps one section's plane (matrix and depth), the box's half extents, the zoom, the picture
 * offset and the array's values or mesh, and turns them into a picture on request. Redraw goes
 * through DrawPicture, which fits the off-screen bitmap to the widget, and then DrawSectionInto,
 * which clears the bitmap to white and hands everything to the drawing library. paintEvent only
 * copies that bitmap to the screen. EnlargedPicture repeats the drawing into a temporary bitmap
 * with every length scaled. Load sends each stored value through the same checks that the setters
 * make.
 */
#include "views3d/FrameSectionView.h"
#include "views3d/MemBitmapImage.h"

#include "base/Utf8Text.h"

#include "base/BitmapFile.h"
#include "base/ModalCalls.h"

#include "data/Stream.h"
#include "data/TagStream.h"
#include "data/TextConversion.h"

#include "melisco.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A picture moved further than this is far out of sight; the bound keeps the
// picture centre inside the integers the drawing library takes.
constexpr double MaxOffset = 1e6;

// A count of zero gives true, since std::all_of over an empty range is true.
bool FiniteAll(const double* values, int count) {
  return std::all_of(values, values + count, [](double v) { return std::isfinite(v); });
}

// Cofactor expansion over the first three entries; a transposed matrix has the same determinant,
// so the row or column layout does not matter here.
double Determinant(const double m[9]) {
  return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
}

// Records of the frame's image.
enum : int32_t {
  // Tags run 1 to 8 in this order; Save and Load both depend on these numbers, so inserting or
  // reordering a tag changes what a stored image reads back as.
  RecordHalfX = 1,
  RecordHalfY,
  RecordHalfZ,
  RecordZoom,
  RecordOffsetX,
  RecordOffsetY,
  RecordMatrix,
  RecordDepth,
};

} // namespace

// These defaults hold only until the first SetData, which replaces the whole settings block
// through CopySettings.
TFmSectionView::TFmSectionView(QWidget* parent) : QWidget(parent) {
  setMinimumSize(200, 200);
  setAttribute(Qt::WA_OpaquePaintEvent);
  InitBitmap(&FBitmap);
  FSettings.fillType = 3;
  FSettings.contoursOn = 1;
  FSettings.steppedFill = 0;
  FSettings.fillMix = 1;
  FSettings.transparency1 = 0x10000;
  FSettings.fillColor1 = 0x0000FF;
  FSettings.fillColor2 = 0xFF0000;
  FSettings.labelThin = 1;
  FSettings.labelBold = 1;
  FSettings.labelSpacing = 200;
  FSettings.labelStart = 70;
  FSettings.labelFactor = 1;
  FSettings.labelSubtrahend = 0;
  BuildMenu();
}

TFmSectionView::~TFmSectionView() { DeleteBitmap(&FBitmap); }

void TFmSectionView::BuildMenu() {
  // The menu is parented to the frame, so Qt deletes it along with the frame.
  PMOptions = new QMenu(this);
  PMOptions->setObjectName(QStringLiteral("PMOptions"));
  PMIScale = PMOptions->addMenu(Text("Масштаб"));
  PMIScale->setObjectName(QStringLiteral("PMIScale"));
  PMIZoom200 = PMIScale->addAction(Text("Увеличить"), this, &TFmSectionView::PMIZoom200Click);
  PMIZoom200->setObjectName(QStringLiteral("PMIZoom200"));
  PMIZoom50 = PMIScale->addAction(Text("Уменьшить"), this, &TFmSectionView::PMIZoom50Click);
  PMIZoom50->setObjectName(QStringLiteral("PMIZoom50"));
  PMIZoomManual = PMIScale->addAction(Text("Точно ..."), this, &TFmSectionView::PMIZoomManualClick);
  PMIZoomManual->setObjectName(QStringLiteral("PMIZoomManual"));
  PMILabelDist = PMOptions->addAction(Text("Шаг меток ..."), this, &TFmSectionView::PMILabelDistClick);
  PMILabelDist->setObjectName(QStringLiteral("PMILabelDist"));
  PMICopy = PMOptions->addAction(Text("Копировать"), this, &TFmSectionView::PMICopyClick);
  PMICopy->setObjectName(QStringLiteral("PMICopy"));
}

// ---- Data ----

void TFmSectionView::CopySettings(const TArrayDrawSettings& settings) {
  // Right after this copy, FSettings.levels still points into the caller's table; the next lines
  // point it at the frame's own copy instead.
  FSettings = settings;
  // The level table is the frame's own: the array may replace its table at any time.
  const int count = settings.levels ? std::max(settings.levelCount, 0) : 0;
  FLevels.assign(settings.levels, settings.levels + count);
  // An empty copy gives a null pointer instead of whatever data() returns for an empty vector.
  FSettings.levels = FLevels.empty() ? nullptr : FLevels.data();
  FSettings.levelCount = static_cast<int32_t>(FLevels.size());
}

void TFmSectionView::SetData(int nx, int ny, int nz, int signX, int signY, int signZ, const double* values,
                             const TArrayDrawSettings& settings) {
  // Only the pointer is kept, so the caller must keep the values alive until FreeData or the next
  // SetData.
  FNx = nx, FNy = ny, FNz = nz;
  FSigns[0] = signX, FSigns[1] = signY, FSigns[2] = signZ;
  FValues = values;
  // Clearing the mesh means a regular array never leaves a stale mesh behind for the irregular
  // branch.
  FMesh = nullptr;
  CopySettings(settings);
}

void TFmSectionView::SetDataIrregular(const double* values, int perElement, TIrregularMesh* mesh, int signX, int signY,
                                      int signZ, const TArrayDrawSettings& settings) {
  // With all three sizes zero, DrawSectionInto takes the mesh branch.
  SetData(0, 0, 0, signX, signY, signZ, values, settings);
  FPerElement = perElement;
  FMesh = mesh;
}

void TFmSectionView::FreeData() {
  FValues = nullptr;
  FMesh = nullptr;
  // The settings copy may hold the array's label font.
  FSettings.labelFont = nullptr;
}

// On any refusal the old extents stay as they are.
void TFmSectionView::SetAxesScale(double sx, double sy, double sz) {
  const double half[3] = {sx, sy, sz};
  // The negated test also refuses NaN, which fails every comparison.
  if (!FiniteAll(half, 3) || !(sx > 0 && sy > 0 && sz > 0))
    return;
  std::copy(half, half + 3, FHalf);
}

void TFmSectionView::GetAxesScale(double* sx, double* sy, double* sz) const {
  *sx = FHalf[0], *sy = FHalf[1], *sz = FHalf[2];
}

void TFmSectionView::SetSectionPlane(const double matrix[9], double shift) {
  if (!FiniteAll(matrix, 9) || !std::isfinite(shift))
    return;
  const double det = Determinant(matrix);
  // The threshold is absolute; a matrix with two equal rows has determinant 0 and is refused,
  // leaving both the matrix and the depth unchanged.
  if (!std::isfinite(det) || std::fabs(det) < 1e-12)
    return;
  std::copy(matrix, matrix + 9, FMatrix);
  FDepth = shift;
}

// ---- Zoom and offset ----

void TFmSectionView::SetOffset(double x, double y) {
  // Clamp first, then round; for example, x = 2.5e6 becomes 1000000, and 0.5 rounds away from zero
  // to 1.
  FOffsetX = static_cast<int>(std::lround(std::clamp(x, -MaxOffset, MaxOffset)));
  FOffsetY = static_cast<int>(std::lround(std::clamp(y, -MaxOffset, MaxOffset)));
}

void TFmSectionView::SetZoom(double zoom) {
  // Written as a negated range test, so NaN is refused too.
  if (!(zoom >= MinZoom && zoom <= MaxZoom))
    return;
  // The point under the centre stays where it is.
  const double factor = zoom / FZoom;
  // The offset is measured from the bitmap's centre, so scaling it by the zoom ratio keeps the
  // centre point fixed; for example, zoom 1 to 2 with offset 30 gives 60.
  SetOffset(FOffsetX * factor, FOffsetY * factor);
  FZoom = zoom;
  Redraw();
}

void TFmSectionView::PMIZoomManualClick() {
  const QString shown = QString::fromStdString(FloatToStrSep(FZoom * 100, ffFixed, 15, 0));
  const std::optional<QString> answer = ModalCalls().InputBox(this, Text("Масштаб"), Text("значение, %"), shown);
  double percent = 0;
  // Cancelled or unparsable input leaves the zoom alone; a parsed percentage still goes through
  // SetZoom, so 10 (zoom 0.1) is ignored.
  if (answer && TryStrToFloatStrict(answer->toStdString(), percent))
    SetZoom(percent * 0.01);
}

void TFmSectionView::PMILabelDistClick() {
  const QString shown = QString::number(FSettings.labelSpacing);
  // Cancelling returns the shown text, so the spacing stays the same.
  const QString answer =
      ModalCalls().InputBox(this, Text("шаг меток"), Text("пиксели") + Text(": "), shown).value_or(shown);
  bool isNumber = false;
  const int spacing = answer.trimmed().toInt(&isNumber);
  // Any text that is not an integer sets the spacing to 100, not to the previous value.
  FSettings.labelSpacing = isNumber ? spacing : 100;
  Redraw();
}

// ---- Drawing ----

void TFmSectionView::Redraw() {
  if (DrawPicture())
    repaint();
}

bool TFmSectionView::DrawPicture() {
  // The max with 1 stops a collapsed widget from asking for a bitmap of zero size.
  FSurface.width = std::max(width(), 1);
  FSurface.height = std::max(height(), 1);
  CheckBitmap(&FSurface, FSurface.width, FSurface.height, false, &FBitmap);
  // Without a memory context and a section there is nothing to draw into; Redraw then skips the
  // repaint.
  if (!FBitmap.memDC || !FBitmap.dib)
    return false;
  RedrawSection();
  return true;
}

void TFmSectionView::RedrawSection() { DrawSectionInto(FBitmap, 1.0, FSettings); }

void TFmSectionView::DrawSectionInto(TMemBitmap& bitmap, double factor, const TArrayDrawSettings& settings) const {
  // Bytes per row follow the bitmap's bit count; for example, width 200 at 24 bits gives 600 bytes
  // plus the row padding.
  const size_t rowBytes =
      static_cast<size_t>(bitmap.width) * (bitmap.info.bmiHeader.biBitCount / 8) + bitmap.rowPadding;
  // The white fill happens even with no values, so a frame without data shows blank.
  std::memset(bitmap.bits, 0xFF, rowBytes * static_cast<size_t>(bitmap.height));
  if (!FValues)
    return;
  // For example, width 400, offset 30 and factor 2 give cx = 200 + 60 = 260.
  const int cx = bitmap.width / 2 + static_cast<int>(std::lround(FOffsetX * factor));
  const int cy = bitmap.height / 2 + static_cast<int>(std::lround(FOffsetY * factor));
  // At zoom 2 and factor 1 this is 280 pixels per box unit.
  const double s = PixelsPerUnit * FZoom * factor;
  // All three sizes nonzero means a regular volume; otherwise the mesh is drawn, if there is one.
  if (FNx != 0 && FNy != 0 && FNz != 0)
    DrawSection(&bitmap, cx, cy, s, FValues, FNx, FNy, FNz, FSigns[0], FSigns[1], FSigns[2], FHalf[0], FHalf[1],
                FHalf[2], FMatrix, FDepth, &settings);
  else if (FMesh)
    DrawSection_IA(&bitmap, cx, cy, s, FValues, FPerElement, FMesh, FHalf[0], FHalf[1], FHalf[2], FMatrix, FDepth,
                   &settings);
}

QImage TFmSectionView::EnlargedPicture(QSize size, double factor, HFONT labelFont) const {
  // The negated test refuses zero, negative and NaN factors; isfinite refuses infinity.
  if (size.isEmpty() || !(factor > 0) || !std::isfinite(factor))
    return QImage();
  // The temporary bitmap is deleted on every path once it has been set up, whether or not drawing
  // succeeded.
  TMemBitmap bitmap{};
  InitBitmap(&bitmap);
  TWindowSurface surface{};
  surface.width = size.width();
  surface.height = size.height();
  CheckBitmap(&surface, surface.width, surface.height, false, &bitmap);
  QImage image;
  if (bitmap.memDC && bitmap.dib) {
    // The labels keep their share of the picture: spacing, start and font grow with it.
    TArrayDrawSettings settings = FSettings;
    // For example, spacing 200 at factor 2.5 becomes 500.
    settings.labelSpacing = static_cast<int32_t>(std::lround(settings.labelSpacing * factor));
    settings.labelStart = static_cast<int32_t>(std::lround(settings.labelStart * factor));
    if (labelFont)
      settings.labelFont = labelFont;
    DrawSectionInto(bitmap, factor, settings);
    image = ImageOfBitmap(bitmap);
  }
  DeleteBitmap(&bitmap);
  return image;
}

QImage TFmSectionView::PictureImage() const { return ImageOfBitmap(FBitmap); }

void TFmSectionView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QImage image = PictureImage();
  // Before the first successful draw the image is null, so the widget shows white.
  if (image.isNull())
    painter.fillRect(rect(), Qt::white);
  else
    painter.drawImage(0, 0, image);
}

void TFmSectionView::resizeEvent(QResizeEvent*) {
  // No painting here: the frame is resized from inside its sub-window's own
  // resize, while the sub-window is still clipped to its old outline. A paint
  // now would draw only the old part and count the whole frame as painted, so
  // the new part would keep the MDI area's grey. Qt paints a resized widget
  // whole once the resize is done.
  if (width() != FBitmap.width || height() != FBitmap.height)
    DrawPicture();
}

// ---- Mouse ----

void TFmSectionView::mousePressEvent(QMouseEvent* event) {
  // The press point is stored so the first drag step is measured from it.
  const QPoint p = event->position().toPoint();
  FLastMouseX = p.x(), FLastMouseY = p.y();
}

void TFmSectionView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (event->buttons() & Qt::LeftButton) {
    // The drag distance is added to the offset; for example, offset 10 moved 5 pixels right
    // becomes 15, and SetOffset clamps the result.
    SetOffset(double(FOffsetX) + (p.x() - FLastMouseX), double(FOffsetY) + (p.y() - FLastMouseY));
    Redraw();
  }
  // The last point is updated even without the button, so a later drag never jumps by old
  // movement.
  FLastMouseX = p.x(), FLastMouseY = p.y();
}

void TFmSectionView::contextMenuEvent(QContextMenuEvent* event) {
  PMOptions->popup(event->globalPos());
  event->accept();
}

// ---- Export ----

void TFmSectionView::CopyToClipboard() {
  const QImage image = PictureImage();
  if (!image.isNull())
    ModalCalls().SetClipboardImage(image.convertToFormat(QImage::Format_RGB888));
}

bool TFmSectionView::SaveBitmap(const QString& fileName, QString& why) {
  const QImage image = PictureImage().convertToFormat(QImage::Format_RGB888);
  // A null image returns true without writing a file.
  return image.isNull() || WriteBitmapFile(image, fileName, why);
}

// ---- Image ----

void TFmSectionView::Save(TTagStream* stream, bool withViewing) const {
  stream->WriteDouble(FHalf[0], RecordHalfX);
  stream->WriteDouble(FHalf[1], RecordHalfY);
  stream->WriteDouble(FHalf[2], RecordHalfZ);
  // Without the viewing state, zoom 1 and offset 0 are written, so loading gives the default view.
  stream->WriteDouble(withViewing ? FZoom : 1.0, RecordZoom);
  stream->WriteInt(withViewing ? FOffsetX : 0, RecordOffsetX);
  stream->WriteInt(withViewing ? FOffsetY : 0, RecordOffsetY);
  // The nine doubles are written as raw bytes (72 of them).
  stream->WriteBuffer(FMatrix, sizeof FMatrix, RecordMatrix);
  stream->WriteDouble(FDepth, RecordDepth);
}

void TFmSectionView::Load(TTagStream* stream) {
  // A damaged image must not leave a plane or scale that cannot be drawn:
  // every value passes the checks that the setters make.
  double half[3];
  // Each local starts from the frame's current value, and that value reaches the setter whenever
  // Read does not replace it.
  GetAxesScale(&half[0], &half[1], &half[2]);
  stream->Read(half[0], RecordHalfX);
  stream->Read(half[1], RecordHalfY);
  stream->Read(half[2], RecordHalfZ);
  SetAxesScale(half[0], half[1], half[2]);
  double zoom = FZoom;
  stream->Read(zoom, RecordZoom);
  // The zoom is set directly: the offset is not rescaled and nothing is redrawn here.
  if (zoom >= MinZoom && zoom <= MaxZoom)
    FZoom = zoom;
  int32_t x = FOffsetX, y = FOffsetY;
  stream->Read(x, RecordOffsetX);
  stream->Read(y, RecordOffsetY);
  SetOffset(x, y);
  double matrix[9];
  std::copy(FMatrix, FMatrix + 9, matrix);
  double depth = FDepth;
  stream->ReadBuffer(matrix, sizeof matrix, RecordMatrix);
  stream->Read(depth, RecordDepth);
  // If the plane is refused, both the old matrix and the old depth stay.
  SetSectionPlane(matrix, depth);
}
