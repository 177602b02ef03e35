/*
 * A window that holds a TFmCubuiqe frame and feeds it the GIS array named by FArrayId, the value
 * range, and section planes made from the GIS section objects. Refresh drives it: UpdateData hands
 * the array to the frame and, when that works, rebuilds the planes; then the menu state, the
 * picture and the caption follow. The popup menu's array list is rebuilt each time it opens. GIS
 * notices about added or deleted objects lead to a refresh or to closing the window. The project
 * stream keeps the array id, the frame image, the range and the min-max flag, and loading reads
 * them back in that same order.
 */
#include "views3d/Form3DView.h"

#include "base/Utf8Text.h"

#include "views3d/DialogNumbers.h"
#include "views3d/FormCubuiqeRangeValues.h"
#include "views3d/FormArray3DInfo.h"
#include "views3d/FrameCubuiqe.h"

#include "base/ModalCalls.h"

#include "data/Stream.h"
#include "data/TagStream.h"
#include "data/TextConversion.h"
#include "gis/GArray3D.h"
#include "gis/GArrayI.h"
#include "gis/GIS.h"
#include "gis/ObjectTypeCode.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Group tag for this view's data in the project stream.
constexpr int32_t GroupView3D = 1104;

// Null is no volume; both regular and irregular 3D arrays pass.
bool IsVolume(const TGObj* object) {
  return object && (object->GetTypeCode() == ObjectTypeArray3D || object->GetTypeCode() == ObjectTypeArrayI3D);
}

// The mesh of an irregular array as the cube frame reads it.
class TArrayMeshSource : public TCubeMeshSource {
public:
  // Holds the array without owning it; the view drops the source when the array changes or goes
  // away.
  explicit TArrayMeshSource(const TGArrayI* array) : array(array) {}
  TIrregularMesh* Mesh() const override { return array->GetReadyMesh(); }
  COLORREF GridColour() const override { return 0; }
  double GridLineWidth() const override { return 1; }

private:
  const TGArrayI* array;
};

} // namespace

// The frame is made first because the window's menu items are hung on the frame's popup menu and
// submenus. The section window item is enabled only when a callback was given.
TF3DView::TF3DView(TFMain* mainWindow, QWidget* owner, TFModel* model, TSectionWindowCallback sectionWindow)
    : TFGisView(mainWindow, owner), FModel(model), FSectionWindow(std::move(sectionWindow)) {
  SetTag(WindowKind3DView);
  setMinimumSize(240, 185);
  resize(320, 320);
  Viewer = new TFmCubuiqe(this);
  Viewer->setObjectName(QStringLiteral("Viewer"));
  // The viewer fills the window whatever its size.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Viewer);
  setAttribute(Qt::WA_DeleteOnClose);
  QMenu* menu = Viewer->PopupMenu();
  PMIArrays = menu->addMenu(Text("Массивы"));
  PMIArrays->setObjectName(QStringLiteral("PMIArrays"));
  PMISectionView = Viewer->MenuItem(QStringLiteral("PMIsections"))->menu()->addAction(Text("В отдельном окне"));
  PMISectionView->setObjectName(QStringLiteral("PMISectionView"));
  PMISectionView->setEnabled(static_cast<bool>(FSectionWindow));
  connect(PMISectionView, &QAction::triggered, this, &TF3DView::PMISectionViewClick);
  // The value range goes right after the cube's filling submenu rather than
  // into it: the cube keeps that submenu hidden, so the dialog could not be reached.
  QMenu* options = Viewer->MenuItem(QStringLiteral("PMIOptions"))->menu();
  const QList<QAction*> optionItems = options->actions();
  const qsizetype filling = optionItems.indexOf(Viewer->MenuItem(QStringLiteral("PMIfilling")));
  PMIRangeValues = new QAction(Text("Мин.-маск. ..."), options);
  // When the filling item is missing, indexOf gives -1, so the range item goes to the top. When
  // filling is the last item, a null position appends the range item at the end.
  options->insertAction(filling + 1 < optionItems.size() ? optionItems[filling + 1] : nullptr, PMIRangeValues);
  PMIRangeValues->setObjectName(QStringLiteral("PMIRangeValues"));
  connect(PMIRangeValues, &QAction::triggered, this, &TF3DView::PMIRangeValuesClick);
  PMIViewMinMax = options->addAction(Text("Показывать Мин.-маск."));
  PMIViewMinMax->setObjectName(QStringLiteral("PMIViewMinMax"));
  PMIViewMinMax->setCheckable(true);
  connect(PMIViewMinMax, &QAction::triggered, this, &TF3DView::PMIViewMinMaxClick);
  PMIRedraw = menu->addAction(Text("Обновить"));
  PMIRedraw->setObjectName(QStringLiteral("PMIRedraw"));
  connect(PMIRedraw, &QAction::triggered, this, &TF3DView::PMIRedrawClick);
  // One popup menu: the window's own items follow the cube's.
  menu->addSeparator();
  for (QAction* item : PMSimpleView->actions())
    menu->addAction(item);
  // The array list is refilled each time the popup opens, so it follows objects added or removed
  // since.
  connect(menu, &QMenu::aboutToShow, this, [this] { PMPopup(); });
  // Only the mouse-down handler is set; the other two are left empty.
  Viewer->SetMouseHandlers([this](QMouseEvent* event) { ViewerMouseDown(event); }, {}, {});
  Viewer->UpdatePopupState();
  SetAutoCaption(Text("Объем"));
}

TF3DView::~TF3DView() {
  // The frame keeps pointers to the values and the mesh source: it goes first.
  delete Viewer;
  Viewer = nullptr;
}

// Id 0 means no array. An id whose object is gone, or is no longer a volume, also gives null.
TGObj* TF3DView::ShownArray() const {
  if (!FViewGis || FArrayId == 0)
    return nullptr;
  TGObj* object = FViewGis->FindObjectById(FArrayId);
  return IsVolume(object) ? object : nullptr;
}

// The frame's data is freed only when the GIS really changes; setting the same GIS again just
// refreshes.
void TF3DView::SetGIS(TGIS* gis) {
  if (gis != FViewGis) {
    Viewer->FreeData();
    FMeshSource.reset();
  }
  TFGisView::SetGIS(gis);
  if (gis)
    Refresh();
}

// An id that is not a volume of the current GIS is ignored, and the previous id stays.
void TF3DView::SetArrayId(int32_t id) {
  if (FViewGis && IsVolume(FViewGis->FindObjectById(id)))
    FArrayId = id;
}

bool TF3DView::HandArrayToViewer() {
  TGObj* object = ShownArray();
  if (!object)
    return false;
  // The width goes in as positive, while the height and depth go in as negative.
  const double ex = std::fabs(object->GetWorldWidth());
  const double ey = -std::fabs(object->GetWorldHeight());
  const double ez = -std::fabs(object->GetWorldDepth());
  // The sections label their contours with the array's label font, which an
  // array makes only when asked (and drops when it is loaded).
  if (auto* array = dynamic_cast<TGArray*>(object))
    array->GetLabelFontHandle();
  // The frame gets FRangeMin and FRangeMax by address, along with the automatic-range flag. A
  // regular volume needs no mesh source, so any old one is dropped. An irregular array passes its
  // value location and zero sizes, and gives its mesh through the source instead.
  if (auto* volume = dynamic_cast<TGArray3D*>(object)) {
    FMeshSource.reset();
    Viewer->SetData(volume->GetVolumeData(), 0, volume->GetNX(), volume->GetNY(), volume->GetNZ(), ex, ey, ez,
                    FAutoRange, &FRangeMin, &FRangeMax, &volume->GetDrawSettings(), nullptr);
  } else if (auto* irregular = dynamic_cast<TGArrayI*>(object)) {
    auto source = std::make_unique<TArrayMeshSource>(irregular);
    Viewer->SetData(irregular->GetData(), irregular->GetValueLocation(), 0, 0, 0, ex, ey, ez, FAutoRange, &FRangeMin,
                    &FRangeMax, &irregular->GetDrawSettings(), source.get());
    // The source is moved into the field only after SetData; moving the unique_ptr keeps the
    // object's address, so the frame's pointer stays valid.
    FMeshSource = std::move(source);
  } else {
    return false;
  }
  return true;
}

void TF3DView::UpdateData() {
  if (HandArrayToViewer())
    LoadSectionPositions();
}

// Each section becomes a vertical plane in cube coordinates. Example: with X0 = 0 and DX = 100, sx
// is 0.02, so a section starting at X = 50 gets x0 = 0. FSectionIds is rebuilt index for index
// with the positions.
void TF3DView::LoadSectionPositions() {
  TGObj* array = ShownArray();
  // Guards the divisions below.
  if (!array || array->GetDX() == 0 || array->GetDY() == 0)
    return;
  const double X0 = array->GetX(), Y0 = array->GetY();
  const double sx = 2 / array->GetDX(), sy = 2 / array->GetDY();
  std::vector<CubeSectionPosition> positions;
  FSectionIds.clear();
  // The loop stops at the first index for which no section is returned.
  for (int n = 0; TGObj* object = FViewGis->GetObjectOfType(n, ObjectTypeSection); ++n) {
    const double x0 = (object->GetX() - X0) * sx - 1;
    const double y0 = 1 - (object->GetY() - Y0) * sy;
    const double dx = object->GetDX() * sx;
    const double dy = -object->GetDY() * sy;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length == 0)
      continue; // a section without a direction gives no plane
    const double a = std::atan2(dy, dx);
    const double c = std::cos(a), s = std::sin(a);
    // Rz(a) x Rx(90 degrees): a vertical plane along the segment.
    CubeSectionPosition p;
    const double m[9] = {c, 0, s, s, 0, -c, 0, 1, 0};
    std::memcpy(p.matrix, m, sizeof m);
    // The signed distance of the section's start from the parallel line through the cube centre.
    // Example: dx = 1, dy = 0 and y0 = 0.5 give -0.5.
    p.shift = -(dx * y0 - dy * x0) / length;
    // Cut to 255 bytes, then copied with its terminator into the plane's fixed name field.
    const std::string name = object->GetName().substr(0, 255);
    std::memcpy(p.name, name.c_str(), name.size() + 1);
    positions.push_back(p);
    FSectionIds.push_back(object->GetId());
  }
  Viewer->SetSectionPositions(positions.data(), static_cast<int32_t>(positions.size()));
}

// The data goes first so that ShownArray, used for the menu item and the caption, sees the current
// array.
void TF3DView::Refresh() {
  UpdateData();
  // A window that shows no array has no section to open on its own.
  PMISectionView->setEnabled(FSectionWindow && ShownArray());
  Viewer->Redraw();
  UpdateCaption();
  TFGisView::Refresh();
}

void TF3DView::UpdateCaption() {
  QString caption = Text("Объем");
  if (TGObj* object = ShownArray()) {
    caption += Text(": ") + QString::fromStdString(object->GetName());
    if (FShowMinMax)
      if (auto* array = dynamic_cast<TGArray*>(object))
        caption += Text(",  ( ") + QString::fromStdString(FloatToStrSep(array->GetDataMin(), ffGeneral, 3, 3)) +
                   Text(" : ") + QString::fromStdString(FloatToStrSep(array->GetDataMax(), ffGeneral, 3, 3)) +
                   Text(" )");
  }
  SetAutoCaption(caption);
  TFGisView::Refresh();
}

void TF3DView::CopyToClipboard() { Viewer->CopyToClipboard(); }

bool TF3DView::SaveBitmap(const QString& fileName, QString& why) { return Viewer->SaveBitmap(fileName, why); }

QImage TF3DView::Picture() { return Viewer->PictureImage(); }

void TF3DView::ZoomIn() { Viewer->Zoom200(); }

void TF3DView::ZoomOut() { Viewer->Zoom50(); }

// Only a newly added section changes what is drawn; other objects are ignored.
void TF3DView::ObjectAdded(void*, int32_t objectId) {
  if (FViewGis) {
    TGObj* object = FViewGis->FindObjectById(objectId);
    if (object && object->GetTypeCode() == ObjectTypeSection)
      Refresh();
  }
}

// When the window sits in an MDI subwindow, the subwindow is closed so that the frame goes too.
void TF3DView::ObjectDeleted(void*, int32_t objectId) {
  if (objectId == FArrayId) {
    // The frame must not draw the values of an array that is going away.
    Viewer->FreeData();
    FMeshSource.reset();
    FArrayId = 0;
    if (QWidget* frame = parentWidget())
      frame->close();
    else
      close();
    return;
  }
  // The object is gone when the GIS tells: the planes listed last know whether it was a section.
  if (std::find(FSectionIds.begin(), FSectionIds.end(), objectId) != FSectionIds.end())
    Refresh();
}

// The write order must match the read order in LoadFromStream.
void TF3DView::SaveToStream(TTagStream* stream) {
  TFGisView::SaveToStream(stream);
  stream->SetGroup(GroupView3D);
  stream->WriteInt(FArrayId);
  TMemoryStream image;
  Viewer->Save(&image, WritingSettingsImage() ? TCubeView::TImageKind::Settings : TCubeView::TImageKind::Project);
  stream->WriteBlock(image.Bytes().data(), static_cast<int32_t>(image.Bytes().size()));
  stream->WriteBool(FAutoRange);
  // An automatic range follows the values shown (another step, another
  // range): only a range the user typed is a setting.
  const bool followsValues = WritingSettingsImage() && FAutoRange;
  stream->WriteDouble(followsValues ? 0.0 : FRangeMin);
  stream->WriteDouble(followsValues ? 0.0 : FRangeMax);
  stream->WriteBool(FShowMinMax);
}

// A missing or empty image block leaves the frame as it is. The array id is taken as read without
// SetArrayId's check; ShownArray filters it later. Nothing is redrawn here.
void TF3DView::LoadFromStream(TTagStream* stream) {
  TFGisView::LoadFromStream(stream);
  stream->SetGroup(GroupView3D);
  stream->Read(FArrayId);
  std::vector<uint8_t> bytes;
  if (stream->ReadBlock(bytes) && !bytes.empty()) {
    TMemoryStream image(std::move(bytes));
    Viewer->Load(&image);
  }
  stream->Read(FAutoRange);
  stream->Read(FRangeMin);
  stream->Read(FRangeMax);
  stream->Read(FShowMinMax);
  PMIViewMinMax->setChecked(FShowMinMax);
}

// The dialog opens with the current values. After OK, the range check runs before StrToFloatAny,
// which reads text with no number as 0. The maximum is checked first, so its error is the one
// shown.
void TF3DView::PMIRangeValuesClick() {
  TFCubuiqeRangeValues* dialog = FCubuiqeRangeValues();
  dialog->CBautoscale->setChecked(FAutoRange);
  dialog->Emin->setText(QString::fromStdString(FloatToStrSep(FRangeMin, ffGeneral, 6, 3)));
  dialog->Emax->setText(QString::fromStdString(FloatToStrSep(FRangeMax, ffGeneral, 6, 3)));
  if (ModalCalls().ExecDialog(dialog) != QDialog::Accepted)
    return;
  // A limit beyond a double could be neither drawn nor kept in the project.
  if (!NumbersInRange(this, {{dialog->Emax, "макс."}, {dialog->Emin, "мин."}}))
    return;
  FRangeMin = StrToFloatAny(dialog->Emin->text().toStdString());
  FRangeMax = StrToFloatAny(dialog->Emax->text().toStdString());
  FAutoRange = dialog->CBautoscale->isChecked();
  Refresh();
}

void TF3DView::PMIViewMinMaxClick() {
  FShowMinMax = !FShowMinMax;
  PMIViewMinMax->setChecked(FShowMinMax);
  UpdateCaption();
}

void TF3DView::PMISectionViewClick() {
  if (FSectionWindow)
    FSectionWindow(this);
}

void TF3DView::PMPopup() {
  PMIArrays->clear();
  if (FViewGis && FViewGis->GetModel())
    RebuildArraysMenu();
}

// Regular volumes are listed before irregular ones, and each item carries its array id.
void TF3DView::RebuildArraysMenu() {
  for (int32_t type : {ObjectTypeArray3D, ObjectTypeArrayI3D})
    for (int n = 0; TGObj* object = FViewGis->GetObjectOfType(n, type); ++n) {
      QAction* item = PMIArrays->addAction(QString::fromStdString(object->GetName()));
      const int32_t id = object->GetId();
      item->setData(id);
      item->setCheckable(true);
      item->setChecked(id == FArrayId);
      connect(item, &QAction::triggered, this, [this, item, id] {
        // The click has already toggled the mark: a new choice is one that was not checked.
        if (item->isChecked())
          SetArrayId(id);
        item->setChecked(true);
        Refresh();
      });
    }
}

// Only the left button, in frame mouse action 2, lists the cell.
void TF3DView::ViewerMouseDown(QMouseEvent* event) {
  if (Viewer->GetMouseAction() == 2 && event->button() == Qt::LeftButton)
    InspectAtMouse();
}

// Example: cube x -1 maps to the array's X and 1 maps to X + DX, while cube y 1 maps to Y. The
// first array information window found in creation order is reused; otherwise a new one is made on
// this view's GIS.
void TF3DView::InspectAtMouse() {
  const TGObj* array = ShownArray();
  if (!array)
    return;
  const std::vector<std::array<double, 3>> picked = Viewer->PickSectionPoints();
  if (picked.empty())
    return;
  // The cube spans [-1, 1] on each axis with y and z pointing down the array.
  std::vector<TFArray3DInfo::TPoint> points;
  points.reserve(picked.size());
  for (const auto& p : picked)
    points.push_back({array->GetX() + (p[0] + 1) / 2 * array->GetDX(), array->GetY() + (1 - p[1]) / 2 * array->GetDY(),
                      array->GetZ() + (1 - p[2]) / 2 * array->GetDZ()});
  TFArray3DInfo* info = nullptr;
  if (QMdiArea* area = MdiArea())
    for (QMdiSubWindow* each : area->subWindowList(QMdiArea::CreationOrder))
      if (auto* view = qobject_cast<TFSimpleView*>(each->widget()); view && view->Tag() == WindowKindArray3DInfo) {
        info = qobject_cast<TFArray3DInfo*>(view);
        break;
      }
  if (!info) {
    info = new TFArray3DInfo(MainWindow(), nullptr);
    info->SetGIS(FViewGis);
  }
  info->SetPoints(FArrayId, std::move(points));
  BringForward(info);
}

QMdiArea* TF3DView::MdiArea() const {
  auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
  return sub ? sub->mdiArea() : nullptr;
}

// Minimized and maximized states are cleared before the window is shown and raised.
void TF3DView::BringForward(QWidget* info) const {
  QMdiArea* area = MdiArea();
  if (area && !qobject_cast<QMdiSubWindow*>(info->parentWidget()))
    area->addSubWindow(info);
  QWidget* window = info->parentWidget() ? info->parentWidget() : info;
  window->setWindowState(window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
  window->show();
  window->raise();
  if (auto* sub = qobject_cast<QMdiSubWindow*>(window); sub && area)
    area->setActiveSubWindow(sub);
}

// Ctrl+C and Ctrl+Insert copy the picture; any other key goes to the base window.
void TF3DView::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  if ((key == Qt::Key_C || key == Qt::Key_Insert) && modifiers.testFlag(Qt::ControlModifier)) {
    CopyToClipboard();
    return;
  }
  TFGisView::FormKeyDown(key, modifiers);
}
