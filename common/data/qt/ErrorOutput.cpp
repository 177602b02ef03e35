#include "data/qt/ErrorOutput.h"

#include <QByteArray>
#include <QStringList>

#include <cerrno>
#include <mutex>

#include <unistd.h>

namespace {

// Lines come from any thread (the toolkit's messages among them).
std::mutex& LeadMutex() {
  static std::mutex mutex;
  return mutex;
}

QString& ProcessLead() {
  static QString lead;
  return lead;
}

} // namespace

void TErrorOutput::SetLead(const QString& lead) {
  const std::lock_guard<std::mutex> lock(LeadMutex());
  ProcessLead() = lead;
}

QString TErrorOutput::Lead() {
  const std::lock_guard<std::mutex> lock(LeadMutex());
  return ProcessLead();
}

QString TErrorOutput::Lines(const QString& lead, const QString& text) {
  QString body = text;
  if (body.endsWith('\n'))
    body.chop(1);
  QString lines;
  for (const QString& line : body.split('\n')) {
    // An empty line of a message is its lead alone, without a blank at its end.
    lines += line.isEmpty() ? QString(lead).trimmed() : lead + line;
    lines += '\n';
  }
  return lines;
}

void TErrorOutput::Write(const QString& text) { Write(Lead(), text); }

void TErrorOutput::Write(const QString& lead, const QString& text) {
  const QByteArray bytes = Lines(lead, text).toLocal8Bit();
  // One write of the system for the whole message where it fits (a pipe takes
  // 4096 bytes at once, a file opened to append any size).
  for (qsizetype done = 0; done < bytes.size();) {
    const ssize_t written = ::write(STDERR_FILENO, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return;
    done += written;
  }
}
