#include "data/qt/ErrorOutput.h"

#include <QByteArray>
#include <QStringList>

#include <atomic>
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

// The same lead as the bytes it is written as.
std::string& ProcessLeadBytes() {
  static std::string lead;
  return lead;
}

std::atomic<int> outputTarget{STDERR_FILENO};

// One write of the system for the whole message where it fits (a pipe takes
// 4096 bytes at once, a file opened to append any size).
void EmitLines(const char* bytes, size_t size) {
  for (size_t done = 0; done < size;) {
    const ssize_t written = ::write(outputTarget.load(), bytes + done, size - done);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return;
    done += static_cast<size_t>(written);
  }
}

} // namespace

void TErrorOutput::SetLead(const QString& lead) {
  const std::string bytes = lead.toLocal8Bit().toStdString();
  const std::lock_guard<std::mutex> lock(LeadMutex());
  ProcessLead() = lead;
  ProcessLeadBytes() = bytes;
}

QString TErrorOutput::Lead() {
  const std::lock_guard<std::mutex> lock(LeadMutex());
  return ProcessLead();
}

std::string TErrorOutput::LeadBytes() {
  const std::lock_guard<std::mutex> lock(LeadMutex());
  return ProcessLeadBytes();
}

void TErrorOutput::SetTarget(int fd) { outputTarget = fd; }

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
  EmitLines(bytes.constData(), static_cast<size_t>(bytes.size()));
}

void TErrorOutput::WriteLineBytes(const std::string& line) {
  std::string bytes = LeadBytes();
  bytes += line;
  bytes += '\n';
  EmitLines(bytes.data(), bytes.size());
}
