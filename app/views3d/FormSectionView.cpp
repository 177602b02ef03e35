#include "views3d/FormSectionView.h"

#include "views3d/Form3DView.h"
#include "views3d/FrameCubuiqe.h"
#include "views3d/FrameSectionView.h"

#include "data/Stream.h"
#include "data/TagStream.h"
#include "gis/ArrayLabelFont.h"
#include "gis/GArray3D.h"
#include "gis/GArrayI.h"
#include "gis/GIS.h"

#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Records of the window's own group.
enum : int32_t { RecordFrame = 0, RecordArrayId, RecordSourceWindowId };

} // namespace

TFSectionView::TFSectionView(TFMain* mainWindow, QWidget* owner) : TFGisView(mainWindow, owner) {
  SetTag(WindowKindSectionView);
  setAttribute(Qt::WA_DeleteOnClose);
  Viewer = new TFmSectionView(this);
  Viewer->setObjectName(QStringLiteral("Viewer"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Viewer);
  // One popup menu: the window's own items follow the picture's.
  for (QAction* item : PMSimpleView->actions())
    Viewer->PMOptions->addAction(item);
  resize(300, 300);
}

void TFSectionView::SetSourceView(TF3DView* view) {
  if (view)
    UpdateFromSource(view);
}

void TFSectionView::UpdateFromSource(TF3DView* view) {
  FSourceWindowId = view->WindowId();
  double matrix[9], shift = 0;
  view->Viewer->GetSectionPlane(matrix, &shift);
  Viewer->SetSectionPlane(matrix, shift);
  double sx = 1, sy = 1, sz = 1;
  view->Viewer->GetAxesScale(&sx, &sy, &sz);
  Viewer->SetAxesScale(sx, sy, sz);
  FArrayId = view->GetArrayId();
  UpdateData();
}

void TFSectionView::UpdateData() {
  if (!FViewGis)
    return;
  TGObj* object = FViewGis->FindObjectById(FArrayId);
  // The settings carry the label font only once the array has made it.
  if (auto* array = dynamic_cast<TGArray*>(object))
    array->GetLabelFontHandle();
  // The window draws its grid with the index running down along y and z.
  if (auto* volume = dynamic_cast<TGArray3D*>(object)) {
    Viewer->SetData(volume->GetNX(), volume->GetNY(), volume->GetNZ(), 1, -1, -1, volume->GetVolumeData(),
                    volume->GetDrawSettings());
  } else if (auto* irregular = dynamic_cast<TGArrayI*>(object)) {
    Viewer->SetDataIrregular(irregular->GetData(), irregular->GetValueLocation(), irregular->GetReadyMesh(), 1, -1, -1,
                             irregular->GetDrawSettings());
  } else {
    return; // the picture stays as it was
  }
  Viewer->Redraw();
}

void TFSectionView::SetGIS(TGIS* gis) {
  if (gis != FViewGis)
    Viewer->FreeData();
  TFGisView::SetGIS(gis);
  // A loaded window draws its plane once the project's GIS arrives.
  if (gis)
    Refresh();
}

void TFSectionView::Refresh() {
  UpdateData();
  TFGisView::Refresh();
}

void TFSectionView::CopyToClipboard() { Viewer->CopyToClipboard(); }

bool TFSectionView::SaveBitmap(const QString& fileName, QString& why) { return Viewer->SaveBitmap(fileName, why); }

QImage TFSectionView::Picture() { return Viewer->PictureImage(); }

QImage TFSectionView::PrintPicture(QSize clientSize, int scale) {
  // The section is drawn at a fixed number of pixels per unit: laid out larger
  // it would stay small in a wide white field. It grows with the picture
  // instead, which shows what the window shows at its normal size, finer.
  const QSize picture = clientSize * scale;
  const QSize normal = NormalClientSize();
  if (picture.isEmpty() || normal.isEmpty())
    return Picture();
  const double factor = std::min(double(picture.width()) / normal.width(), double(picture.height()) / normal.height());
  TArrayLabelFont labelFont;
  HFONT font = nullptr;
  if (auto* array = dynamic_cast<TGArray*>(FViewGis ? FViewGis->FindObjectById(FArrayId) : nullptr)) {
    TFontRecord larger = array->GetLabelFont();
    larger.size = static_cast<int32_t>(std::lround(LabelFontPixelHeight(larger) * factor * 72.0 / 96.0));
    font = labelFont.Handle(larger);
  }
  return Viewer->EnlargedPicture(picture, factor, font);
}

void TFSectionView::ZoomIn() { Viewer->SetZoom(Viewer->Zoom() * 2); }

void TFSectionView::ZoomOut() { Viewer->SetZoom(Viewer->Zoom() * 0.5); }

void TFSectionView::ObjectDeleted(void*, int32_t objectId) {
  if (objectId != FArrayId)
    return;
  // The values go with the array: nothing may draw them any more.
  Viewer->FreeData();
  FArrayId = 0;
  if (QWidget* frame = parentWidget())
    frame->close();
  else
    close();
}

void TFSectionView::SaveToStream(TTagStream* stream) {
  TFGisView::SaveToStream(stream);
  stream->SetGroup(TagGroup::SectionView);
  TMemoryStream image;
  {
    TTagStream frame(&image, TagStreamWrite);
    Viewer->Save(&frame, !WritingSettingsImage());
    frame.Commit();
  }
  stream->WriteBlock(image.Bytes().data(), static_cast<int32_t>(image.Bytes().size()), RecordFrame);
  stream->WriteInt(FArrayId, RecordArrayId);
  stream->WriteInt(FSourceWindowId, RecordSourceWindowId);
}

void TFSectionView::LoadFromStream(TTagStream* stream) {
  TFGisView::LoadFromStream(stream);
  stream->SetGroup(TagGroup::SectionView);
  std::vector<uint8_t> bytes;
  if (stream->ReadBlock(bytes, RecordFrame) && !bytes.empty()) {
    TMemoryStream image(std::move(bytes));
    TTagStream frame(&image, TagStreamRead);
    Viewer->Load(&frame);
  }
  stream->Read(FArrayId, RecordArrayId);
  stream->Read(FSourceWindowId, RecordSourceWindowId);
  Refresh();
}
