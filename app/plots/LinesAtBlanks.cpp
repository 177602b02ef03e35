/*
 * Packs words greedily. Each word joins the last line while that line, a blank and the word plus
 * slack fit in room; otherwise it opens a new line. Runs of blanks collapse.
 */
#include "plots/LinesAtBlanks.h"

#include <QFontMetricsF>

QStringList LinesAtBlanks(const QString& text, const QFontMetricsF& metrics, qreal room, qreal slack) {
  auto fits = [&](const QString& line) { return metrics.horizontalAdvance(line) + slack <= room; };
  if (room <= 0 || fits(text))
    return {text};
  QStringList lines;
  for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) {
    if (!lines.isEmpty() && fits(lines.back() + ' ' + word))
      lines.back() += ' ' + word;
    else
      lines << word;
  }
  return lines;
}
