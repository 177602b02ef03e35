#pragma once
// Where the program's windows go. Qt ends the program with an abort when its
// platform cannot start (no display, or one that no server answers), so the
// program asks for the window systems the session names and, after them, for
// Qt's offscreen platform, which needs no display. A batch run ("-r") runs
// there the same as on a screen; a start that is only there to show its
// windows is refused once it is known that none can be shown. A platform the
// user chose (QT_QPA_PLATFORM or "-platform") is left as it is.

#include <QByteArray>
#include <QString>
#include <QStringList>

class TStartPlatform {
public:
  // What the start finds around it.
  struct TSurroundings {
    QByteArray chosenPlatform; // QT_QPA_PLATFORM
    QByteArray display;        // DISPLAY (X11)
    QByteArray waylandDisplay; // WAYLAND_DISPLAY
    QByteArray sessionType;    // XDG_SESSION_TYPE ("wayland": the default display of the session)
    // The command line after the program's name, Qt's own options included.
    QStringList arguments;
  };

  // The name Qt gives its platform without a display.
  static inline const char* const Offscreen = "offscreen";

  explicit TStartPlatform(const TSurroundings& around);
  // The surroundings of this process.
  static TSurroundings OfProcess(int argc, char** argv);

  // The platforms Qt is asked for, in order; empty where the user chose.
  const QByteArray& Platforms() const { return platforms; }
  // Asks Qt for them (QT_QPA_PLATFORM) until Forget, which leaves the
  // environment as the user set it for the programs this one starts.
  void Ask() const;
  void Forget() const;

  // Whether the start ends here, once Qt has taken platformTaken: a start to
  // show windows (not a batch run) that fell back to the offscreen platform
  // because no display could be reached. The user's offscreen is obeyed.
  bool RefusesWindowStart(const QString& platformTaken, bool batchRun) const;
  // Whether the program fell back to the offscreen platform because no
  // display could be reached: nobody can see or close its windows.
  bool NoScreen(const QString& platformTaken) const;
  // The one line that says so and what to do.
  QString RefusalLine() const;

private:
  QByteArray platforms;
  // The displays the session names, for the refusal line.
  QStringList displays;
};
