#pragma once
// The messages of Qt itself (its platform layer, its folders, its widgets),
// which go through Qt's message handler; the program's own lines do not (they
// are written straight to the error output). From the start of the program
// they are held back: how the start ends decides what becomes of them. A
// window start passes them on as Qt would have, those of the start included.
// A batch run drops only the platform layer's lines that are known to say
// nothing of its work (a named list, never a whole category) and writes the
// others as lines of its own: a display that broke under it says so. A
// refused start drops them, its one line says all. A fatal message always
// gets through, after what was held.

#include <QString>
#include <QtGlobal>

#include <memory>

class TToolkitMessages {
public:
  enum class TWay {
    Hold,   // keep them until the start is settled
    PassOn, // hand them to the handler there was before
    Sift,   // drop the known harmless ones, write the others with the run's lead
    Drop,   // say nothing of them
  };

  // Installs itself as Qt's message handler, holding back.
  TToolkitMessages();
  // Puts the handler there was before back.
  ~TToolkitMessages();
  TToolkitMessages(const TToolkitMessages&) = delete;
  TToolkitMessages& operator=(const TToolkitMessages&) = delete;

  // What becomes of what was held and of what comes from now on.
  void Settle(TWay way);
  // Where a fatal message goes before the start is settled: a batch run's
  // lines are its own, those that end it too.
  void HoldForBatchRun(bool batchRun);
  // What a batch run says after a fatal message of the toolkit, until it is
  // set empty: what to do where its platform cannot start.
  void AdviseOnFatal(const QString& advice);

  // Whether the message is one of the platform layer's known harmless lines.
  static bool Harmless(const char* category, const QString& text);

private:
  struct TState;
  static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text);
  std::unique_ptr<TState> state;
  // The one installed: Qt's handler is a plain function.
  static TState* active;
};
