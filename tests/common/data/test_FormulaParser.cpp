/*
 * Tests the formula compiler and evaluator through their C-style interface: text is compiled into
 * a formula object, variables are bound by name, the object is evaluated any number of times and
 * then freed. Compile and evaluation failures are read from two global flags, so each check reads
 * its flag right after the call that set it. The random generators keep state shared between
 * formulas, and FormulaRandomReset returns them to their program-load state.
 */
#include "data/FormulaParser.h"
#include "data/FormulaRandom.h"
#include "data/RuntimeRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include "../../support/CaseName.h"

namespace {

// Compiles in the constructor and copies the global error flag at once, before a later compile can
// overwrite it; the destructor frees through formula_free, and copying is deleted so two wrappers
// never free the same formula.
struct Compiled {
  formula* f = nullptr;
  bool error = false;
  explicit Compiled(const char* text) : f(formula_compile(text)), error(formula_compile_error) {}
  ~Compiled() { formula_free(&f); }
  Compiled(const Compiled&) = delete;
  Compiled& operator=(const Compiled&) = delete;
};

struct ValueCase {
  const char* text;
  double value;
  bool evalError;
};

class FormulaValue : public testing::TestWithParam<ValueCase> {};

TEST_P(FormulaValue, EvaluatesToExpectedValue) {
  const ValueCase& c = GetParam();
  Compiled compiled(c.text);
  ASSERT_FALSE(compiled.error) << c.text;
  ASSERT_NE(compiled.f, nullptr) << c.text;
  EXPECT_DOUBLE_EQ(formula_evaluate(compiled.f), c.value) << c.text;
  EXPECT_EQ(formula_eval_error, c.evalError) << c.text;
}

// Unary minus binds looser than ^ (-2^2 is -4), ^ groups from the left ((2^3)^2 is 64), % keeps
// the sign of the left operand and gives 0 for a zero divisor, a stray close bracket ends the
// formula so 5)+7 is 5, and a lower-case name before a bracket is an unbound variable worth 0.
INSTANTIATE_TEST_SUITE_P(
    Precedence, FormulaValue,
    testing::Values(ValueCase{"1+2*3", 7, false}, ValueCase{"(1+2)*3", 9, false}, ValueCase{"2*(-3)", -6, false},
                    ValueCase{"-2^2", -4, false}, ValueCase{"-(2)", -2, false}, ValueCase{"2^3^2", 64, false},
                    ValueCase{"8/2/2", 2, false}, ValueCase{"10-4-3", 3, false}, ValueCase{"2+3%2*4", 6, false},
                    ValueCase{"7%3", 1, false}, ValueCase{"-7%3", -1, false}, ValueCase{"5%0", 0, false},
                    ValueCase{"5)+7", 5, false}, ValueCase{"((2))", 2, false}, ValueCase{"2.5e3", 2500, false},
                    ValueCase{"2x", 2, false}, ValueCase{" 3 ", 3, false}, ValueCase{"SIN 1", 0, false},
                    ValueCase{"PI", 3.141592653589793, false}, ValueCase{"E", 2.718281828459045, false},
                    ValueCase{"sin(1)", 0, false}, ValueCase{"-SIN(0)+1", 1, false}),
    CaseName());

// RD(2.5) is 3 but RD(-2.5) is -2, so halves go upward; TH at ±1000 gives ±1 without an error.
INSTANTIATE_TEST_SUITE_P(
    Functions, FormulaValue,
    testing::Values(ValueCase{"ABS(-3)", 3, false}, ValueCase{"SGN(-2)", -1, false}, ValueCase{"SGN(0)", 0, false},
                    ValueCase{"SGN(4)", 1, false}, ValueCase{"RD(2.5)", 3, false}, ValueCase{"RD(-2.5)", -2, false},
                    ValueCase{"COS(0)", 1, false}, ValueCase{"SEC(0)", 1, false}, ValueCase{"SIN(0)", 0, false},
                    ValueCase{"TAN(0)", 0, false}, ValueCase{"ARCCOS(1)", 0, false},
                    ValueCase{"ARCCOS(-1)", 3.141592653589793, false},
                    ValueCase{"ARSSIN(1)", 3.141592653589793 / 2, false},
                    ValueCase{"ARSSIN(-1)", -3.141592653589793 / 2, false},
                    ValueCase{"ARCTAN(1)*4", 3.141592653589793, false}, ValueCase{"LN(E)", 1, false},
                    ValueCase{"LG(1000)", 3, false}, ValueCase{"CH(0)", 1, false}, ValueCase{"SH(0)", 0, false},
                    ValueCase{"SECH(0)", 1, false}, ValueCase{"TH(0)", 0, false}, ValueCase{"TH(1000)", 1, false},
                    ValueCase{"TH(-1000)", -1, false}, ValueCase{"ARCCH(2)", 1.3169578969248166, false},
                    ValueCase{"ARSSH(0)", 0, false}, ValueCase{"ARSSH(-1)", -0.881373587019543, false},
                    ValueCase{"ARCTH(0.5)", 0.5493061443340549, false}, ValueCase{"ERF(0)", 0, false},
                    ValueCase{"SIN(PI/2)^2", 1, false}),
    CaseName());

// On a domain error the flag is set and the result is the function's argument or the left operand
// of ^ and /: LN(0) gives 0, ARCCOS(2) gives 2, (-8)^(1/3) gives -8, 6/0 gives 6, and evaluation
// goes on, so 6/0+1 is 7. Exponents beyond 32 bits keep a negative base's sign, 0^(-1) is 0 with
// no error, and 2^1025 is past the double range, so (-2)^1025 expects negative infinity without
// the flag.
INSTANTIATE_TEST_SUITE_P(
    PowerAndDomain, FormulaValue,
    testing::Values(ValueCase{"(-2)^3", -8, false}, ValueCase{"(-2)^(-2)", 0.25, false}, ValueCase{"0^0", 1, false},
                    ValueCase{"0^(-1)", 0, false}, ValueCase{"2^10", 1024, false},
                    ValueCase{"(-1)^3000000001", -1, false}, ValueCase{"(-1)^1000000000000", 1, false},
                    ValueCase{"(-2)^1025", -std::pow(2.0, 1025), false}, ValueCase{"(-8)^(1/3)", -8, true},
                    ValueCase{"LN(0)", 0, true}, ValueCase{"LG(-1)", -1, true}, ValueCase{"ARCCOS(2)", 2, true},
                    ValueCase{"ARSSIN(-2)", -2, true}, ValueCase{"ARCCH(1)", 1, true}, ValueCase{"ARCTH(1)", 1, true},
                    ValueCase{"ARCTH(-1)", -1, true}, ValueCase{"6/0", 6, true}, ValueCase{"6/0+1", 7, true}),
    CaseName());

class FormulaCompileError : public testing::TestWithParam<const char*> {};

TEST_P(FormulaCompileError, IsRefusedWithoutFormula) {
  Compiled compiled(GetParam());
  EXPECT_TRUE(compiled.error) << GetParam();
  EXPECT_EQ(compiled.f, nullptr) << GetParam();
}

// Refused with no formula: a minus right after an operator or as an exponent's sign, a function
// name with no bracketed argument, a leading binary operator, empty or blank text, a lone bracket,
// and bracketed terms side by side.
INSTANTIATE_TEST_SUITE_P(Syntax, FormulaCompileError,
                         testing::Values("2*-3", "SIN", "SIN+1", "1+", "()", "(+1)", "(1)2", "(1)(2)", "(-2)^-2", "",
                                         "   ", "+1", "*2", "/2", "^2", "%2", ")", ")+1", "(", "1*(", "SIN("),
                         CaseName());

// Wraps 1 in levels copies of opening and closes with as many ')', so each opening must hold
// exactly one '('; Nested(2, "SIN(") is SIN(SIN(1)).
std::string Nested(int levels, const std::string& opening) {
  std::string text;
  for (int i = 0; i < levels; ++i)
    text += opening;
  return text + "1" + std::string(static_cast<size_t>(levels), ')');
}

// Deep nesting once overflowed the stack of the bracket conversion; it is a
// compile error now, while the depth a person writes still compiles.
TEST(FormulaParser, DeepNestingIsACompileErrorNotACrash) {
  for (const std::string& opening : {std::string("("), std::string("SIN("), std::string("-(")}) {
    Compiled deep(Nested(20000, opening).c_str());
    EXPECT_TRUE(deep.error) << opening;
    EXPECT_EQ(deep.f, nullptr) << opening;
  }
  // Twenty thousand unclosed brackets are refused outright, unlike the shallow unclosed cases
  // below, which still return a formula.
  Compiled unclosed((std::string(20000, '(') + "1").c_str());
  EXPECT_TRUE(unclosed.error);
  EXPECT_EQ(unclosed.f, nullptr);
  Compiled usual(Nested(50, "(").c_str());
  EXPECT_FALSE(usual.error);
  ASSERT_NE(usual.f, nullptr);
  EXPECT_DOUBLE_EQ(formula_evaluate(usual.f), 1);
}

// A missing close bracket sets the flag yet returns a formula evaluated as if closed, so 2*(3+4
// gives 14; a bare ( with no operand is refused instead.
TEST(FormulaParser, MissingCloseBracketSetsFlagButReturnsFormula) {
  for (const char* text : {"(1", "SIN(0", "2*(3+4"}) {
    Compiled compiled(text);
    EXPECT_TRUE(compiled.error) << text;
    ASSERT_NE(compiled.f, nullptr) << text;
  }
  Compiled c("2*(3+4");
  EXPECT_DOUBLE_EQ(formula_evaluate(c.f), 14);
}

TEST(FormulaParser, ExponentIsCutAtItsSign) {
  // "1e" reads as the number 1, then "-" and "3".
  Compiled compiled("1e-3");
  ASSERT_NE(compiled.f, nullptr);
  EXPECT_DOUBLE_EQ(formula_evaluate(compiled.f), -2);
}

TEST(FormulaParser, VariablesAreBoundByExactName) {
  // With x=3, y=2, z=1, nx=4, ny=5, nz=6 the value is 300+20+1+16+5-6 = 336, so nx never takes the
  // binding of x, and a binding for a name absent from the text is ignored.
  Compiled compiled("x*100+y*10+z+nx*nx+ny-nz");
  ASSERT_NE(compiled.f, nullptr);
  formula_set_variable(compiled.f, "x", 3);
  formula_set_variable(compiled.f, "y", 2);
  formula_set_variable(compiled.f, "z", 1);
  formula_set_variable(compiled.f, "nx", 4);
  formula_set_variable(compiled.f, "ny", 5);
  formula_set_variable(compiled.f, "nz", 6);
  formula_set_variable(compiled.f, "unused", 99);
  EXPECT_DOUBLE_EQ(formula_evaluate(compiled.f), 321 + 16 + 5 - 6);
  // Bindings persist across evaluations and can be changed.
  formula_set_variable(compiled.f, "x", 0);
  EXPECT_DOUBLE_EQ(formula_evaluate(compiled.f), 21 + 16 + 5 - 6);
}

TEST(FormulaParser, BlankBesideNameBelongsToTheName) {
  // The blank before + belongs to the name, so binding "x" leaves "x " at 0 and the result 1,
  // while binding "x " gives 6; in the second formula the name "x 1" spans the inner blank, giving
  // 4*2 = 8.
  Compiled spaced("x +1");
  formula_set_variable(spaced.f, "x", 5);
  EXPECT_DOUBLE_EQ(formula_evaluate(spaced.f), 1);
  formula_set_variable(spaced.f, "x ", 5);
  EXPECT_DOUBLE_EQ(formula_evaluate(spaced.f), 6);

  Compiled inner("x 1*2");
  formula_set_variable(inner.f, "x 1", 4);
  EXPECT_DOUBLE_EQ(formula_evaluate(inner.f), 8);
}

TEST(FormulaParser, LowerCaseFunctionIsAVariableBeforeABracket) {
  // sin is a variable and the bracketed x adds nothing: x = 7 still gives 0, and sin = 2.5 gives
  // 2.5.
  Compiled compiled("sin(x)");
  ASSERT_FALSE(compiled.error);
  formula_set_variable(compiled.f, "x", 7);
  EXPECT_DOUBLE_EQ(formula_evaluate(compiled.f), 0);
  formula_set_variable(compiled.f, "sin", 2.5);
  EXPECT_DOUBLE_EQ(formula_evaluate(compiled.f), 2.5);
}

TEST(FormulaParser, ConstantsCanBeRebound) {
  Compiled compiled("PI+E");
  formula_set_variable(compiled.f, "PI", 1);
  formula_set_variable(compiled.f, "E", 2);
  EXPECT_DOUBLE_EQ(formula_evaluate(compiled.f), 3);
}

TEST(FormulaParser, NoFormulaIsHarmless) {
  // A null formula takes a binding, evaluates to 0 and can be freed, as can a null pointer to one.
  formula* none = nullptr;
  formula_set_variable(none, "x", 1);
  EXPECT_EQ(formula_evaluate(none), 0.0);
  formula_free(&none);
  formula_free(nullptr);
}

TEST(FormulaParser, ErfMatchesTheErrorFunction) {
  Compiled compiled("ERF(x)");
  // The points reach both far tails, cluster around 0.46875 and 4, and include a value just below
  // zero; each must lie within 4e-16 of std::erf.
  const double xs[] = {-30, -5, -4, -1.5, -0.46875, -1e-17, 0.1, 0.46875, 0.5, 1, 2.3, 3.99, 4, 4.01, 6, 26.6};
  for (double x : xs) {
    formula_set_variable(compiled.f, "x", x);
    EXPECT_NEAR(formula_evaluate(compiled.f), std::erf(x), 4e-16) << x;
  }
  formula_set_variable(compiled.f, "x", 1);
  EXPECT_NEAR(formula_evaluate(compiled.f), 0.8427007929497149, 2.3e-16);
}

TEST(FormulaParser, RndFollowsTheRuntimeGenerator) {
  // After a reset RND uses the runtime generator seeded with 1, scaling each 15-bit value by
  // 1/32767 into [0, 1].
  FormulaRandomReset();
  TRuntimeRandom reference(1);
  Compiled compiled("RND(0)");
  for (int i = 0; i < 50; ++i)
    EXPECT_DOUBLE_EQ(formula_evaluate(compiled.f), reference.Next() / 32767.0);
}

TEST(FormulaParser, RuntimeGeneratorSequence) {
  // state 1 -> 22695478 -> ... ; values are bits 16..30.
  TRuntimeRandom r(1);
  std::uint32_t state = 1;
  for (int i = 0; i < 5; ++i) {
    state = state * 22695477u + 1u;
    EXPECT_EQ(r.Next(), static_cast<int>((state >> 16) & 0x7FFF));
  }
  TRuntimeRandom first(1);
  EXPECT_EQ(first.Next(), 346); // 22695478 >> 16
}

struct GeneratorCase {
  const char* text;
  double low;
  double high;
};

class FormulaGenerator : public testing::TestWithParam<GeneratorCase> {};

TEST_P(FormulaGenerator, DrawsDistinctValuesInRange) {
  FormulaRandomReset();
  const GeneratorCase& c = GetParam();
  Compiled compiled(c.text);
  ASSERT_NE(compiled.f, nullptr);
  double sum = 0, previous = -1e300;
  const int n = 2000;
  for (int i = 0; i < n; ++i) {
    double v = formula_evaluate(compiled.f);
    EXPECT_GE(v, c.low);
    EXPECT_LE(v, c.high);
    // Consecutive draws must differ, and the mean of 2000 draws must lie within 0.05 of the
    // range's middle, which for NRM(0) is 0.
    EXPECT_NE(v, previous);
    previous = v;
    sum += v;
  }
  EXPECT_NEAR(sum / n, (c.low + c.high) / 2, 0.05) << c.text;
}

INSTANTIATE_TEST_SUITE_P(All, FormulaGenerator,
                         testing::Values(GeneratorCase{"RND(0)", 0, 1}, GeneratorCase{"RND1(0)", 0, 0.9999999999988},
                                         GeneratorCase{"RND2(0)", 0, 0.9999999999988}, GeneratorCase{"RND3(0)", 0, 1},
                                         GeneratorCase{"NRM(0)", -7, 7}),
                         CaseName());

// The first draws after program load, computed apart from this code (with
// unbounded integers instead of Schrage's decomposition).
TEST(FormulaParser, GeneratorSequencesFromProgramLoad) {
  struct Sequence {
    const char* text;
    // Five expected draws per generator, matched to within 1e-15, with a reset before each
    // generator's formula.
    double values[5];
  } sequences[] = {
      {"RND1(0)",
       {0.9570216401280005, 0.20763932271284952, 0.39395013376788707, 0.012832372920975263, 0.5035683370677607}},
      {"RND2(0)",
       {0.6358815469080263, 0.9361667100219849, 0.035675768289920085, 0.018859680557191765, 0.40942014837670726}},
      {"RND3(0)", {0.9057525380000001, 0.999703243, 0.763647602, 0.19134351500000002, 0.42631345400000004}},
      {"NRM(0)", {-0.3698812054514215, -2.6862083734483724, 1.05783232982471, 1.1345103845350417, -1.7438108058403758}},
  };
  for (const Sequence& s : sequences) {
    FormulaRandomReset();
    Compiled compiled(s.text);
    ASSERT_NE(compiled.f, nullptr);
    for (double expected : s.values)
      EXPECT_NEAR(formula_evaluate(compiled.f), expected, 1e-15) << s.text;
  }
}

TEST(FormulaParser, GeneratorsContinueAcrossFormulas) {
  FormulaRandomReset();
  Compiled a("RND1(0)");
  double first = formula_evaluate(a.f);
  // The second formula continues the same stream, and its argument 5 does not reseed it, so after
  // a reset one formula reproduces both earlier values in order.
  Compiled b("RND1(5)");
  double second = formula_evaluate(b.f);
  EXPECT_NE(first, second);

  FormulaRandomReset();
  Compiled again("RND1(0)");
  EXPECT_EQ(formula_evaluate(again.f), first);
  EXPECT_EQ(formula_evaluate(again.f), second);
}

TEST(FormulaParser, NormalDeviatesHaveUnitVariance) {
  FormulaRandomReset();
  Compiled compiled("NRM(0)");
  double sum = 0, sum2 = 0;
  const int n = 4000;
  for (int i = 0; i < n; ++i) {
    double v = formula_evaluate(compiled.f);
    sum += v;
    sum2 += v * v;
  }
  EXPECT_NEAR(sum / n, 0, 0.1);
  // With the mean near 0, a mean square near 1 means a variance near 1.
  EXPECT_NEAR(sum2 / n, 1, 0.1);
}

TEST(FormulaParser, SharedShuffleTableSurvivesMixing) {
  FormulaRandomReset();
  // NRM(0)*0 adds nothing, so the sum's bound [0, 3] rests on two RND1 draws and one RND2 draw
  // staying in range while evaluated alongside NRM for 20000 rounds.
  Compiled compiled("RND1(0)+RND2(0)+NRM(0)*0+RND1(0)");
  for (int i = 0; i < 20000; ++i) {
    double v = formula_evaluate(compiled.f);
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 3);
  }
}

} // namespace
