#pragma once
// Where the program's windows go. Qt ends the program with an abort when its
// platform cannot start (no display, or one that no server answers), so the
// program asks for the window systems the session names and, after them, for
// Qt's offscreen platform, which needs no display. A batch run ("-r") runs
// there the same as on a screen; a start that is only there to show its
// windows is refused once it is known that none can be shown. A platform the
// user chose (QT_QPA_PLATFORM or "-platform") is left as it is.
//
// Qt's connect to a display waits without end where the display takes the
// connection and never answers, and so does its connect to the session's
// message bus (the menu bar asks it for a global menu): before Qt starts,
// each server Qt would meet is asked within one bound. A display that does
// not answer counts as no display; nobody's platform is asked for where its
// plugin is missing or nobody is there; a bus that does not answer is kept
// from Qt for the run. An X display that refuses the program (its
// authorization), or where something other than an X server answers, is no
// display either, told with what it said and, for a refusal, the authority
// file the cookie came from or why it brought none. So is one whose
// authority file the X library would wait on for ever (a FIFO, a device),
// told with that file; a platform the user chose that would wait there ends
// the start as on a silent display. A display that answers changes nothing.

#include "shell/platform/ServerProbe.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>

#include <chrono>

class TStartPlatform {
public:
  using TAnswer = TServerProbe::TAnswer;

  // What the start finds around it.
  struct TSurroundings {
    QByteArray chosenPlatform; // QT_QPA_PLATFORM
    QByteArray display;        // DISPLAY, or Qt's "-display" option (X11)
    QByteArray waylandDisplay; // WAYLAND_DISPLAY
    QByteArray sessionType;    // XDG_SESSION_TYPE ("wayland": the default display of the session)
    // The command line after the program's name, Qt's own options included.
    QStringList arguments;
    // The platforms whose plugins Qt finds ("xcb", "wayland", "offscreen").
    QByteArrayList installed;
    // What the displays and the bus said when asked; Unknown where nobody asked.
    TAnswer xAnswer = TAnswer::Unknown;
    TAnswer waylandAnswer = TAnswer::Unknown;
    TAnswer busAnswer = TAnswer::Unknown;
    // The X server's reason where it refused, whether it refused by hanging
    // up, the authority file the program read for it and whether an entry of
    // that file was sent.
    QString xRefusal;
    bool xHungUp = false;
    TXAuthority::TFile xAuthority;
    bool xCookieSent = false;
  };

  // The name Qt gives its platform without a display.
  static inline const char* const Offscreen = "offscreen";
  // How long the start waits for the servers, all of them at once.
  static constexpr std::chrono::seconds AnswerBound{5};

  explicit TStartPlatform(const TSurroundings& around);
  // The surroundings of this process, its servers asked (within AnswerBound).
  static TSurroundings OfProcess(int argc, char** argv);
  // The platforms Qt may try, in its order, before any server is asked: the
  // servers of these are the ones worth asking.
  static QByteArrayList Candidates(const TSurroundings& around);

  // The platforms Qt is asked for, in order; empty where the user chose.
  const QByteArray& Platforms() const { return platforms; }
  // Asks Qt for them (QT_QPA_PLATFORM), and the offscreen platform for
  // OpenGL without an X display that did not answer, until Forget, which
  // leaves the environment as the user set it for the programs this one starts.
  void Ask() const;
  void Forget() const;
  // Keeps Qt, and the programs this one starts, off a session bus that did
  // not answer, for the whole run: Qt connects to it whenever it first needs
  // it, and would wait there for ever.
  void KeepOffSilentBus() const;

  // Whether Qt tries the X display first, before any other platform: where
  // that display answered, Qt connects to it as it starts.
  bool TakesXFirst() const { return xFirst; }

  // Whether the platform the user chose would wait for ever: on a display
  // that did not answer, or on the X library's reading of the authority file.
  // The start ends before Qt, with WaitingLine.
  bool WaitsForEver() const { return !waitingChoice.isEmpty(); }
  QString WaitingLine() const;

  // Whether the start ends here, once Qt has taken platformTaken: a start to
  // show windows (not a batch run) that fell back to the offscreen platform
  // because no display could be reached. The user's offscreen is obeyed.
  bool RefusesWindowStart(const QString& platformTaken, bool batchRun) const;
  // Whether the program fell back to the offscreen platform because no
  // display could be reached: nobody can see or close its windows.
  bool NoScreen(const QString& platformTaken) const;
  // The one line that says so and what to do.
  QString RefusalLine() const;
  // What a batch run on the offscreen platform says of the displays that did
  // not answer, refused it or were no displays; empty where there were none
  // such.
  QString UnusableDisplaysLine() const;

private:
  // What is said of each display that answered but cannot be used.
  QStringList UnusableDisplays() const;

  QByteArray platforms;
  // The displays the session names, for the refusal line, and those of them
  // that took the connection and said nothing.
  QStringList displays;
  QStringList silentDisplays;
  // The X display whose key cannot be had: it refused the program (with
  // what it said and what it was brought), or the X library would wait on
  // its authority file; and the one where something else answered.
  QString cookieDisplay;
  QString cookieTrouble;
  QString foreignDisplay;
  // The user's platform, and why it would wait: on a silent display, or on
  // the authority file.
  QString waitingChoice;
  QString waitingWhy;
  bool waitsOnFile = false;
  bool busSilent = false;
  bool offscreenOffX = false;
  bool xFirst = false;
};
