// The program-model examples run through the engine test driver and find
// the same parameters as the expression model of the same data; a program
// model of several data sets, one of values all equal, finds its fit, and
// one of values that differ only in their last digits is weighed by their
// exact spread.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "E2eDriver.h"

using namespace qv;

namespace {

namespace fs = std::filesystem;

using namespace e2e;

TDriverRun Drive(const std::string& model, const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args{model,   "--seed",         "5",     "--set",       "RB2=True",
                                "--set", "ComboBox1=2000", "--set", "DESizeBox=30"};
  args.insert(args.end(), extra.begin(), extra.end());
  return RunDriver(args, 300000);
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The example with its program block replaced by a function statement and
// only the data set that starts with DataLine kept.
std::string ExpressionModel(const std::string& example, const std::string& function,
                            const std::string& dataLine, const std::string& name) {
  std::string text;
  {
    // Without the per-data-set definitions.
    std::istringstream in(ReadText(kExamples + example));
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("varparameter", 0) != 0 && line.rfind("varconstant", 0) != 0)
        text += line + "\n";
  }
  const size_t start = text.find("\nstartprogram") + 1;
  const size_t end = text.find("\nendprogram;\n") + 1;
  text = text.substr(0, start) + function + "\n" + text.substr(end + 12);
  const size_t from = text.find(dataLine);
  size_t to = text.find("data", from + dataLine.size());
  const size_t firstData = text.find("\ndata") + 1;
  std::string rows =
      text.substr(from + dataLine.size(),
                  to == std::string::npos ? std::string::npos : to - from - dataLine.size());
  text = text.substr(0, firstData) + "data;" + rows;
  const fs::path dir = fs::path(QV_BINARY_DIR) / "progmode-e2e";
  fs::create_directories(dir);
  const std::string path = (dir / name).string();
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

TEST(ProgramExamples, QuadraticInPascalAndBasicFitsLikeTheExpressionModel) {
  const TDriverRun expr =
      Drive(ExpressionModel("Regression Curve Fit/Quadratic Program.mff",
                            "function y = a*x^2 + b*x + c;", "data;", "quadratic.txt"));
  ASSERT_EQ(expr.Exit, 0) << expr.Err;
  for (const char* example : {"Regression Curve Fit/Quadratic Program.mff",
                              "Regression Curve Fit/Quadratic Program VB.mff"}) {
    const TDriverRun prog = Drive(kExamples + example);
    ASSERT_EQ(prog.Exit, 0) << example << "\n" << prog.Err;
    for (const char* name : {"a", "b", "c"}) {
      ASSERT_EQ(prog.All(name).size(), 1u) << example << " " << name;
      EXPECT_NEAR(prog.All(name)[0], expr.All(name).at(0), 1e-4) << example << " " << name;
    }
  }
}

TEST(ProgramExamples, SensorsWithOffsetsTemperaturesAndAHeldOutSensor) {
  // Sensor A alone by expression: its temperature term is 0.
  const TDriverRun expr = Drive(ExpressionModel(
      "Auto-calibration/Sensor Drift Program.mff",
      "parameters offset [-2, 2];\nfunction value = gain*reading + curve*reading^2 + offset;",
      "data \"sensor A\";", "sensors.txt"));
  ASSERT_EQ(expr.Exit, 0) << expr.Err;
  const TDriverRun prog =
      Drive(kExamples + "Auto-calibration/Sensor Drift Program.mff", {"--testvalue", "0.35"});
  ASSERT_EQ(prog.Exit, 0) << prog.Err;
  EXPECT_NEAR(prog.All("gain").at(0), expr.All("gain").at(0), 1e-4);
  EXPECT_NEAR(prog.All("curve").at(0), expr.All("curve").at(0), 1e-4);
  const std::vector<double> offsets = prog.All("offset");
  ASSERT_GE(offsets.size(), 2u) << prog.Out;
  EXPECT_NEAR(offsets[0], expr.All("offset").at(0), 1e-4);
  EXPECT_NEAR(offsets[1], -0.4, 1e-4);  // sensor B, known from how the data were made
}

// A data set of values all equal beside data set "A", which lies on a line:
// observed values all equal have DC 0 whatever the model gives, so "A" alone
// leads the mean DC and its line is found. The spread of eight times 0.1
// that the rounding of its mean made up (they sum to 0.7999999999999999)
// ruled the mean DC, and the fit ended at a = 2.3E-019 with DC -0.77.
// Twenty times 1e300, whose squared errors overflow for every line, drew
// every member again (a = 0.79, DC 0.25) before their DC was asked whether
// the values are all equal; their SSE and RMSE are not computable, and the
// report says so.
TEST(ProgramDriver, ADataSetOfValuesAllEqualLeavesTheFitToTheOthers) {
  struct TCase {
    const char* Name;
    const char* Parameters;  // the statement of a and the intercept
    const char* Intercept;   // its name
    double Offset;           // y = 2x + Offset on "A"
    const char* Set;         // the other data set: its name, value and rows
    const char* Value;
    int Rows;
    const char* Err;
  };
  const char* overflow =
      "warning: With the values shown, SSE and RMSE of y could not be computed: their sums exceed "
      "the range of numbers.\n";
  const TCase cases[] = {
      {"0.1 eight times, a var-parameter", "parameters a [0, 5];\nvarparameter off [-1, 1];\n",
       "off", 0.3, "C", "0.1", 8, ""},
      {"1e300 twenty times", "parameters a [0, 5], b [0, 5];\n", "b", 1, "B", "1e300", 20,
       overflow},
      {"1e100 twenty times", "parameters a [0, 5], b [0, 5];\n", "b", 1, "B", "1e100", 20, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::ostringstream model;
    model.imbue(std::locale::classic());
    model << "variables x, y;\n"
          << c.Parameters
          << "startprogram;\nvar i: integer;\nbegin\n  for i := 0 to DataLength - 1 do\n"
          << "    y[i] := a*x[i] + " << c.Intercept << ";\nend;\nendprogram;\ndata \"A\";\n";
    for (int x = 1; x <= 8; ++x) model << x << " " << 2 * x + c.Offset << "\n";
    model << "data \"" << c.Set << "\";\n";
    for (int x = 1; x <= c.Rows; ++x) model << x << " " << c.Value << "\n";
    const fs::path dir = fs::path(QV_BINARY_DIR) / "progmode-e2e";
    fs::create_directories(dir);
    const std::string path = (dir / "all_equal.txt").string();
    std::ofstream(path, std::ios::binary) << model.str();
    const TDriverRun run = Drive(path);
    ASSERT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(run.Err, c.Err);
    EXPECT_NEAR(run.First("a"), 2, 1e-3) << run.Out;
    const std::vector<double> intercepts = run.All(c.Intercept);
    ASSERT_FALSE(intercepts.empty()) << run.Out;
    EXPECT_NEAR(intercepts[0], c.Offset, 1e-2) << run.Out;
    // The mean of DC 1 ("A", fitted exactly) and DC 0.
    EXPECT_NEAR(run.First("Determination Coef. (DC)"), 0.5, 1e-6) << run.Out;
    if (*c.Err) {
      EXPECT_TRUE(run.Has("Root of Mean Square Error (RMSE): not computable")) << run.Out;
      EXPECT_TRUE(run.Has("Sum of Square Error (SSE): not computable")) << run.Out;
    }
  }
}

// The mean DC over data sets weighs each set's squared errors by the
// spread of its observed values, Stt. Data set "B" holds a thousand times
// 1/3, the first one step above it; the model y = x + a*z moves its first
// calculated value that step from a = 1/2 on (z is the step there, 0
// elsewhere; at 1/2 the sum lies halfway and rounds to the step above), and
// fits "B" exactly there (DC 1), while below 1/2 its DC is -0.001 (exact
// arithmetic). Data set "A", y = x on five rows, has DC 1 - a^2/2. The mean
// DC is best at a = 1/2 (0.9375); with Stt of "B" taken about a mean from
// a plain running sum, a hundred steps off, "B" weighed nothing and the
// search ended at a = 0.
TEST(ProgramDriver, DataSetsAreWeighedByTheExactSpreadOfTheirObservedValues) {
  std::ostringstream model;
  model.imbue(std::locale::classic());
  model.precision(17);
  model << "variables x, z, y;\nparameters a [0, 1];\nstartprogram;\nvar i: integer;\nbegin\n"
           "  for i := 0 to DataLength - 1 do\n    y[i] := x[i] + a*z[i];\nend;\nendprogram;\n"
           "data \"A\";\n";
  for (int x = 1; x <= 5; ++x) model << x << " 1 " << x << "\n";
  model << "data \"B\";\n";
  const double third = 1.0 / 3, step = std::nextafter(third, 1.0) - third;
  for (int k = 0; k < 1000; ++k)
    model << third << " " << (k == 0 ? step : 0.0) << " "
          << (k == 0 ? std::nextafter(third, 1.0) : third) << "\n";
  const fs::path dir = fs::path(QV_BINARY_DIR) / "progmode-e2e";
  fs::create_directories(dir);
  const std::string path = (dir / "last_digits.txt").string();
  std::ofstream(path, std::ios::binary) << model.str();
  const TDriverRun run = Drive(path);
  ASSERT_EQ(run.Exit, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  EXPECT_GE(run.First("a"), 0.5) << run.Out;
  EXPECT_LT(run.First("a"), 0.51) << run.Out;
  EXPECT_NEAR(run.First("Determination Coef. (DC)"), 0.9375, 1e-3) << run.Out;
}

}  // namespace
