// The program's lines on the error output: where runs share it, every line of
// a message, its continuation lines too, says whose it is.
#include "data/qt/ErrorOutput.h"

#include <gtest/gtest.h>

#include "../../../support/CaseName.h"

namespace erroroutput {
namespace {

// name labels the case, lead goes before each line of text, and lines is the expected output.
struct TLinesCase {
  const char* name;
  const char* lead;
  const char* text;
  const char* lines;
};

class ErrorOutputLines : public ::testing::TestWithParam<TLinesCase> {};

// Lines must put the lead before every line of text and end each line with a newline.
TEST_P(ErrorOutputLines, EachBeginWithTheLead) {
  const TLinesCase& c = GetParam();
  EXPECT_EQ(TErrorOutput::Lines(QString::fromUtf8(c.lead), QString::fromUtf8(c.text)).toStdString(), c.lines);
}

// The cases show a single line gaining its newline, a blank line getting the lead without its
// trailing space, a final newline in the text adding no empty line, and an empty lead leaving the
// text unchanged apart from the closing newline.
INSTANTIATE_TEST_SUITE_P(Cases, ErrorOutputLines,
                         ::testing::Values(TLinesCase{"one line", "Kestovar: /дом/опыт_1.vzt: ", "Расчет прекращен.",
                                                      "Kestovar: /дом/опыт_1.vzt: Расчет прекращен.\n"},
                                           TLinesCase{
                                               "a message with its file names and advice", "Kestovar: /p.vzt: ",
                                               "Шаги нельзя заменить:\n/p_0001.vzt: Отказано\n\nПереместите их.\n",
                                               "Kestovar: /p.vzt: Шаги нельзя заменить:\n"
                                               "Kestovar: /p.vzt: /p_0001.vzt: Отказано\n"
                                               "Kestovar: /p.vzt:\n"
                                               "Kestovar: /p.vzt: Переместите их.\n"},
                                           TLinesCase{"no lead", "", "a\nb", "a\nb\n"}),
                         CaseName());

} // namespace
} // namespace erroroutput
