#pragma once
// BMP files of the views' pictures.
#include <QImage>
#include <QString>

// Writes the picture as a BMP file of that name, whole or not at all: a write
// that fails leaves the file of that name as it was. False when the file could
// not be written, why then holding the system's reason.
bool WriteBitmapFile(const QImage& picture, const QString& fileName, QString& why);
