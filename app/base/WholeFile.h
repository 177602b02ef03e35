#pragma once
// Files the program writes in one go (pictures, scripts, copies).
#include <QByteArray>
#include <QString>

// Writes the bytes as the file at path, whole or not at all: a write that
// fails leaves the file of that name as it was. False when the file could not
// be written, why then holding the system's reason.
bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString& why);
