#pragma once

#include <QString>

// The program's own texts are written in the UTF-8 sources as they are; this
// makes them QStrings wherever a window needs one.
inline QString Text(const char* utf8) { return QString::fromUtf8(utf8); }
