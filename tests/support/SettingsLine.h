#pragma once
// The line of the writers waiting for the settings lock, as a test sees it
// from outside, and a writer in it stopped as Ctrl-Z or a debugger stops a
// program.

#include "WaitFor.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/types.h>
#include <unistd.h>

// How many writers of the settings file wait in its line: the places of the
// line (numbered files beside the lock) that are held.
inline int WaitersInTheLine(const QString& settingsFile) {
  const QFileInfo file(settingsFile);
  const QDir folder = file.absoluteDir();
  int waiting = 0;
  for (const QString& name : folder.entryList({file.fileName() + ".lock.*"}, QDir::Files | QDir::Hidden)) {
    const int fd = open(QFile::encodeName(folder.filePath(name)).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
      continue;
    if (flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK)
      ++waiting;
    close(fd);
  }
  return waiting;
}

inline bool SomeoneWaitsInTheLine(const QString& settingsFile) { return WaitersInTheLine(settingsFile) > 0; }

// The process's state as the system shows it ('T': stopped), '?' where it is gone.
inline char ProcessState(pid_t pid) {
  QFile stat(QString("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly))
    return '?';
  const QByteArray line = stat.readAll();
  // The name in parentheses may hold anything, a ')' too.
  const qsizetype name = line.lastIndexOf(')');
  return name >= 0 && name + 2 < line.size() ? line[name + 2] : '?';
}

// Stops the process and waits until the system shows it stopped; false where
// it did not stop within the bound.
inline bool Stop(pid_t pid) {
  return kill(pid, SIGSTOP) == 0 && WaitFor([&] { return ProcessState(pid) == 'T'; }, Nap);
}

// Once the writer waits in the line of the settings file, stops it there:
// false where it did not come to wait, or to stand still in the line,
// within the bound.
inline bool StopInTheLine(pid_t writer, const QString& settingsFile) {
  return WaitFor([&] { return SomeoneWaitsInTheLine(settingsFile); }, Nap) && Stop(writer) &&
         SomeoneWaitsInTheLine(settingsFile);
}
