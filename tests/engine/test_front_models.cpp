// The three model parsers: a table of model texts of every kind, each read
// into the engine state and checked through the state dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "engine/FitSettings.h"
#include "engine/ParseExpr.h"
#include "engine/SearchSettings.h"
#include "test_front_support.h"

namespace qv {
namespace {

using fronttest::DumpLines;
using fronttest::Lines;

// A model text that must read without refusal. The dump must hold each expected line, and any
// message shown must be listed in warnings.
struct ModelCase {
  const char* name;
  const char* text;
  std::vector<std::string> expected;       // lines that the dump must hold
  std::vector<std::string> warnings = {};  // the messages the read shows, all warnings
};

// ExpectModelReads reads the model and checks the dump. After it, the message texts must equal
// warnings in order, so an empty list means nothing was shown, and every message must be a
// warning.
void ExpectReads(const ModelCase& c) {
  fronttest::FixLocale();
  TRecordingFitHost host;
  fronttest::ExpectModelReads(host, c.name, c.text, c.expected);
  EXPECT_EQ(host.MessageTexts(), c.warnings) << c.name;
  for (const auto& m : host.Messages) EXPECT_EQ(m.Kind, mtWarning) << c.name;
}

TEST(FrontFunctionModel, ReadsStatementsIntoTheState) {
  // In the second case, "r = 2 [1, 3, 0, 5, 2]" is the five-value form: range 1:3, bounds 0:5,
  // digits 2. "k [0, 10, 0]" has three values, and digits 0 marks k as integer. DimCount 11 counts
  // p1..p3, k, u, w, q11..q22 and r: 3+1+1+1+4+1.
  const ModelCase cases[] = {
      {"linear fit with inline data",
       "title Linear fit;\nvariables x, y;\nparameters a [0, 10], b = 1 [-5, 5];\nfunction y = "
       "a*x+b;\ndata;\n1 2\n2 4\n3 6",
       {"ModelMode 0", "ModelTitle Linear fit", "Variables x|y", "Parameter a bounds=0:10",
        "Parameter b init=1 bounds=-5:5", "Function y <- a*x+b", "DimCount 2", "DataSet 0 rows=3",
        "DataColumns [2x3]", "TargetData [1x3]"}},
      {"families, empty and expression bounds, integers, over several lines",
       "variables x,\n z;\nparameters p(1:3) [0, 1], k [0, 10, 0], u [, 10],\n w [0, pi], "
       "q(1:2,1:2), r = 2 [1, 3, 0, 5, 2];\n"
       "function x^2+p1 = p2;\ndata;\n1 1\n2 2\n3 3",
       {"Variables x|z", "Parameter p1 bounds=0:1", "Parameter p3 bounds=0:1",
        "Parameter k bounds=0:10 digits=0 integer", "Parameter u bounds=:10",
        "Parameter w bounds=0:3.14159265358979", "Parameter q11", "Parameter q12", "Parameter q21",
        "Parameter q22", "Parameter r init=2 range=1:3 bounds=0:5 digits=2",
        "Function z <- x^2+p1-(p2)+(z)", "DimCount 11"}},
      {"the left side names the output",
       "variables x, y, z;\nparameters a;\nfunction y = a*x+z;\ndata;\n1 2 3\n2 3 4\n3 4 5",
       {"Function y <- a*x+z"}},
      {"the right side names the output",
       "variables x, y;\nparameters a, b;\nfunction a*x+b = y;\ndata;\n1 2\n2 3\n3 4",
       {"Function y <- a*x+b"}},
      {"implicit equation without =",
       "variables x, y;\nparameters a, b;\nfunction a*x+b;\ndata;\n1 2\n2 3\n3 4",
       {"Function y <- a*x+b+(y)"}},
      {"if form",
       "variables x, y;\nparameters a, b;\nfunction if(x>0, y=a*x, y=b*x);\ndata;\n1 2\n2 3\n3 4",
       {"Function y <- if(x>0,a*x,b*x)"}},
      {"output marked on the variable",
       "variables x [output], y;\nparameters a, b;\nfunction a*y+b = x;\ndata;\n1 2\n2 3\n3 4",
       {"FixedOutputIndex 0", "Function x <- a*y+b"}},
      {"constants replace whole words only, expressions keep their meaning",
       "variables x, y;\nparameters a, c1;\nconst c = 2, d = 1+1;\nfunction y = "
       "a*c*x+c1*d;\ndata;\n1 2\n2 3\n3 4",
       {"Constant c=2", "Constant d=1+1", "Function y <- a*2*x+c1*(1+1)"}},
      {"constant family",
       "variables x, y;\nparameters a;\nconst k(1:3)=[4,5,6];\nfunction y = a*k2;\ndata;\n1 2\n2 "
       "3\n3 4",
       {"Constant k1=4", "Constant k3=6", "Function y <- a*5"}},
      {"data file relative to the model",
       "variables x, y;\nparameters a;\nfunction y = a*x;\ndatafile line.csv;",
       {"DataSet 0 rows=4 name=line.csv file", "DataColumns [2x4]"}},
      {"a UTF-8 byte-order mark and CR LF line ends are no part of the values",
       "variables x, y;\nparameters a;\nfunction y = a*x;\ndatafile bom.csv;",
       {"DataSet 0 rows=3 name=bom.csv file", "DataColumns [2x3]"}},
      {"a later, longer data set gets its own size",
       "variables x, y;\nparameters a;\nfunction y = a*x;\ndatafile \"line.csv\";\ndata;\n1 2\n2 "
       "3\n3 4\n4 5\n5 6\n6 7",
       {"DataFileCount 2 TestFileCount 0", "DataSet 0 rows=4 name=line.csv file",
        "DataSet 1 rows=6", "DataColumns [2x4 2x6]", "TargetData [1x4 1x6]"},
       {"Only the first of the 2 data sets, \"line.csv\", is fitted; a program model fits "
        "several data sets together."}},
      {"two functions",
       "variables x, y;\nparameters a, b;\nfunction y = a*x;\nfunction y = b*x;\ndata;\n1 2\n2 "
       "3\n3 4",
       {"Function y <- a*x", "Function y <- b*x"}},
      {"data rows split at ; , tab and blank",
       "variables x, y, z;\nparameters a;\nfunction z = a*x*y;\ndata;\n1;2;3\n1,2,3\n1\t2\t3\n1 2 "
       "3",
       {"DataSet 0 rows=4", "DataColumns [3x4]"}},
  };
  // Each case is read with its own host inside ExpectReads.
  for (const auto& c : cases) ExpectReads(c);
}

// An "exclusive" statement runs the genetic algorithm on encoded, whole
// genes of the user's base; the engine says so (the window shows it) and
// writes nothing into the user's entries, so that a model without the
// statement runs the user's own choice again.
TEST(FrontFunctionModel, ExclusiveSwitchesToEncodedGenes) {
  fronttest::FixLocale();
  TEngineState s;
  TRecordingFitHost host;
  host.Options.SetItemIndex(TSettingName::GeneBase, 6);  // base 8
  // The user's own entries, copied before the read. Algorithm index 3 is differential evolution,
  // as the checks of the second read below show.
  const TFitSettings user = host.Options;                // differential evolution, real values
  // "exclusive=true;" comes between the statements. Both parameters have both bounds, as encoded
  // genes need.
  ASSERT_TRUE(ReadModel(
      s, host,
      Lines("variables x, y;\nexclusive=true;\nparameters a [0, 9], b [0, 9];\nfunction y=a*x+b;\n"
            "data;\n1 2\n2 3\n3 4"),
      host.Options));
  EXPECT_TRUE(s.Model.Exclusive);
  EXPECT_TRUE(s.Model.EncodeDecode);
  // The run reads the coding that the statement chose, with the window's base.
  const TSettingsRead read = ReadSearchSettings(s, user);
  ASSERT_FALSE(read.Refusal);
  EXPECT_TRUE(read.Changes.ExclusiveCoding);
  EXPECT_EQ(read.Settings.Algorithm, TAlgorithm::Genetic);
  EXPECT_TRUE(read.Settings.EncodeDecode);
  EXPECT_EQ(read.Settings.GeneBase, 8);
  EXPECT_EQ(read.Settings.GeneDecimals, 0);
  // The user's copy still holds index 3, so the read wrote nothing into it.
  EXPECT_EQ(user.ItemIndex(TSettingName::Algorithm), 3);
  TSearchSettings set;
  // TakeRunSettings is given host.Options and leaves decimals 0 and base 8 in s.Model.
  ASSERT_TRUE(TakeRunSettings(s, host, host.Options, set));
  EXPECT_EQ(set.Algorithm, TAlgorithm::Genetic);
  EXPECT_EQ(s.Model.GeneDecimals, 0);
  EXPECT_EQ(s.Model.GeneBase, 8);
  // The host shows the model's choice.
  EXPECT_EQ(host.Options.ItemIndex(TSettingName::Algorithm), 1);
  EXPECT_EQ(host.Options.ItemIndex(TSettingName::GeneCoding), 1);
  EXPECT_EQ(host.Options.Text(TSettingName::GeneDecimals), "0");
  for (const char* name : {"RadioGroup2", "BinCheckBox", "ComboBox2"})
    EXPECT_NE(
        std::find(host.Calls.begin(), host.Calls.end(), std::string("SettingChanged ") + name),
        host.Calls.end());
  // The next model, without the statement, runs the user's own choice.
  ASSERT_TRUE(ReadModel(s, host,
                        Lines("variables x, y;\nparameters a [0, 9], b [0, 9];\nfunction "
                              "y=a*x+b;\ndata;\n1 2\n2 3\n3 4"),
                        user));
  EXPECT_FALSE(s.Model.Exclusive);
  EXPECT_FALSE(s.Model.EncodeDecode);
  const TSettingsRead next = ReadSearchSettings(s, user);
  ASSERT_FALSE(next.Refusal);
  EXPECT_FALSE(next.Changes.ExclusiveCoding);
  EXPECT_EQ(next.Settings.Algorithm, TAlgorithm::DifferentialEvolution);
  EXPECT_FALSE(next.Settings.EncodeDecode);
  // In encode-decode mode every parameter needs both bounds.
  TEngineState s2;
  TRecordingFitHost host2;
  EXPECT_FALSE(ReadModel(s2, host2,
                         Lines("variables x, y;\nexclusive=true;\nparameters a [0, ];\nfunction "
                               "y=a*x;\ndata;\n1 2\n2 3\n3 4"),
                         host2.Options));
  ASSERT_EQ(host2.Messages.size(), 1u);
  EXPECT_EQ(host2.Messages[0].Text,
            "Wrong defination for a, no range values defined!\r(you have to specify bound values "
            "for all parameter in "
            "encode/decode mode of GA)");
}

// y is the output, so the inputs are x and z, in declaration order.
TEST(FrontFunctionModel, TargetsAndCompiledFunction) {
  fronttest::FixLocale();
  TEngineState s;
  TRecordingFitHost host;
  ASSERT_TRUE(ReadModel(s, host,
                        Lines("variables x, y, z;\nparameters a, b;\nfunction y = "
                              "a*x+b*z;\ndata;\n1 10 5\n2 20 6\n3 60 7"),
                        host.Options));
  // PrepareTargetData splits the data columns into InputData and TargetData and fills the target
  // statistics checked next.
  PrepareTargetData(s);
  EXPECT_EQ(s.Model.InputNames, (String1Array{"x", "z"}));
  EXPECT_EQ(s.Model.InputData[0], (Column2Array{{1, 2, 3}, {5, 6, 7}}));
  EXPECT_EQ(s.Model.TargetData[0][0], (Double1Array{10, 20, 60}));
  // The mean is (10+20+60)/3 = 30; the minimum is 10 and the maximum 60.
  EXPECT_DOUBLE_EQ(s.Model.TargetMean[0][0], 30);
  EXPECT_DOUBLE_EQ(s.Model.TargetMin[0][0], 10);
  EXPECT_DOUBLE_EQ(s.Model.TargetMax[0][0], 60);
  ASSERT_TRUE(CompileFitFunction(s, host));
  s.Model.VariableValues[0] = 2;  // the parser reads the bound addresses
  // VariableValues has one slot per declared variable, so index 2 is z. The slot of y, index 1, is
  // not read by a*x+b*z.
  s.Model.VariableValues[2] = 3;
  s.Model.ParameterValues[0] = 4;
  s.Model.ParameterValues[1] = 5;
  // a*x+b*z = 4*2 + 5*3 = 23.
  EXPECT_DOUBLE_EQ(s.Model.Parser->EvaluateCompiled(s.Model.CompiledFunction), 4 * 2 + 5 * 3);
}

// A model of 100,000 parameters (a statement over many lines, families and
// single names in two statements) is read and compiled in a time that
// grows with the number of parameters, not with its square: the limit
// below is far above what it takes, and far below what checking each name
// against every earlier one took. A name repeated at the very end is still
// found.
TEST(FrontFunctionModel, AHundredThousandParametersReadAndBoundInLinearTime) {
  fronttest::FixLocale();
  // p(0:9999) makes 10000 names and q(0:9, 0:999) another 10*1000 = 10000. The r statement adds
  // 80000, so there are 100000 in all.
  std::string text = "variables x, y;\nparameters p(0:9999) [0, 1], q(0:9, 0:999) [0, 1];\n";
  text += "parameters r0 [0, 1]";
  // The loop starts at 1 because r0 is written above without a leading comma. Each further name
  // goes on its own line.
  for (int i = 1; i < 80000; ++i) text += ",\nr" + std::to_string(i) + " [0, 1]";
  text += ";\nfunction y = p0*x + q9999*x + r79999;\ndata;\n1 2\n2 3\n3 4\n";
  // The time covers reading, target preparation and compiling.
  const auto start = std::chrono::steady_clock::now();
  TEngineState s;
  TRecordingFitHost host;
  ASSERT_TRUE(ReadModel(s, host, Lines(text), host.Options))
      << (host.Messages.empty() ? "" : host.Messages[0].Text);
  PrepareTargetData(s);
  ASSERT_TRUE(CompileFitFunction(s, host));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 30.0);
  ASSERT_EQ(s.Model.ParameterCount, 100000);
  // Index 10000 is the first q, after the 10000 p names. Its indices 0 and 0 are joined as "q00".
  EXPECT_EQ(s.Model.ParameterNames[10000], "q00");
  EXPECT_EQ(s.Model.ParameterNames.back(), "r79999");
  s.Model.VariableValues[0] = 2;
  s.Model.ParameterValues[0] = 3;      // p0
  // q9999 has indices 9 and 999, so it sits at 10000 + 9*1000 + 999 = 19999.
  s.Model.ParameterValues[19999] = 5;  // q9999
  s.Model.ParameterValues[99999] = 7;  // r79999
  // p0*x + q9999*x + r79999 = 3*2 + 5*2 + 7 = 23.
  EXPECT_DOUBLE_EQ(s.Model.Parser->EvaluateCompiled(s.Model.CompiledFunction), 3 * 2 + 5 * 2 + 7);

  // The same list with its first name once more at the end.
  const size_t data = text.find(";\nfunction");
  const std::string repeated = text.substr(0, data) + ",\np5000" + text.substr(data);
  TEngineState again;
  TRecordingFitHost refused;
  EXPECT_FALSE(ReadModel(again, refused, Lines(repeated), refused.Options));
  ASSERT_EQ(refused.Messages.size(), 1u);
  EXPECT_EQ(refused.Messages[0].Text, "The parameter \"p5000\" has been multi-declared!");
}

// A function model fits its first data set alone. With more than one, the
// read says so in one warning that names the set fitted, and the model is
// read (the run goes on); one data set says nothing, and neither does the
// read again of a resumed run.
TEST(FrontFunctionModel, SeveralDataSetsSayThatOnlyTheFirstIsFitted) {
  fronttest::FixLocale();
  const std::string head = "variables x, y;\nparameters a [0, 5];\nfunction y = a*x;\n";
  // The shared end of the warning. Only the count before it varies: 2 for two files, 3 when the
  // inline rows come as a third set.
  const std::string tail =
      " data sets, \"line.csv\", is fitted; a program model fits several data sets together.";
  const struct {
    const char* name;
    std::string data;
    std::vector<std::string> warnings;
  } cases[] = {
      {"one data file", "datafile line.csv;", {}},
      {"inline rows", "data;\n1 3\n2 5\n3 7", {}},
      {"two data files",
       "datafile \"line.csv\";\ndatafile commented.csv;",
       {"Only the first of the 2" + tail}},
      {"data files, then inline rows",
       "datafile line.csv;\ndatafile commented.csv;\ndata;\n1 3\n2 5\n3 7",
       {"Only the first of the 3" + tail}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TEngineState s;
    // line.csv and commented.csv are found in the test data folder.
    s.Model.ModelFolder = fronttest::DataDir();
    TRecordingFitHost host;
    ASSERT_TRUE(ReadModel(s, host, Lines(head + c.data), host.Options))
        << (host.Messages.empty() ? "" : host.Messages[0].Text);
    EXPECT_EQ(host.MessageTexts(), c.warnings);
    for (const auto& m : host.Messages) EXPECT_EQ(m.Kind, mtWarning);
    // A resumed run reads the same model again.
    s.Run.Resuming = true;
    BeginModelRead(s);
    ASSERT_TRUE(ParseFunctionModel(s, host));
    EXPECT_EQ(host.MessageTexts(), c.warnings);
  }
}

TEST(FrontEquationModel, ReadsObjectivesAndConstraints) {
  const ModelCase cases[] = {
      {"sum expansion, constraints of every kind",
       "title Opt;\nparameters p(1:3) [0, 1];\nconst c = "
       "2;\nminimum;\nfunctions;\nsum(i=1:3)(p[i]*i);\n"
       "p1 + p2 <= c;\np3 > 0.5, p1 <> p2;\nmax(p1, p2) = 1;",
       {"ModelMode 1", "ModelTitle Opt", "Objective 2", "Objective ((p1*1)+(p2*2)+(p3*3))",
        "Constraint p1+p2-(2) <= 0", "Constraint -(p3-(0.5)) < 0", "Constraint -abs(p1-(p2)) < 0",
        "Objective max(p1,p2)-(1)", "DimCount 3"}},
      {"equations on the function line, maximum, a sum in a constraint",
       "parameters x [-10, 10], y [-10, 10];\nmaximum;\nfunction x^2+y^2 = 25, x >= y;",
       {"Objective 1", "Objective x^2+y^2-(25)", "Constraint -(x-(y)) <= 0"}},
      {"constants are whole words in constraints too",
       "parameters c1 [0, 5], x(1:2) [0, 1];\nconst c = 2;\nfunctions;\nc1 + c <= "
       "3;\nsum(j=1:2)(x[j]) >= c1;",
       {"Constraint c1+2-(3) <= 0", "Constraint -(((x1)+(x2))-(c1)) <= 0"}},
      {"prod and a two-index family",
       "parameters q(1:2,1:2) [0, 1];\nfunctions;\nprod(i=1:2)(q[i,2]) + q[1,1] + q[2,1];",
       {"Objective ((q12)*(q22))+q11+q21"}},
      {"maximum=false means no direction",
       "parameters a [0, 1];\nmaximum=false;\nfunctions;\na;",
       {"Objective 0", "Objective a"}},
  };
  // Each equation case is read with its own host inside ExpectReads.
  for (const auto& c : cases) ExpectReads(c);
}

// Kind 0 expands a sum and kind 1 a product. Each term is bracketed, and the index is replaced by
// each value in turn, with index arithmetic worked out.
TEST(FrontEquationModel, SumExpansionTable) {
  fronttest::FixLocale();
  struct Case {
    const char* in;
    int kind;
    const char* out;
  };
  // For "k=0:1", x[k+1]*k gives x[1]*0 and then x[2]*1. The range 2:1 runs downward and yields no
  // terms, "()". The index ii is replaced as a whole word, so i stays.
  const Case cases[] = {
      {"sum(i=1:3)(p[i]*i)", 0, "((p[1]*1)+(p[2]*2)+(p[3]*3))"},
      {"prod(i=1:2)(x[i])", 1, "((x[1])*(x[2]))"},
      {"1+sum(k=0:1)(x[k+1]*k)+2", 0, "1+((x[1]*0)+(x[2]*1))+2"},
      {"sum(i=1:2)(sum(j=1:2)(q[i,j]))", 0, "((((q[1,1])+(q[1,2])))+(((q[2,1])+(q[2,2]))))"},
      {"sum(i=2:1)(x[i])", 0, "()"},
      {"sum(ii=1:2)(i*ii)", 0, "((i*1)+(i*2))"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandSumProd(c.in, c.kind), c.out) << c.in;
  // A range without an upper bound throws an exception derived from std::exception instead of
  // returning text.
  EXPECT_THROW(ExpandSumProd("sum(i=1:)(x[i])", 0), std::exception);
}

TEST(FrontEquationModel, CompilesEveryExpression) {
  fronttest::FixLocale();
  TEngineState s;
  TRecordingFitHost host;
  ASSERT_TRUE(ReadModel(
      s, host, Lines("parameters a [0, 3], b [0, 3];\nfunctions;\na*b;\na+b <= 4;"), host.Options));
  ASSERT_TRUE(CompileEquationFunctions(s, host));
  s.Model.ParameterValues[0] = 2;
  s.Model.ParameterValues[1] = 3;
  // The objective a*b = 2*3 = 6.
  EXPECT_DOUBLE_EQ(s.Model.Parser->EvaluateCompiled(s.Model.ObjectiveIndices[0]), 6);
  // "a+b <= 4" is compiled as a+b-(4), the form the dump shows for constraints, so 2+3-4 = 1.
  EXPECT_DOUBLE_EQ(s.Model.Parser->EvaluateCompiled(s.Model.ConstraintIndices[0]), 1);
}

TEST(FrontProgramModel, ReadsProgramDataSetsAndPerSetValues) {
  const ModelCase cases[] = {
      {"test set first is moved behind the fitted one, var-parameters last",
       "title Prog;\nvariables x, y [output];\nvarparameter v [0, 1];\nparameters a [0, 2];\nconst "
       "k = 3;\n"
       "// one value per data set\n\nvarconstant vc[1, 2];\nstartprogram;\nfor i := 0 to "
       "DataLength - 1 do\n  y[i] := a*x[i] + v + vc;\n"
       "endprogram;\ndata [t];\n1, 2\n2, 3\ndata \"main\";\n1, 2\n2, 3\n3, 4",
       {"ModelMode 2", "ModelTitle Prog", "OutputNames y", "OutputCount 1",
        "Parameter a bounds=0:2", "Parameter v var bounds=0:1", "VarParameterCount 1", "DimCount 3",
        "DataFileCount 2 TestFileCount 1", "DataSet 0 rows=3 name=main",
        "DataSet 1 rows=2 name=Data file - 1 test", "VarConstant vc = 2 1", "DataColumns [2x3 2x2]",
        "TargetData [1x3 1x2]"}},
      {"a data file and the last variable as output",
       "variables x, y;\nparameters a [0, 2];\nstartprogram;\ny[0] := "
       "a*x[0];\nendprogram;\ndatafile line.csv [test];",
       {"OutputNames y", "DataSet 0 rows=4 name=line.csv file test", "DataColumns [2x4]"}},
  };
  for (const auto& c : cases) ExpectReads(c);
}

// The rows of a data file are read as the rows of a "data" section: "//"
// starts a comment, and a line that is empty without it (a heading
// "// x y") is no row. Both kinds of model with data read the same
// columns from the file as from the same rows written inline, and as
// from the file without comments.
TEST(FrontDataFiles, CommentsAreCutAsInInlineRows) {
  fronttest::FixLocale();
  // A heading, trailing comments, a blank line and a comment-only line. What remains is four rows,
  // x 1..4 and y 3, 5, 7, 9; the "2.5 6" row is cut with its comment.
  const std::string rows =
      "// x y\n1 3 // the first row\n2 5\n\n   // 2.5 6 left out\n3 7\n4 9 //\n";
  const struct {
    const char* kind;
    std::string head;
  } kinds[] = {
      {"curve fitting", "variables x, y;\nparameters a;\nfunction y = a*x;\n"},
      {"program model",
       "variables x, y;\nparameters a [0, 2];\nstartprogram;\ny[0] := a*x[0];\nendprogram;\n"},
  };
  for (const auto& k : kinds) {
    // Reads the model head with the given data tail and returns the columns of the first data set,
    // or an empty list if there is none.
    auto columns = [&](const std::string& data) {
      TEngineState s;
      s.Model.ModelFolder = fronttest::DataDir();
      TRecordingFitHost host;
      EXPECT_TRUE(ReadModel(s, host, Lines(k.head + data), host.Options))
          << k.kind << ", " << data << ": " << (host.Messages.empty() ? "" : host.Messages[0].Text);
      std::vector<Double1Array> values;
      if (!s.Model.DataColumns.empty())
        for (const TDataColumn& c : s.Model.DataColumns[0]) values.push_back(c.Values());
      return values;
    };
    const std::vector<Double1Array> expected{{1, 2, 3, 4}, {3, 5, 7, 9}};
    // The commented file, the same rows inline, and line.csv without comments must all give the
    // same columns.
    EXPECT_EQ(columns("datafile commented.csv;"), expected) << k.kind;
    EXPECT_EQ(columns("data;\n" + rows), expected) << k.kind;
    EXPECT_EQ(columns("datafile line.csv;"), expected) << k.kind;
  }
}

TEST(FrontProgramModel, BasicBlockIsTranslatedInPlace) {
  fronttest::FixLocale();
  TEngineState s;
  TRecordingFitHost host;
  // "[vb]" marks the program as Basic. Its lines are rewritten in place into Pascal form, and the
  // data rows follow "Data" with no ";".
  ASSERT_TRUE(ReadModel(
      s, host,
      Lines(
          "variables x, y;\nparameters a [0, 2];\nStartProgram[vb];\nfor i = 0 to datalength - 1\n"
          "  y(i) = a * x(i) // scaled\nnext\nendprogram;\nData\n1 2\n2 3\n3 4"),
      host.Options))
      << (host.Messages.empty() ? "" : host.Messages[0].Text);
  EXPECT_TRUE(s.Model.BasicProgram);
  // 0-based indices of the work lines: 3 is the "for" line and 5 the "next" line, right after
  // StartProgram and right before endprogram.
  ASSERT_EQ(s.Model.ProgramStart, 3);
  ASSERT_EQ(s.Model.ProgramEnd, 5);
  auto lines = fronttest::WorkLines(s);
  // "for" gains "Begin" in front and "Do Begin" after it. "next" becomes "End; End;", which closes
  // both.
  EXPECT_EQ(lines[3], "Begin for i := 0 to datalength - 1 Do Begin//d_d");
  // "=" becomes ":=", the round brackets become square, and the "// scaled" comment is dropped.
  EXPECT_EQ(lines[4], "y[i] := a * x[i];//d_d");
  EXPECT_EQ(lines[5], "End; End;//d_d");
  EXPECT_EQ(s.Model.PointCount, (Integer1Array{3}));  // rows not joined into the Data line
  PrepareTargetData(s);
  EXPECT_EQ(s.Model.InputNames, (String1Array{"x"}));
  // x is the only input; the y column 2, 3, 4 is the target.
  EXPECT_EQ(s.Model.TargetData[0][0], (Double1Array{2, 3, 4}));
}

TEST(FrontProgramModel, VarParametersDeclaredFirstLandInTheLastSlots) {
  fronttest::FixLocale();
  TEngineState s;
  TRecordingFitHost host;
  ASSERT_TRUE(ReadModel(
      s, host,
      Lines(
          "variables x, y;\nvarparameter v [0, 1];\nparameters a [0, 2], b [1, 3];\nstartprogram;\n"
          "y[0] := a*x[0]+b+v;\nendprogram;\ndata;\n1 2\n2 3\ndata;\n1 2\n2 3"),
      host.Options));
  // v is declared before a and b but takes the last slot.
  EXPECT_EQ(s.Model.ParameterNames, (String1Array{"a", "b", "v"}));
  EXPECT_EQ(s.Model.IsVarParameter, (Boolean1Array{false, false, true}));
  // Index 1 is b, whose lower bound of 1 moved with its name.
  EXPECT_DOUBLE_EQ(s.Model.LowerBound[1], 1);
  // DimCount 4 counts a, b and v once for each of the two data sets. DimParameter maps dims 2 and
  // 3 to parameter 2, which is v, and dim 1 to b.
  EXPECT_EQ(s.Model.DimCount, 4);
  EXPECT_EQ(s.Model.DimParameter(2), 2);
  EXPECT_EQ(s.Model.DimParameter(3), 2);
  EXPECT_EQ(s.Model.DimParameter(1), 1);
}

}  // namespace
}  // namespace qv
