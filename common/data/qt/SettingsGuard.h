#pragma once

#include "data/qt/RegistrySettings.h"

#include <QString>

#include <functional>
#include <type_traits>
#include <utility>

// The program's own bookkeeping in the settings (the remembered folders and
// file types, the recent list, window placements) never stops the work it
// serves: every read and write of the settings goes through here. A failure
// is told once per program run through the reporter the program installed,
// and the work goes on; a read then gives its fallback. Without a reporter
// the text goes to the error output.
class TSettingsGuard {
public:
  using TReporter = std::function<void(const QString& text)>;

  // A new program run: each kind of failure is told again, to this reporter.
  static void InstallReporter(const void* owner, TReporter reporter);
  // The owner is going; what was told stays told.
  static void RemoveReporter(const void* owner);

  // Runs a write of settings: false when it failed (and was told).
  template <typename TWrite> static bool Write(TWrite&& write) {
    try {
      std::forward<TWrite>(write)();
      return true;
    } catch (const ERegistryError& error) {
      Tell(error);
      return false;
    }
  }
  // Runs a read of settings: its result, or the fallback when it failed (and was told).
  template <typename TRead>
  static std::invoke_result_t<TRead&> Read(TRead&& read, std::invoke_result_t<TRead&> fallback) {
    try {
      return read();
    } catch (const ERegistryError& error) {
      Tell(error);
      return fallback;
    }
  }

  // Tells the failure unless one of its kind was told in this run.
  static void Tell(const ERegistryError& error);
  // What the user is told: what failed, that the work goes on, what to do.
  static QString Text(const ERegistryError& error);
};
