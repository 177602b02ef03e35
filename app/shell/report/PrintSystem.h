#pragma once
// The print system as the report meets it: the default destination, asked of
// CUPS, and LibreOffice printing a document there without holding up the
// window while it works, or showing it where the desktop has no program for it.
#include <QString>

#include <functional>

// The default printer's name; empty when there is no print system or no
// default destination is set up.
QString DefaultPrinter();

// Tests answer in place of CUPS; an empty function asks CUPS again.
void SetDefaultPrinterProbe(std::function<QString()> probe);

// LibreOffice's program ("soffice", else "libreoffice" on the search path);
// empty when it is not installed.
QString OfficeProgram();

// Starts "office file": LibreOffice shows the document to the user and lives
// on apart from this program. False when the program could not be started.
bool StartOfficeShow(const QString& office, const QString& file);

// How a print run ended: started is false when the program could not be run,
// exitCode is its status when it ended normally (crashed: it did not).
struct TPrintRunEnd {
  bool started = true;
  bool crashed = false;
  int exitCode = 0;
};

// Starts "office --headless -p file" and returns at once; done is called on
// this thread from the event loop when the run has ended.
void StartOfficePrint(const QString& office, const QString& file, std::function<void(const TPrintRunEnd&)> done);
