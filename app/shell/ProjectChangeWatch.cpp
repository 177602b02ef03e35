#include "shell/ProjectChangeWatch.h"

#include "base/FormSimpleView.h"
#include "model/FormBitModel.h"
#include "model/store/ElectrodeRecord.h"
#include "model/store/EngineStateStore.h"
#include "model/store/InhomogeneityRecord.h"
#include "shell/FormMain.h"

#include <exception>

namespace {

// Appends one part with its length in front, so that no two different
// sequences of parts give the same image.
void Append(std::vector<uint8_t>& image, const std::vector<uint8_t>& part) {
  const uint64_t size = part.size();
  const auto* sizeBytes = reinterpret_cast<const uint8_t*>(&size);
  image.insert(image.end(), sizeBytes, sizeBytes + sizeof size);
  image.insert(image.end(), part.begin(), part.end());
}

// The engine's set-up as the project stores it; empty when it cannot be
// written (then only a change of the rest is seen).
std::vector<uint8_t> ParamsOf(const THeap& engine) {
  try {
    return HeapParamsBytes(engine);
  } catch (const std::exception&) {
    return {};
  }
}

} // namespace

void TProjectChangeWatch::Note(TFMain& main) { noted = Image(main); }

bool TProjectChangeWatch::Changed(TFMain& main) const {
  // Without a project nothing can be lost.
  if (!main.Gis() && !main.Model())
    return false;
  return Image(main) != noted;
}

std::vector<uint8_t> TProjectChangeWatch::Image(TFMain& main) {
  std::vector<uint8_t> image;
  if (const auto* model = dynamic_cast<const TFBitModel*>(main.Model())) {
    // The engine's set-up as the project stores it, and the model's lists.
    Append(image, ParamsOf(*model->GetEngine()));
    Append(image, EncodeElectrodeRecords(model->Electrodes()));
    Append(image, EncodeInhomogeneityRecords(model->Inhomogeneities()));
  }
  // In creation order, the order the project stores them in: a window
  // opened or closed changes the image too, unless a pick opened it.
  for (TFSimpleView* view : main.Views())
    if (!view->OnlyShowsAPick())
      Append(image, view->SettingsImage());
  return image;
}
