#pragma once
// The charts' rule for a text that may not be cut: it stays one line where it
// fits, else it is split at blanks into lines that each fit. Only a word
// longer than the room is left as it is.
#include <QString>
#include <QStringList>

class QFontMetricsF;

// slack: what the text's box takes around each line besides the glyphs.
QStringList LinesAtBlanks(const QString& text, const QFontMetricsF& metrics, qreal room, qreal slack);
