#pragma once
// TProjectChangeWatch: tells whether the open project's settings differ from
// what its file holds. It keeps an image of what a save writes that the user
// sets through dialogs and menus without a modified mark of its own (the
// engine's parameters, the model's electrode and inhomogeneity lists, and the
// contents and settings of every view window), taken when the project was
// last read or written, and compares it with the image of now. Every dialog
// and menu is covered alike, and an edit that was taken back is no change.
// Looking is no change either: a view turned, zoomed, shifted or fallen back
// from OpenGL, a pick and the window it opens (TFSimpleView::SettingsImage).
// The calculation settings are not in it: the options dialog marks the
// project itself when it changes one.
#include <cstdint>
#include <vector>

class TFMain;

class TProjectChangeWatch {
public:
  // The project as it is now counts as the one its file holds.
  void Note(TFMain& main);
  // True when a save would now write other settings than those noted.
  bool Changed(TFMain& main) const;

private:
  static std::vector<uint8_t> Image(TFMain& main);

  std::vector<uint8_t> noted;
};
