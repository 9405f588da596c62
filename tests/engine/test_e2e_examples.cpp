// Every example model runs through the engine test driver with a fixed seed
// and finds its known answer; the report carries the expected texts.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "E2eDriver.h"
#include "engine/FitSettings.h"
#include "platform/core/Classes.h"
#include "platform/core/SysUtils.h"
#include "tests/main/FifoReader.h"
#include "tests/main/FileSizeLimit.h"

using namespace qv;

namespace {

using namespace e2e;

TDriverRun Drive(const std::vector<std::string>& args) { return RunDriver(args, 120000); }

std::string FileText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct TExample {
  std::string File;
  std::vector<std::string> Extra;                      // settings beyond the seed
  std::vector<std::pair<std::string, double>> Answer;  // name and value (first occurrence)
  double Tolerance;
  std::vector<std::string> Texts;  // lines the report must hold
};

class ExampleModel : public ::testing::TestWithParam<TExample> {};

void PrintTo(const TExample& e, std::ostream* os) { *os << e.File; }

TEST_P(ExampleModel, FindsTheKnownAnswer) {
  const TExample& e = GetParam();
  std::vector<std::string> args{kExamples + e.File, "--seed", "5", "--set", "RB2=True", "--set",
                                "ComboBox1=3000"};
  args.insert(args.end(), e.Extra.begin(), e.Extra.end());
  TDriverRun run = Drive(args);
  ASSERT_EQ(run.Exit, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  for (const auto& [name, value] : e.Answer)
    EXPECT_NEAR(run.First(name), value, e.Tolerance * std::max(1.0, std::fabs(value)))
        << name << "\n"
        << run.Out;
  for (const auto& t : e.Texts) EXPECT_TRUE(run.Has(t)) << t << "\n" << run.Out;
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ExampleModel,
    ::testing::Values(
        TExample{"Regression Curve Fit/Linear Fit.mff",
                 {},
                 {{"a", 2.4996044}, {"b", 1.20582418}},
                 1e-5,
                 {"Linear Fit", "Algorithms: Differential Evoluation(Scheme 1)",
                  "Stop Reason: maximum iterations reached", "Iterations: 3001",
                  "====== Output Results =====", "No\tObserved y\tCalculated y"}},
        TExample{"Regression Curve Fit/Exponential Decay.mff",
                 {"--set", "RadioGroup2=2"},
                 {{"a", 5.00279663}, {"k", 0.30109773}},
                 1e-5,
                 {"Algorithms: Parcticle Swarm Optimization"}},
        TExample{"Auto-calibration/Sensor Calibration.mff",
                 {},
                 {{"c0", 0.80325412}, {"c1", 2.09887258}, {"c2", -0.04989854}},
                 1e-5,
                 {"Sensor Calibration"}},
        TExample{
            "Optimization/Constrained Minimum.mff",
            {},
            {{"x", 2.5}, {"y", 1.5}, {"Min. Value", 0.5}},
            1e-3,
            {"====== Results ======", "Stop Reason: Maximum iterations reached",
             "Algorithms: Differential Evoluation(Scheme 1, Route 1)", "====== Finished ======"}},
        TExample{"Optimization/Maximum.mff",
                 {"--set", "RadioGroup2=0"},
                 {{"x", 1}, {"y", -2}, {"Max. Value", 7}},
                 1e-3,
                 {"Algorithms: Zedovev Avedezo Rezividorodo (Scheme 3)"}},
        TExample{"Optimization/Ordering.mff",
                 {},
                 {{"p1", 3}, {"p2", 1}, {"p3", 4}, {"p4", 2}, {"Min. Value", 0}},
                 0,
                 {"Algorithms: Genetic Algorithms"}},
        TExample{
            "Optimization/Rosenbrock.mff", {}, {{"x", 1}, {"y", 1}, {"Min. Value", 0}}, 1e-3, {}},
        TExample{"Equation Solve/Three Unknowns.mff",
                 {},
                 {{"p1", 1}, {"p2", 2}, {"p3", 3}, {"Min. Error", 0}},
                 1e-3,
                 {}}),
    [](const ::testing::TestParamInfo<TExample>& param) {
      std::string n;
      for (char c : param.param.File) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return n;
    });

// Each function of a multi-function model is fitted in turn; the driver
// prints every function's result text.
TEST(ExampleModels, TwoFunctionsFitInTurn) {
  TDriverRun run = Drive({kExamples + "Regression Curve Fit/Two Functions.mff", "--seed", "5",
                          "--set", "RB2=True", "--set", "ComboBox1=3000"});
  ASSERT_EQ(run.Exit, 0) << run.Err;
  EXPECT_NEAR(run.First("a"), 1.5011472, 1e-5);
  EXPECT_NEAR(run.First("b"), -2.00840128, 1e-5);
  EXPECT_NEAR(run.Last("c"), 0.50013855, 1e-5);
  EXPECT_NEAR(run.Last("d"), 2.99451606, 1e-5);
  EXPECT_TRUE(run.Has("No\tObserved z\tCalculated z"));
}

// A function model with two data files fits the first one alone, and says
// so on stderr in one warning; the run goes on and reports the first set's
// line and rows, nothing of the second's.
TEST(ExampleModels, SeveralDataSetsFitTheFirstAndSaySo) {
  const std::string dir = std::string(QV_BINARY_DIR) + "/driver-data-sets";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  {
    std::ofstream first(dir + "/a.txt"), second(dir + "/b.txt");
    for (int x = 0; x < 10; ++x) first << x << " " << 2 * x + 1 << "\n";
    for (int x = 10; x < 20; ++x) second << x << " " << 5 * x - 30 << "\n";
    std::ofstream(dir + "/model.txt")
        << "variables x, y;\nparameters a [0, 10], b [-50, 50];\n"
           "function y = a*x + b;\ndatafile a.txt;\ndatafile b.txt;\n";
  }
  TDriverRun run =
      Drive({dir + "/model.txt", "--seed", "1", "--set", "RB2=True", "--set", "ComboBox1=2000"});
  std::filesystem::remove_all(dir);
  EXPECT_EQ(run.Exit, 0);
  EXPECT_EQ(run.Err,
            "warning: Only the first of the 2 data sets, \"a.txt\", is fitted; a program model "
            "fits several data sets together.\n");
  EXPECT_NEAR(run.First("a"), 2, 1e-6);
  EXPECT_NEAR(run.First("b"), 1, 1e-6);
  // The table: the ten rows of a.txt.
  const auto head = std::find(run.Lines.begin(), run.Lines.end(), "No\tObserved y\tCalculated y");
  ASSERT_NE(head, run.Lines.end()) << run.Out;
  std::vector<std::string> observed;
  for (auto line = head + 1; line != run.Lines.end() && !line->empty(); ++line)
    observed.push_back(line->substr(0, line->rfind('\t')));
  std::vector<std::string> expected;
  for (int x = 0; x < 10; ++x)
    expected.push_back(std::to_string(x + 1) + "\t" + std::to_string(2 * x + 1));
  EXPECT_EQ(observed, expected);
}

// Model and settings refusals: the message with its kind on stderr and the
// exit status that tells them apart.
TEST(ExampleModels, RefusalsExitWithTheirKind) {
  const std::string model = kExamples + "Regression Curve Fit/Linear Fit.mff";
  TDriverRun settings =
      Drive({model, "--set", "RadioGroup2=2", "--set", "C1Box=2", "--set", "C2Box=2"});
  EXPECT_EQ(settings.Exit, 3);
  EXPECT_EQ(settings.Err, "information: For CFPSO, C1+C2 should be bigger than 4!\n");
  TDriverRun empty = Drive({model, "--set", "DESizeBox="});
  EXPECT_EQ(empty.Exit, 3);
  EXPECT_EQ(empty.Err, "information: No value for \"Population Size\"!\nsetting: DESizeBox\n");
  TDriverRun pop = Drive({model, "--set", "DESizeBox=4"});
  EXPECT_EQ(pop.Exit, 3);
  EXPECT_EQ(pop.Err, "information: Population size must be bigger than 5!\nsetting: DESizeBox\n");
}

// A model that is no regular file (a pipe, a device, a folder) is refused
// at once with the reason and status 1, without waiting for a writer or
// reading without end.
TEST(DriverCommandLine, SpecialFilesAreRefusedAtOnce) {
  const std::string dir = std::string(QV_BINARY_DIR) + "/driver-special";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string fifo = dir + "/model.mff";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string file, reason;
  } cases[] = {
      {fifo, "Not a regular file"}, {"/dev/zero", "Not a regular file"}, {dir, "Is a directory"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TDriverRun run = RunDriver({c.file}, 20000);
    EXPECT_EQ(run.Exit, 1);
    EXPECT_EQ(run.Err, "error: Cannot open file \"" + c.file + "\". " + c.reason + "\n");
    EXPECT_TRUE(run.Out.empty());
  }
}

// The logs of a console run on files that are no new plain files. A link
// to /dev/null takes its log and the run goes on, the results log holding
// only its new header and records. A link to /dev/full, a named pipe that
// nobody reads (refused at once, not waited for) and a hard link to the
// other log refuse the run and leave the earlier results log byte for
// byte; on a disk that takes no header, with SIGXFSZ at its default as a
// program starts, the run says why instead of ending by the signal, and
// removes the log it made.
TEST(DriverCommandLine, LogsOnFilesThatAreNoNewPlainFiles) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(QV_BINARY_DIR) / "driver-logs";
  const std::string R = (dir / "R.csv").string(), P = (dir / "P.csv").string();
  const std::string earlier = "R\tDC\tSSE\tRMSE\nan earlier run's record\n";
  const struct {
    const char* Kind;
    std::function<void()> Make;
    rlim_t Limit;  // the file-size limit of the run, RLIM_INFINITY: none
    int Exit;
    std::string Err;
  } cases[] = {
      {"a link to /dev/null", [&] { fs::create_symlink("/dev/null", P); }, RLIM_INFINITY, 0, ""},
      {"a link to /dev/full", [&] { fs::create_symlink("/dev/full", P); }, RLIM_INFINITY, 1,
       "error: Cannot write file \"" + P + "\". No space left on device\n"},
      {"a named pipe without a reader", [&] { ASSERT_EQ(::mkfifo(P.c_str(), 0600), 0); },
       RLIM_INFINITY, 1, "error: Cannot open file \"" + P + "\". No such device or address\n"},
      {"a hard link to the results log", [&] { fs::create_hard_link(R, P); }, RLIM_INFINITY, 3,
       "warning: File name for \"Results Save\" and \"Parameter Save\" should be different!\n"},
      {"no file, on a disk that takes no header", [] {}, 3, 1,
       "error: Cannot write file \"" + P + "\". File too large\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Kind);
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(R, std::ios::binary) << earlier;
    c.Make();
    const auto listing = [&] {
      std::vector<std::string> names;
      for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
      std::sort(names.begin(), names.end());
      return names;
    };
    const auto before = listing();
    TDriverRun run;
    {
      // The driver starts with every signal at its default (RunProcess),
      // under the limit it inherits.
      std::optional<test::TFileSizeLimit> limit;
      if (c.Limit != RLIM_INFINITY) limit.emplace(c.Limit);
      ASSERT_TRUE(!limit || limit->Set());
      // A run that waited for the pipe's reader is ended at the timeout.
      run = RunDriver({kExamples + "Regression Curve Fit/Linear Fit.mff", "--seed", "1", "--set",
                       "RB2=True", "--set", "ComboBox1=20", "--set", "FileEdit=" + R, "--set",
                       "SREdit=1", "--set", "FileEdit1=" + P, "--set", "SREdit1=1"},
                      60000);
    }
    EXPECT_EQ(run.Exit, c.Exit) << run.Err;
    EXPECT_EQ(run.Err, c.Err);
    EXPECT_EQ(listing(), before);
    const std::string results = FileText(R);
    if (c.Exit == 0) {
      EXPECT_EQ(results.rfind("R\tDC\tSSE\tRMSE\n", 0), 0u) << results;
      EXPECT_EQ(results.find("earlier"), std::string::npos) << results;
      // The header, then a record for each of the search's 21 iterations.
      EXPECT_EQ(std::count(results.begin(), results.end(), '\n'), 1 + 21) << results;
    } else {
      EXPECT_EQ(results, earlier);
    }
  }
}

// A results log that is a named pipe read as cat reads it, to the end of
// file: the console run exits 0 and the reader gets the header and a
// record for each of the search's 21 iterations, the text a plain file
// takes from the same run. (Each record reopened the log: a reader that
// took a record's closing for the end left, and the next record's opening
// failed with "No such device or address".) The reader races that
// closing: five runs.
TEST(DriverCommandLine, AResultsLogThatIsAPipeReadToItsEndGetsEveryRecord) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(QV_BINARY_DIR) / "driver-log-pipe";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string plain = (dir / "plain.csv").string(), pipe = (dir / "pipe.csv").string();
  auto drive = [](const std::string& Log) {
    return RunDriver(
        {kExamples + "Regression Curve Fit/Linear Fit.mff", "--seed", "1", "--set", "RB2=True",
         "--set", "ComboBox1=20", "--set", "FileEdit=" + Log, "--set", "SREdit=1"},
        60000);
  };
  const TDriverRun first = drive(plain);
  ASSERT_EQ(first.Exit, 0) << first.Err;
  const std::string expected = FileText(plain);
  ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), 1 + 21) << expected;
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (int time = 1; time <= 5; ++time) {
    SCOPED_TRACE("run " + std::to_string(time));
    test::TFifoReader reader(pipe);
    ASSERT_TRUE(reader.Opened());
    const TDriverRun run = drive(pipe);
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_TRUE(reader.WaitForEnd(20000)) << "the log's end never came";
    EXPECT_EQ(reader.Text(), expected);
  }
}

// A file-size limit that the records reach, with SIGXFSZ at its default as
// a program starts: the run ends with the reason (exit 1), not by the
// signal, and each log holds whole lines.
TEST(DriverCommandLine, AFileSizeLimitEndsTheRunWithItsReason) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(QV_BINARY_DIR) / "driver-log-limit";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string R = (dir / "R.csv").string(), P = (dir / "P.csv").string();
  TDriverRun run;
  {
    test::TFileSizeLimit limit(300);
    ASSERT_TRUE(limit.Set());
    run = RunDriver({kExamples + "Regression Curve Fit/Linear Fit.mff", "--seed", "1", "--set",
                     "RB2=True", "--set", "ComboBox1=2000", "--set", "FileEdit=" + R, "--set",
                     "SREdit=1", "--set", "FileEdit1=" + P, "--set", "SREdit1=1"},
                    60000);
  }
  EXPECT_EQ(run.Exit, 1) << run.Err;
  EXPECT_EQ(run.Err,
            "information: Some thing wrong!\nCannot write file \"" + R + "\". File too large\n");
  for (const std::string& log : {R, P}) {
    const std::string text = FileText(log);
    EXPECT_LE(text.size(), 300u) << log;
    ASSERT_FALSE(text.empty()) << log;
    EXPECT_EQ(text.back(), '\n') << log;
  }
}

// A value outside a setting's meaning is refused before anything runs, as
// the window refuses it: the message naming the box and the box's name on
// stderr, exit status 3, nothing on stdout. Values a control cannot hold
// (an item number out of its list, a check that is neither True nor False)
// and values a run cannot use alike.
TEST(ExampleModels, SettingsOutsideTheirMeaningAreRefused) {
  // Its parameters have both bounds, as the encode-decode mode needs.
  const std::string model = kExamples + "Regression Curve Fit/Exponential Decay.mff";
  const struct {
    std::vector<std::string> Sets;
    const char* Message;
    const char* Box;
  } cases[] = {
      {{"RB2=maybe"},
       "Wrong value for \"Max. Iterations\": \"maybe\" is not True or False!",
       "RB2"},
      {{"TSBox2=yes"},
       "Wrong value for \"Truncation Selection\": \"yes\" is not True or False!",
       "TSBox2"},
      {{"RadioGroup2=abc"},
       "Wrong value for \"Algorithms\": \"abc\" is not an item number from 0 to 3!",
       "RadioGroup2"},
      {{"RadioGroup2=4"},
       "Wrong value for \"Algorithms\": \"4\" is not an item number from 0 to 3!",
       "RadioGroup2"},
      {{"RadioGroup2=1", "BinCheckBox=1", "ComboBox2=abc"},
       "Wrong value for \"Decimal No\": \"abc\" is not a whole number from 0 to 10!",
       "ComboBox2"},
      {{"RadioGroup2=1", "BinCheckBox=1", "ComboBox2=-1"},
       "Wrong value for \"Decimal No\": \"-1\" is not a whole number from 0 to 10!",
       "ComboBox2"},
      {{"RadioGroup2=1", "BinCheckBox=1", "ComboBox2=4.5"},
       "Wrong value for \"Decimal No\": \"4.5\" is not a whole number from 0 to 10!",
       "ComboBox2"},
      {{"RadioGroup2=1", "BinCheckBox=1", "ComboBox2=1e3"},
       "Wrong value for \"Decimal No\": \"1e3\" is not a whole number from 0 to 10!",
       "ComboBox2"},
      {{"RB2=True", "ComboBox1=0"}, "\"Max. Iterations\" must be bigger than 0!", "ComboBox1"},
      {{"RB2=True", "ComboBox1=-3"}, "\"Max. Iterations\" must be bigger than 0!", "ComboBox1"},
      {{"RB4=True", "REdit=2"},
       "\"Determination Coef. (DC)\" must be bigger than 0 and smaller than 1!",
       "REdit"},
      {{"RB3=True", "SSEEdit=abc"},
       "Wrong value for \"RMSE\": \"abc\" is not a number!",
       "SSEEdit"},
      {{"RB3=True", "SSEEdit=0"}, "\"RMSE\" must be bigger than 0!", "SSEEdit"},
      {{"CBB2=0"}, "\"Update Rate\" must be bigger than 0!", "CBB2"},
      // Rates outside their meaning.
      {{"RadioGroup2=3", "PCBox3=7", "PMBox3=-3"},
       "\"Mutation Rate F\" must not be below 0!",
       "PMBox3"},
      {{"RadioGroup2=3", "PCBox3=7"}, "\"Crossover Rate\" must be from 0 to 1!", "PCBox3"},
      {{"RadioGroup2=1", "PCBox2=5"}, "\"Crossover Rate\" must be from 0 to 1!", "PCBox2"},
      {{"RadioGroup2=1", "PMBox2=9"}, "\"Mutation Rate\" must be from 0 to 1!", "PMBox2"},
      {{"RadioGroup2=2", "VmaCheckBox=True", "ComboBox6=0"},
       "\"Vmax\" must be bigger than 0!",
       "ComboBox6"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{model};
    for (const std::string& set : c.Sets) args.insert(args.end(), {"--set", set});
    TDriverRun run = Drive(args);
    EXPECT_EQ(run.Exit, 3) << c.Message;
    EXPECT_EQ(run.Err, std::string("information: ") + c.Message + "\nsetting: " + c.Box + "\n");
    EXPECT_TRUE(run.Out.empty()) << run.Out;
  }
}

// The README's examples of --set still work, with their meaning: the genetic
// algorithm, and a stop after 5000 iterations (the report counts the pass
// the limit is tested on).
TEST(ExampleModels, TheReadmesSettingsExamplesWork) {
  const std::string model = kExamples + "Regression Curve Fit/Exponential Decay.mff";
  TDriverRun genetic = Drive({model, "--seed", "1", "--set", "RadioGroup2=1"});
  ASSERT_EQ(genetic.Exit, 0) << genetic.Err;
  EXPECT_TRUE(genetic.Has("Algorithms: Genetic Algorithms"));
  TDriverRun iterations =
      Drive({model, "--seed", "1", "--set", "RB2=True", "--set", "ComboBox1=5000"});
  ASSERT_EQ(iterations.Exit, 0) << iterations.Err;
  EXPECT_TRUE(iterations.Has("Iterations: 5001"));
  EXPECT_TRUE(iterations.Has("Stop Reason: maximum iterations reached"));
}

// A bad number or name on the command line is a usage error (exit 1) with a
// message saying what was wrong, never an abort.
TEST(DriverCommandLine, BadNumbersAndNamesAreUsageErrors) {
  const std::string model = kExamples + "Regression Curve Fit/Linear Fit.mff";
  const struct {
    std::vector<std::string> Args;
    const char* Error;
  } cases[] = {
      {{model, "--seed", "abc"},
       "error: --seed takes a whole number from 0 to 4294967295, not \"abc\"\n"},
      {{model, "--seed", "99999999999999999999999"},
       "error: --seed takes a whole number from 0 to 4294967295, not "
       "\"99999999999999999999999\"\n"},
      {{model, "--seed", "4294967296"},
       "error: --seed takes a whole number from 0 to 4294967295, not \"4294967296\"\n"},
      {{model, "--seed", "-1"},
       "error: --seed takes a whole number from 0 to 4294967295, not \"-1\"\n"},
      {{"--eval", "x+1", "--var", "x=abc"}, "error: --var x needs a number, not \"abc\"\n"},
      {{model, "--testvalue", "1e"}, "error: --testvalue needs a number, not \"1e\"\n"},
      {{model, "--set", "NoSuchBox=1"},
       "error: no setting named \"NoSuchBox\"; the settings are: "},
      {{model, "--frobnicate"}, "error: unknown option --frobnicate\n"},
  };
  for (const auto& c : cases) {
    TDriverRun run = Drive(c.Args);
    EXPECT_EQ(run.Exit, 1) << c.Error;
    EXPECT_EQ(run.Err.rfind(c.Error, 0), 0u) << run.Err;
    EXPECT_TRUE(run.Out.empty()) << run.Out;
  }
  // The list of valid names holds every setting.
  const std::string unknown = Drive({model, "--set", "NoSuchBox=1"}).Err;
  for (TSettingName name : TFitSettings().Names())
    EXPECT_NE(unknown.find(" " + name.KeyString()), std::string::npos) << name.KeyString();
  // The seed's whole range is accepted.
  EXPECT_EQ(
      Drive({model, "--seed", "4294967295", "--set", "RB2=True", "--set", "ComboBox1=10"}).Exit, 0);
}

// --help names every setting with its meaning, allowed values and default,
// and every exit status.
TEST(DriverCommandLine, HelpListsTheSettingsAndExitCodes) {
  TDriverRun run = Drive({"--help"});
  ASSERT_EQ(run.Exit, 0);
  for (TSettingName name : TFitSettings().Names())
    EXPECT_TRUE(run.Out.find("\n  " + name.KeyString() + "  ") != std::string::npos)
        << name.KeyString();
  for (const char* line :
       {"  0  a search ran and reported", "  1  a usage error", "  2  the model was refused",
        "  3  the settings were refused", "  130  SIGINT while the model was read",
        "      an item number (default 3):\n", "        1  Genetic Algorithm (GA)\n",
        "      True or False (default False)\n",
        "  SSEEdit  target RMSE\n      a value (default \"0.001\")\n"})
    EXPECT_NE(run.Out.find(line), std::string::npos) << line;
}

// A message whose lines are parted by a bare CR reaches the terminal with
// a line break, so neither half hides the other.
TEST(DriverCommandLine, PrintsCarriageReturnsAsLineBreaks) {
  TDriverRun run = Drive({std::string(QV_TEST_DATA_DIR) + "/driver/open_range.txt", "--set",
                          "RadioGroup2=1", "--set", "BinCheckBox=1"});
  EXPECT_EQ(run.Exit, 2);
  EXPECT_EQ(run.Err,
            "information: Wrong defination for a, no range values defined!\n(you have to specify "
            "bound values for all parameter in encode/decode mode of GA)\n");
}

// Observed values whose squared deviations overflow, or underflow below
// the smallest normal number, leave no statistic to report: the model is
// refused with a warning instead of RMSE INF and DC -100, or of RMSE 0,
// R 0 and DC 0 at a start value never improved.
TEST(DriverCommandLine, DataOutOfTheStatisticsRangeIsRefused) {
  const std::pair<const char*, const char*> cases[] = {
      {"huge_values.txt",
       "warning: The observed values of \"y\" are too large: the sum of their squared deviations "
       "exceeds the largest number, so RMSE, SSE and DC cannot be computed. Scale the data.\n"},
      {"tiny_values.txt",
       "warning: The observed values of \"y\" are too small: the sum of their squared deviations "
       "falls below the smallest normal number, so RMSE, SSE and DC cannot be computed. Scale "
       "the data.\n"},
  };
  for (const auto& [file, message] : cases) {
    SCOPED_TRACE(file);
    // A search that ran anyway ends soon.
    TDriverRun run = Drive({std::string(QV_TEST_DATA_DIR) + "/driver/" + file, "--set", "RB2=True",
                            "--set", "ComboBox1=50"});
    EXPECT_EQ(run.Exit, 2);
    EXPECT_EQ(run.Err, message);
    EXPECT_TRUE(run.Out.empty());
  }
}

// Observed values all equal have DC 0 and R 0 in the report, whatever the
// model gives and however their sum rounds or overflows: 0.1 three times
// gave DC -100 and R 2.64E-016 by a line, DC 1 and R 1 by a constant, and
// twelve times 1e200 or 1e308 were refused as too large.
TEST(DriverCommandLine, ObservedValuesAllEqualHaveDcAndRZero) {
  const struct {
    const char* Function;
    const char* Value;
    int Rows;
  } cases[] = {
      {"y = a*x", "0.1", 3},    {"y = a + 0*x", "0.1", 3}, {"y = a*x", "0.5", 3},
      {"y = a*x", "1e200", 12}, {"y = a*x", "1e308", 12},
  };
  const std::string dir = std::string(QV_BINARY_DIR) + "/driver-all-equal";
  std::filesystem::create_directories(dir);
  for (const auto& c : cases) {
    const std::string name =
        std::string(c.Function) + ", " + c.Value + " x" + std::to_string(c.Rows);
    SCOPED_TRACE(name);
    std::string model =
        "variables x, y;\nparameters a [0, 1];\nfunction " + std::string(c.Function) + ";\ndata;\n";
    for (int x = 1; x <= c.Rows; ++x) model += std::to_string(x) + " " + c.Value + "\n";
    const std::string path = dir + "/model.txt";
    std::ofstream(path) << model;
    TDriverRun run = Drive({path, "--seed", "5", "--set", "RB2=True", "--set", "ComboBox1=50"});
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_TRUE(run.Has("Correlation Coef. (R): 0")) << run.Out;
    EXPECT_TRUE(run.Has("Determination Coef. (DC): 0")) << run.Out;
    EXPECT_EQ(run.Err.find("too large"), std::string::npos) << run.Err;
  }
}

// Rows about 1e77 whose sums are finite while Stt Scc overflows: R is
// computed (0.5 for any positive a) and reported without a warning, never
// "not computable".
TEST(DriverCommandLine, CorrelationOfFiniteSumsIsReported) {
  TDriverRun run = Drive({std::string(QV_TEST_DATA_DIR) + "/driver/product_overflow.txt", "--seed",
                          "5", "--set", "RB2=True", "--set", "ComboBox1=50"});
  EXPECT_EQ(run.Exit, 0);
  EXPECT_TRUE(run.Has("Correlation Coef. (R): 0.5")) << run.Out;
  EXPECT_TRUE(run.Has("Determination Coef. (DC): 0.25")) << run.Out;
  EXPECT_EQ(run.Err, "");
}

// A thousand values of 1/3 that differ only in their last digits, fitted by
// values that differ from them in one row: the report gives the R and DC of
// exact arithmetic (Python's fractions.Fraction of the same doubles: R
// 0.70746059996, DC -0.001001001001), a fit worse than the mean, where a
// mean from a plain running sum gave R 0.9999993148 and DC 0.9999986284.
TEST(DriverCommandLine, ValuesThatDifferInTheirLastDigitsHaveTheirExactStatistics) {
  TDriverRun run = Drive({std::string(QV_TEST_DATA_DIR) + "/driver/last_digits.txt", "--seed", "5",
                          "--set", "RB2=True", "--set", "ComboBox1=50"});
  EXPECT_EQ(run.Exit, 0) << run.Err;
  EXPECT_TRUE(run.Has("Correlation Coef. (R): 0.7074606")) << run.Out;
  EXPECT_TRUE(run.Has("Determination Coef. (DC): -0.001001001001")) << run.Out;
  EXPECT_EQ(run.Err, "");
}

// A data file larger than the memory available (a sparse file: no disk
// used) is refused before anything is taken for it: the model error on
// stderr and status 2, at once, rather than running out of memory.
TEST(DriverCommandLine, DataFileLargerThanTheMemoryIsRefused) {
  const std::string dir = std::string(QV_BINARY_DIR) + "/driver-big-data";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string data = dir + "/big.csv", model = dir + "/big.mff";
  {
    std::ofstream(data) << "1 2\n2 3\n3 4\n";
    std::ofstream(model) << "Variables x, y;\nParameters a [0, 10];\nFunction y = a*x;\n"
                            "datafile big.csv;\n";
  }
  // 100 GB, or more on a machine with more memory than that.
  const std::uint64_t size = std::max(std::uint64_t{100} << 30, 4 * MemoryAvailable());
  std::filesystem::resize_file(data, size);
  TDriverRun run = RunDriver({model}, 60000);
  EXPECT_EQ(run.Exit, 2);
  const std::string start = "warning: Cannot open file \"big.csv\".\n" + data +
                            ": too large to open: it holds " + MegaBytesText(size) + ", and only ";
  EXPECT_EQ(run.Err.substr(0, start.size()), start);
  const std::string end = " MB of memory are available\n";
  ASSERT_GT(run.Err.size(), end.size()) << run.Err;
  EXPECT_EQ(run.Err.substr(run.Err.size() - end.size()), end) << run.Err;
  EXPECT_TRUE(run.Out.empty());
  std::filesystem::remove_all(dir);
}

// Rows that compute but whose squared errors overflow (y = a*x at
// x = 1e200): the report says the statistics could not be computed, never
// "Correlation Coef. (R): 0", "DC: -100" or INF, and a warning tells why.
TEST(DriverCommandLine, StatisticsThatOverflowAreReportedNotComputable) {
  TDriverRun run = Drive({std::string(QV_TEST_DATA_DIR) + "/driver/overflow_squares.txt", "--seed",
                          "5", "--set", "RB2=True", "--set", "ComboBox1=50"});
  EXPECT_EQ(run.Exit, 0);
  for (const char* line :
       {"Root of Mean Square Error (RMSE): not computable",
        "Sum of Square Error (SSE): not computable", "Correlation Coef. (R): not computable",
        "Determination Coef. (DC): not computable"})
    EXPECT_TRUE(run.Has(line)) << line << "\n" << run.Out;
  for (const char* name : {"Root of Mean Square Error (RMSE)", "Sum of Square Error (SSE)",
                           "Correlation Coef. (R)", "Determination Coef. (DC)"})
    EXPECT_TRUE(std::isnan(run.First(name))) << name;
  EXPECT_TRUE(std::isfinite(run.First("a")));
  EXPECT_EQ(run.Err,
            "warning: With the values shown, R, DC, SSE and RMSE of y could not be computed: their "
            "sums exceed the range of numbers.\n");
}

// Runs the driver through the shell, which first runs Setup (redirections,
// limits) and then the driver with Args in its place.
TProcessResult DriveAfter(const std::string& Setup, const std::vector<std::string>& Args) {
  std::vector<std::string> sh = {"-c", Setup + "\nexec \"$@\"", "sh", kDriver};
  sh.insert(sh.end(), Args.begin(), Args.end());
  return RunProcess("/bin/sh", sh, 120000);
}

// Writes a model of Rows data rows in its own "data" section.
void WriteRowsModel(const std::string& File, int Rows) {
  std::ofstream out(File, std::ios::binary | std::ios::trunc);
  out << "variables x, y;\nparameters a [0, 5], b [0, 5];\nfunction y = a*x + b;\ndata;\n";
  for (int r = 1; r <= Rows; ++r) out << r << ' ' << 2 * r + 1 << '\n';
}

// Output that could not be written is a failure, never a success: one line
// on stderr with the system's reason, and status 1, for every command that
// writes on stdout, also when the first write of a report larger than the
// driver's buffer fails part way (a file limit of 512 bytes, as a disk
// that fills up), and when stderr cannot take the line either.
TEST(DriverCommandLine, OutputThatCannotBeWrittenIsAFailure) {
  const std::string dir = std::string(QV_BINARY_DIR) + "/driver-output";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string rows = dir + "/rows.txt";
  WriteRowsModel(rows, 5000);
  const std::string model = kExamples + "Regression Curve Fit/Linear Fit.mff";
  const std::string full = "exec >/dev/full";
  const std::string limited = "trap '' XFSZ\nulimit -f 1\nexec >'" + dir + "/report.txt'";
  const std::string noSpace = "No space left on device\n";
  const struct {
    std::string Setup;
    std::vector<std::string> Args;
    std::string Err;
  } cases[] = {
      {full,
       {model, "--seed", "1", "--set", "RB2=True", "--set", "ComboBox1=2"},
       "qvrun: cannot write the report: " + noSpace},
      {full, {"--eval", "1+2"}, "qvrun: cannot write the value: " + noSpace},
      {full, {"--help"}, "qvrun: cannot write the help: " + noSpace},
      {limited,
       {rows, "--seed", "1", "--set", "RB2=True", "--set", "ComboBox1=2"},
       "qvrun: cannot write the report: File too large\n"},
      {full + " 2>/dev/full", {"--help"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Setup + " " + c.Args[0]);
    const TProcessResult r = DriveAfter(c.Setup, c.Args);
    ASSERT_TRUE(r.Started) << r.Error;
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.StdErr, c.Err);
  }
  // The report that fitted in the file is the start of the whole one (but
  // for the time it took, a line of fixed width).
  const TProcessResult whole =
      DriveAfter("", {rows, "--seed", "1", "--set", "RB2=True", "--set", "ComboBox1=2"});
  ASSERT_EQ(whole.ExitCode, 0) << whole.StdErr;
  ASSERT_GT(whole.StdOut.size(), size_t{1} << 16);
  const std::string kept = readFileBytes(dir + "/report.txt");
  ASSERT_EQ(kept.size(), 512u);
  const size_t after = kept.find("\nAlgorithms: ");
  ASSERT_NE(after, std::string::npos) << kept;
  EXPECT_EQ(kept.substr(after), whole.StdOut.substr(after, 512 - after));
  std::filesystem::remove_all(dir);
}

// A log that cannot be made ends the run before its search with the
// system's reason (a folder, a parent that is a file, a name too long, a
// disk that takes not even its header) and leaves no file behind; a log
// that fills up during the run names the reason and keeps the whole lines
// written. The results log and the parameters log alike.
TEST(DriverCommandLine, LogsThatCannotBeWrittenSayWhy) {
  const std::string dir = std::string(QV_BINARY_DIR) + "/driver-logs";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "/folder.csv");
  std::ofstream(dir + "/plain") << "a file\n";
  const std::string model = kExamples + "Regression Curve Fit/Linear Fit.mff";
  const std::string noHeader = "trap '' XFSZ\nulimit -f 0";
  const struct {
    std::string File, Setup, Err;
  } opens[] = {
      {dir + "/folder.csv", "", "Cannot open file \"" + dir + "/folder.csv\". Is a directory"},
      {dir + "/plain/log.csv", "",
       "Cannot open file \"" + dir + "/plain/log.csv\". Not a directory"},
      {dir + "/" + std::string(300, 'n') + ".csv", "",
       "Cannot open file \"" + dir + "/" + std::string(300, 'n') + ".csv\". File name too long"},
      {dir + "/log.csv", noHeader, "Cannot write file \"" + dir + "/log.csv\". File too large"},
  };
  auto entries = [&] {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      names.insert(e.path().filename().string());
    return names;
  };
  const std::set<std::string> before = entries();
  for (const char* setting : {"FileEdit", "FileEdit1"})
    for (const auto& c : opens) {
      SCOPED_TRACE(std::string(setting) + " " + c.Err);
      const TProcessResult r = DriveAfter(
          c.Setup, {model, "--set", std::string(setting) + "=" + c.File, "--set", "RB2=True"});
      EXPECT_EQ(r.ExitCode, 1);
      EXPECT_EQ(r.StdErr, "error: " + c.Err + "\n");
      EXPECT_EQ(r.StdOut, "");
      EXPECT_EQ(entries(), before);
    }

  // A log that cannot be opened beside an earlier log of the other kind:
  // the run is refused and the earlier log keeps its records.
  for (const bool resultsFail : {false, true}) {
    const std::string earlier = dir + (resultsFail ? "/par.csv" : "/res.csv");
    SCOPED_TRACE(earlier);
    std::ofstream(earlier) << "earlier\nrecords\n";
    const TProcessResult r = DriveAfter(
        "", {model, "--set", "FileEdit=" + (resultsFail ? dir + "/folder.csv" : dir + "/res.csv"),
             "--set", "SREdit=1", "--set",
             "FileEdit1=" + (resultsFail ? dir + "/par.csv" : dir + "/folder.csv"), "--set",
             "SREdit1=1", "--set", "RB2=True"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.StdErr, "error: Cannot open file \"" + dir + "/folder.csv\". Is a directory\n");
    EXPECT_EQ(readFileBytes(earlier), "earlier\nrecords\n");
    std::filesystem::remove(earlier);
    EXPECT_EQ(entries(), before);
  }

  // 512 bytes hold the header and some records, and then the disk is full.
  for (const char* setting : {"FileEdit", "FileEdit1"}) {
    SCOPED_TRACE(setting);
    const std::string log = dir + "/" + setting + ".csv";
    const TProcessResult r =
        DriveAfter("trap '' XFSZ\nulimit -f 1",
                   {model, "--seed", "1", "--set", std::string(setting) + "=" + log, "--set",
                    std::string(setting) == "FileEdit" ? "SREdit=1" : "SREdit1=1", "--set",
                    "RB2=True", "--set", "ComboBox1=1000"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.StdErr, "information: Some thing wrong!\nCannot write file \"" + log +
                            "\". File too large\n");
    // The header and the records that fitted, whole: the record that did
    // not fit (less than 64 bytes) is cut off again.
    const std::string kept = readFileBytes(log);
    const std::string header = std::string(setting) == "FileEdit" ? "R\tDC\tSSE\tRMSE" : "a\tb\t";
    EXPECT_LE(kept.size(), 512u);
    EXPECT_GT(kept.size(), 512u - 64);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.back(), '\n');
    EXPECT_EQ(kept.substr(0, header.size() + 1), header + "\n");
    for (size_t at = 0, end; (end = kept.find('\n', at)) != std::string::npos; at = end + 1)
      EXPECT_EQ(std::count(kept.begin() + at, kept.begin() + end, '\t'),
                std::count(header.begin(), header.end(), '\t'))
          << kept.substr(at, end - at);
  }
  std::filesystem::remove_all(dir);
}

TEST(ExampleModels, EvaluatesAnExpression) {
  TDriverRun run = Drive({"--eval", "2*x+1", "--var", "x=3"});
  EXPECT_EQ(run.Exit, 0);
  EXPECT_EQ(run.Out, "7\n");
  EXPECT_EQ(Drive({"--eval", "x>1", "--var", "x=3"}).Out, "True\n");
}

// An expression naming a word that is neither built in nor given with
// --var is refused as a model's function naming one is: the model's
// message, exit status 2, nothing printed. "inf" is no word of the
// language. Words given with --var, in any letter case, and "pi" are.
TEST(DriverCommandLine, EvalRefusesNamesNoWordGives) {
  const struct {
    std::vector<std::string> Args;
    int Exit;
    const char* Out;
    const char* Err;
  } cases[] = {
      {{"--eval", "foo"}, 2, "", "information: Function string \"foo\" is not correct!\n"},
      {{"--eval", "x+1"}, 2, "", "information: Function string \"x+1\" is not correct!\n"},
      {{"--eval", "inf"}, 2, "", "information: Function string \"inf\" is not correct!\n"},
      {{"--eval", "2*X+y", "--var", "x=1"},
       2,
       "",
       "information: Function string \"2*X+y\" is not correct!\n"},
      {{"--eval", "2*X+1", "--var", "x=3"}, 0, "7\n", ""},
      {{"--eval", "pi/2"}, 0, "1.570796327\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args[1]);
    const TDriverRun run = Drive(c.Args);
    EXPECT_EQ(run.Exit, c.Exit);
    EXPECT_EQ(run.Out, c.Out);
    EXPECT_EQ(run.Err, c.Err);
  }
}

}  // namespace

#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <csignal>
#include <functional>
#include <sstream>
#include <thread>

namespace {

// SIGINT stops a running search as the Stop command does: the report is
// written once and names a user stop.
TEST(ExampleModels, InterruptIsAUserStop) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const std::string model = kExamples + "Regression Curve Fit/Exponential Decay.mff";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    execl(kDriver.c_str(), kDriver.c_str(), model.c_str(), "--seed", "1", "--set", "RB2=True",
          "--set", "ComboBox1=2000000000", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  // The search never ends by itself here; the interrupt is sent once the
  // driver handles it, however long its start takes on a busy machine.
  ASSERT_TRUE(WaitForSignalHandler(pid, SIGINT, 120000));
  kill(pid, SIGINT);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, n);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(text.find("Stop Reason: stoped by user\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("Iterations: "), text.rfind("Iterations: "));  // one report
}

// Events of a file (inotify), so that a test waits for what the driver does
// with it: opens it, or has read it and closed it.
class TFileEvents {
 public:
  TFileEvents(const std::string& File, uint32_t Mask)
      : fd_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    EXPECT_GE(fd_, 0);
    EXPECT_GE(inotify_add_watch(fd_, File.c_str(), Mask), 0) << File;
  }
  TFileEvents(const TFileEvents&) = delete;
  TFileEvents& operator=(const TFileEvents&) = delete;
  ~TFileEvents() { close(fd_); }
  // True once an event came, false when none came within TimeoutMs.
  bool Wait(int TimeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, TimeoutMs) <= 0) return false;
    alignas(inotify_event) char buf[4096];
    return read(fd_, buf, sizeof buf) > 0;
  }

 private:
  int fd_;
};

struct TInterrupted {
  int Status = -1;      // the exit status, -1 when the driver did not exit by itself
  double Seconds = 0;   // from the signal to the driver's exit
  long long Read = -1;  // the bytes the driver read in all (-1: unknown)
  std::string Out, Err;
};

// The bytes process Pid has read ("rchar" of /proc/<pid>/io; also of a
// process that has ended and is not yet waited for), -1 when unknown.
long long BytesRead(pid_t Pid) {
  std::ifstream in("/proc/" + std::to_string(Pid) + "/io");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("rchar:", 0) == 0) return std::stoll(line.substr(6));
  return -1;
}

// Starts the driver on Model, sends SIGINT once Ready (given the driver's
// process) says the state the test needs has come, and collects what the
// driver writes until it ends (killed after a minute).
TInterrupted InterruptDriver(const std::string& Model, const std::function<bool(pid_t)>& Ready) {
  TInterrupted result;
  int err[2], out[2];
  EXPECT_EQ(pipe(err), 0);
  EXPECT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {err[0], err[1], out[0], out[1]}) close(fd);
    execl(kDriver.c_str(), kDriver.c_str(), Model.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(err[1]);
  close(out[1]);
  const bool ready = Ready(pid);
  EXPECT_TRUE(ready) << "the state to interrupt never came";
  const auto sent = std::chrono::steady_clock::now();
  kill(pid, ready ? SIGINT : SIGKILL);
  const auto guard = sent + std::chrono::seconds(60);
  for (bool open[2] = {true, true}; open[0] || open[1];) {
    pollfd fds[2] = {{err[0], POLLIN, 0}, {out[0], POLLIN, 0}};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          guard - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0 || poll(fds, 2, static_cast<int>(left)) <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    for (int k = 0; k < 2; ++k) {
      if (!open[k] || !(fds[k].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      const ssize_t n = read(fds[k].fd, buf, sizeof buf);
      if (n <= 0)
        open[k] = false;
      else
        (k == 0 ? result.Err : result.Out).append(buf, static_cast<size_t>(n));
    }
  }
  close(err[0]);
  close(out[0]);
  // What the driver read, taken once it has ended and before it is waited
  // for (its counts go with it).
  siginfo_t ended{};
  if (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT) == 0)
    result.Read = BytesRead(pid);
  int status = 0;
  waitpid(pid, &status, 0);
  result.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
  if (WIFEXITED(status)) result.Status = WEXITSTATUS(status);
  return result;
}

// SIGINT while the model is read ends the run before its search: within a
// second, with status 130 and a line on stderr that says so, nothing on
// stdout. The model declares a million variables: its reading takes far
// longer than the signal takes to arrive.
TEST(ExampleModels, InterruptWhileTheModelIsReadEndsTheRun) {
  const std::string dir = std::string(QV_BINARY_DIR) + "/driver-interrupt";
  std::filesystem::create_directories(dir);
  const std::string model = dir + "/million.txt";
  {
    std::ofstream out(model, std::ios::binary | std::ios::trunc);
    out << "variables x0";
    for (int i = 1; i < 1000000; ++i) out << ",x" << i;
    out << ",y;\nparameters a [0, 1];\nfunction y = a*x0;\ndata;\n";
    for (int row = 1; row <= 3; ++row) {
      for (int i = 0; i <= 1000000; ++i) out << row << ' ';
      out << '\n';
    }
    ASSERT_TRUE(out.good());
  }
  // The driver handles SIGINT from just before it reads the model.
  const TInterrupted run =
      InterruptDriver(model, [](pid_t pid) { return WaitForSignalHandler(pid, SIGINT, 120000); });
  std::filesystem::remove(model);
  EXPECT_EQ(run.Status, 130);
  EXPECT_EQ(run.Err, "interrupted while reading the model\n");
  EXPECT_EQ(run.Out, "");
}

// SIGINT while a function of 2,000,000 terms is compiled (a step that does
// not pump, after the model's data file was read and closed) ends the run
// half a second after the signal, by the driver's watchdog: status 130 and
// the line on stderr, not the search that would follow the compile.
TEST(ExampleModels, InterruptWhileALongFunctionCompilesEndsTheRun) {
  const std::string dir = std::string(QV_BINARY_DIR) + "/driver-interrupt-compile";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string model = dir + "/long.txt", data = dir + "/rows.txt";
  std::ofstream(data) << "1 2\n2 3\n3 5\n";
  {
    std::string text = "variables x, y;\nparameters a [0, 1];\nfunction y = a*x";
    for (int k = 1; k < 2000000; ++k) text += "+a*x";
    text += ";\ndatafile rows.txt;\n";
    writeFileAtomic(model, text);
  }
  TFileEvents closed(data, IN_CLOSE_NOWRITE);
  const TInterrupted run = InterruptDriver(model, [&](pid_t) { return closed.Wait(120000); });
  std::filesystem::remove_all(dir);
  EXPECT_EQ(run.Status, 130);
  EXPECT_EQ(run.Err, "interrupted while reading the model\n");
  EXPECT_EQ(run.Out, "");
  // Half a second, and room for a busy machine; the compile alone takes
  // several seconds.
  EXPECT_LT(run.Seconds, 2.0);
}

// Whether process Pid runs (it is there and has not ended).
bool Running(pid_t Pid) {
  std::ifstream in("/proc/" + std::to_string(Pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return false;
  const size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// The position of process Pid in the file Path while it has the file open
// (its descriptor's "pos" in /proc), else -1.
long long OpenFilePosition(pid_t Pid, const std::string& Path) {
  const std::string proc = "/proc/" + std::to_string(Pid);
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(proc + "/fd", ec)) {
    std::error_code link;
    if (std::filesystem::read_symlink(e.path(), link).string() != Path) continue;
    std::ifstream info(proc + "/fdinfo/" + e.path().filename().string());
    for (std::string line; std::getline(info, line);)
      if (line.rfind("pos:", 0) == 0) return std::stoll(line.substr(4));
  }
  return -1;
}

// Interrupts the driver on a model (Head, then a datafile line) whose data
// file of 6,000,000 rows (130 MB) is read in pieces, with a look at the stop
// between them: the signal is sent once the driver has read a part of the
// file and not yet the rest (a read in one call never shows that state),
// soon after its first piece. File: the data file's size.
TInterrupted InterruptWhileRowsAreRead(const std::string& Name, const std::string& Head,
                                       long long& File) {
  const std::string dir = std::string(QV_BINARY_DIR) + "/" + Name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string model = dir + "/model.txt";
  const std::string data = std::filesystem::canonical(dir).string() + "/rows.txt";
  long long size = 0;
  {
    std::string text;
    text.reserve(120u << 20);
    char number[32];
    for (int r = 1; r <= 6000000; ++r) {
      auto put = [&](double v) {
        text.append(number, std::to_chars(number, number + sizeof number, v).ptr);
      };
      put(r * 1e-3);
      text += ' ';
      put(2.5 * r + 0.125);
      text += '\n';
    }
    std::ofstream(data, std::ios::binary) << text;
    size = static_cast<long long>(text.size());
  }
  File = size;
  std::ofstream(model) << Head << "datafile rows.txt;\n";
  const TInterrupted run = InterruptDriver(model, [&](pid_t pid) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool opened = false;
    while (std::chrono::steady_clock::now() < end && Running(pid)) {
      const long long at = OpenFilePosition(pid, data);
      if (at > 0 && at < size) return true;
      if (opened && at < 0) return false;  // read and closed: too late
      opened = at >= 0;
      std::this_thread::yield();
    }
    return false;
  });
  std::filesystem::remove_all(dir);
  return run;
}

// A run stopped between two pieces of its data file of Size bytes: status
// 130 and the line that says so, no report, and the file not read to its
// end. (The time to the exit says nothing here: most of it is the process's
// own teardown, which under AddressSanitizer on a busy machine takes longer
// than the half second of the driver's watchdog.)
void ExpectStoppedBetweenPieces(const TInterrupted& run, long long Size) {
  EXPECT_EQ(run.Status, 130);
  EXPECT_EQ(run.Err, "interrupted while reading the model\n");
  EXPECT_EQ(run.Out, "");
  EXPECT_GT(run.Read, 0);
  EXPECT_LT(run.Read, Size) << "the data file was read to its end";
}

// SIGINT while a data file of 6,000,000 rows is read ends the run with
// status 130 and the line that says so, no report: the stop is taken
// between two pieces of the file, before its end. (A file read without a
// look at the stop was read to its end, in far less than the half second
// after which the driver's watchdog ends a run whose steps take no stop,
// and then held the run up until the watchdog ended it, with the same
// status and line, or until the search began and reported.)
TEST(ExampleModels, InterruptWhileALargeDataFileIsReadEndsTheRun) {
  long long size = 0;
  const TInterrupted run = InterruptWhileRowsAreRead(
      "driver-interrupt-data",
      "variables x, y;\nparameters a [0, 5], b [0, 5];\nfunction y = a*x + b;\n", size);
  ExpectStoppedBetweenPieces(run, size);
}

// The same of a program model, whose data file is read with its
// statements: the stop ends the run as a stop, without a word of a file
// that cannot be opened.
TEST(ExampleModels, InterruptWhileAProgramModelsLargeDataFileIsReadEndsTheRun) {
  long long size = 0;
  const TInterrupted run = InterruptWhileRowsAreRead(
      "driver-interrupt-program-data",
      "variables x, y;\nparameters a [0, 5], b [0, 5];\nstartprogram;\nbegin\n"
      "  y[0] := a*x[0] + b;\nend;\nendprogram;\n",
      size);
  ExpectStoppedBetweenPieces(run, size);
}

// Waits until process Parent has a child process named Name, at most
// TimeoutMs.
bool WaitForChild(pid_t Parent, const std::string& Name, int TimeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    if (kill(Parent, 0) != 0) return false;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
      std::ifstream in(e.path() / "stat");
      std::string stat;
      if (!std::getline(in, stat)) continue;
      // pid (comm) state ppid ...
      const size_t open = stat.find('('), close = stat.rfind(')');
      if (open == std::string::npos || close == std::string::npos) continue;
      std::istringstream rest(stat.substr(close + 1));
      std::string state;
      long ppid = 0;
      rest >> state >> ppid;
      if (ppid == Parent && stat.substr(open + 1, close - open - 1) == Name) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// SIGINT while the Free Pascal compiler builds a program model's library
// stops the compile and ends the run as a stop: status 130, not the status
// of a refused model. The program is new to the library cache (it carries
// the time), so that it is compiled.
TEST(ExampleModels, InterruptWhileAProgramModelCompilesEndsTheRun) {
  const std::string dir = std::string(QV_BINARY_DIR) + "/driver-interrupt-fpc";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string model = dir + "/program.txt";
  std::ofstream(model) << "variables x, y;\nparameters a [0, 5], b [-5, 5];\nstartprogram;\n"
                          "var\n  i: integer;\nbegin\n  // "
                       << std::chrono::system_clock::now().time_since_epoch().count()
                       << "\n  for i := 0 to DataLength - 1 do\n    y[i] := a*x[i] + b;\nend;\n"
                          "endprogram;\ndata;\n1 3\n2 5\n3 7\n4 9\n";
  const TInterrupted run =
      InterruptDriver(model, [](pid_t pid) { return WaitForChild(pid, "fpc", 120000); });
  std::filesystem::remove_all(dir);
  EXPECT_EQ(run.Status, 130);
  EXPECT_EQ(run.Err,
            "information: Compiling the program codes was stopped.\n"
            "interrupted while reading the model\n");
  EXPECT_EQ(run.Out, "");
}

}  // namespace
