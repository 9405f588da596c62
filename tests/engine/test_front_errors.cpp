// Every model error message of the readers and parsers: exact text and
// dialog kind, one message per failed read, and nothing started; data
// files read within bounds.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "engine/FitSettings.h"
#include "test_front_support.h"

namespace qv {
namespace {

using fronttest::Lines;

// Where ExpectError stops. It can stop after a whole read, at one of the two parsers reached
// directly, or after a read followed by one of the two compilers.
enum class Stage {
  Read,
  FunctionParser,
  ProgramParser,
  CompileFunction,
  CompileEquations,
};

// One expected refusal: the model text, the exact text of the only message, and its dialog kind.
// Stage defaults to a whole read, so most entries give only the first three fields.
struct ErrorCase {
  std::string text;
  std::string message;
  TMsgDlgType kind;
  Stage stage = Stage::Read;
};

// A complete curve-fitting model with no data. Fit appends one statement to it, so every case
// built from it shares the same head and differs only in its tail.
const char* const kFit = "variables x, y;\nparameters a [0, 10];\nfunction y = a*x;\n";
// The same for a program model. It has no data statement, so on its own it is the case for "No
// file data!".
const char* const kProg =
    "variables x, y;\nparameters a [0, 2];\nstartprogram;\ny[0] := a*x[0];\nendprogram;\n";

std::string Fit(const std::string& tail) { return std::string(kFit) + tail; }
std::string Prog(const std::string& tail) { return std::string(kProg) + tail; }
// The path of a file in the data folder, as the messages name it.
std::string InData(const std::string& name) { return fronttest::DataDir() + "/" + name; }

// Runs the text to the chosen stage with a fresh state and a recording host. It then checks that
// the text fails, that exactly one message was shown with the given text and kind, and that the
// host got only setting-change calls, so no run was started. Optional settings replace the host's
// options before anything is read.
void ExpectError(const std::string& text, const std::string& message, TMsgDlgType kind, Stage stage,
                 TFitSettings* settings = nullptr) {
  fronttest::FixLocale();
  TEngineState s;
  // Relative data file names such as "missing.csv" resolve in the test data folder. That is why
  // the expected messages quote InData paths.
  s.Model.ModelFolder = fronttest::DataDir();
  TRecordingFitHost host;
  // host.Options is the same object that ReadModel is given below, so copying the settings here is
  // enough for the read to see them.
  if (settings) host.Options = *settings;
  bool ok = true;
  switch (stage) {
    case Stage::Read:
      ok = ReadModel(s, host, Lines(text), host.Options);
      break;
    // The parser stages skip ReadModel. PrepareModelText loads the lines and the mode is set by
    // hand before the parser is called.
    case Stage::FunctionParser:
      PrepareModelText(s, Lines(text));
      s.Model.ModelMode = TModelMode::Function;
      ok = ParseFunctionModel(s, host);
      break;
    case Stage::ProgramParser:
      PrepareModelText(s, Lines(text));
      s.Model.ModelMode = TModelMode::Program;
      ok = ParseProgramModel(s, host);
      break;
    case Stage::CompileFunction:
      // With &&, the compiler runs only after a successful read. If the read failed, its message
      // would be compared with the compiler's expected text and the case would fail.
      ok = ReadModel(s, host, Lines(text), host.Options) && CompileFitFunction(s, host);
      break;
    case Stage::CompileEquations:
      ok = ReadModel(s, host, Lines(text), host.Options) && CompileEquationFunctions(s, host);
      break;
  }
  EXPECT_FALSE(ok) << text;
  // ASSERT ends this call on a wrong count, so Messages[0] is never read from an empty list.
  ASSERT_EQ(host.Messages.size(), 1u) << text;
  EXPECT_EQ(host.Messages[0].Text, message) << text;
  EXPECT_EQ(host.Messages[0].Kind, kind) << text;
  // rfind from position 0 can only match at the start, which makes this a prefix test. Any call
  // that is not a SettingChanged notice counts as a start.
  for (const auto& call : host.Calls)
    EXPECT_TRUE(call.rfind("SettingChanged", 0) == 0) << "started: " << call;
}

TEST(FrontModelErrors, FunctionModelMessages) {
  std::string kLongTail;
  // 200000 pairs of " 1" make a row of 400000 bytes, far past the 100 bytes that are quoted.
  for (int i = 0; i < 200000; ++i) kLongTail += " 1";
  const ErrorCase cases[] = {
      {"variables x, y;\nfunction y = x;\ndata;\n1 2\n2 3\n3 4", "No parameters defined!", mtError},
      {"parameters a;\nfunction a;\ndata;\n1\n2\n3", "No variables defined!", mtError,
       Stage::FunctionParser},
      {"variables x, y;\nparameters a;\nfunction y=a*x;\ndata;\n1 2\n2 3",
       "There are no enougth data for processing!", mtError},
      {"variables x, y;\nparameters a;\nfunction y=a*x;",
       "There are no enougth data for processing!", mtError},
      {"variables x, y;\nparameters a;\nfunction y=a*x;\ndatafile two_rows.csv;",
       "There are no enougth data for processing!", mtError},
      // Lines that are comments are no rows.
      {"variables x, y;\nparameters a;\nfunction y=a*x;\ndatafile commented_two_rows.csv;",
       "There are no enougth data for processing!", mtError},
      // After the fixed text: whether the file is missing or unreadable, and
      // which file and line (or inline row) could not be read.
      {"variables x, y;\nparameters a;\nfunction y=a*x;\ndatafile missing.csv;",
       "File \"missing.csv\" not exist!\n" + InData("missing.csv") + ": no such file", mtWarning},
      {"variables x, y;\nparameters a;\nfunction y=a*x;\ndatafile \".\";",
       "Cannot open file \".\".\n" + InData(".") + ": a folder, not a file", mtWarning},
      {"variables x, y, z;\nparameters a;\nfunction z=a*x*y;\ndata;\n1 2 3\n2 3\n3 4 5",
       "Read data error!\ndata row 2: 2 3", mtError},
      {"variables x, y;\nparameters a;\nfunction y=a*x;\ndata;\n1 2\n2 b\n3 4",
       "Read data error!\ndata row 2: 2 b", mtError},
      // A long row is quoted by its first 100 bytes and "..."; a row of 100
      // bytes whole.
      {"variables x, y;\nparameters a;\nfunction y=a*x;\ndata;\n1 2\n2 x" + kLongTail + "\n3 4",
       "Read data error!\ndata row 2: " + ("2 x" + kLongTail).substr(0, 100) + "...", mtError},
      {"variables x, y;\nparameters a;\nfunction y=a*x;\ndata;\n1 2\n2 " + std::string(97, '9') +
           "b\n3 4",
       "Read data error!\ndata row 2: 2 " + std::string(97, '9') + "b", mtError},
      {"variables x, y;\nparameters a;\nfunction y=a*x;\ndatafile short_row.csv;",
       "Read data error!\n" + InData("short_row.csv") + ", line 2: 2", mtError},
      {"variables x, y;\nparameters a;\nfunction y=a*x;\ndatafile blank_lines.csv;",
       "Read data error!\n" + InData("blank_lines.csv") + ", line 5: 3 x", mtError},
      {"variables x, y, z;\nparameters a;\nfunction z=a*x*y;\ndata;\n1 2\n2 3\n3 4",
       "Wrong defination of Variables, no enough data value columns!", mtWarning},
      {"variables x, y, x;\nparameters a;\nfunction y=a*x;",
       "The variable \"x\" has been multi-declared!", mtWarning},
      {"variables x, y;\nparameters a, b, a;\nfunction y=a*x;",
       "The parameter \"a\" has been multi-declared!", mtWarning},
      {"variables x, y;\nparameters p(1:2), p2;\nfunction y=p1*x;",
       "The parameter \"p2\" has been multi-declared!", mtWarning},
  };
  // Each case gets its own state and host through ExpectError, so one case leaves nothing behind
  // for the next.
  for (const auto& c : cases) ExpectError(c.text, c.message, c.kind, c.stage);
}

// Data files are read within bounds. One larger than the memory available
// (a sparse file: no disk used) is refused before anything is taken for
// it, and a pipe at once, without waiting for a writer, in every kind of
// model. A file is read no further than the size it had when it was
// opened: a kernel file, which says it is empty when opened and yields
// text when read, gives no rows.
TEST(FrontModelErrors, DataFilesAreReadWithinTheirBounds) {
  // A folder of its own under the build directory. It is emptied first, so a pipe left over from
  // an earlier run cannot make mkfifo fail.
  const std::string dir = std::string(QV_BINARY_DIR) + "/front-data-bounds";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string big = dir + "/big.csv", pipe = dir + "/pipe.csv";
  { std::ofstream(big) << "1 2\n2 3\n3 4\n"; }
  // 100 << 30 bytes is 107374182400, that is 102400 MB, the figure quoted in tooLarge. The three
  // rows written above stay at the start of the file.
  std::filesystem::resize_file(big, std::uintmax_t{100} << 30);
  // mkfifo returns 0 on success, and mode 0600 gives only the owner read and write. Opening a
  // named pipe for reading would wait for a writer, and the refusal must come without that wait.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Sets a limit of 64 << 20 bytes, the 64 MB of the message. The destructor calls
  // SetMemoryAvailableLimit(0) on any exit from the test, including an ASSERT that returns early.
  struct TLimit {
    TLimit() { SetMemoryAvailableLimit(std::uint64_t{64} << 20); }
    ~TLimit() { SetMemoryAvailableLimit(0); }
  } limit;
  const std::string tooLarge =
      big + ": too large to open: it holds 102400 MB, and only 64 MB of memory are available";
  // The big file and the pipe are each refused in both kinds of model. /proc/self/status is the
  // kernel file of the comment above: it is read to no rows and refused for lack of data.
  const ErrorCase cases[] = {
      {Fit("datafile " + big + ";"), "Cannot open file \"" + big + "\".\n" + tooLarge, mtWarning},
      {Prog("datafile " + big + ";"), "Cannot open file \"" + big + "\".\n" + tooLarge, mtWarning,
       Stage::ProgramParser},
      {Fit("datafile " + pipe + ";"),
       "Cannot open file \"" + pipe + "\".\n" + pipe + ": not a regular file", mtWarning},
      {Prog("datafile " + pipe + ";"),
       "Cannot open file \"" + pipe + "\".\n" + pipe + ": not a regular file", mtWarning,
       Stage::ProgramParser},
      {Fit("datafile /proc/self/status;"), "There are no enougth data for processing!", mtError},
  };
  for (const auto& c : cases) ExpectError(c.text, c.message, c.kind, c.stage);
  // Under the limit, the same rows are read.
  std::filesystem::resize_file(big, 12);
  fronttest::FixLocale();
  // No ModelFolder is set, because the path of big is absolute.
  TEngineState s;
  TRecordingFitHost host;
  EXPECT_TRUE(ReadModel(s, host, Lines(Fit("datafile " + big + ";")), host.Options));
  // One data set of 3 rows.
  EXPECT_EQ(s.Model.PointCount, std::vector<int>{3});
}

TEST(FrontModelErrors, DefinitionReaderMessages) {
  // The refused forms, case by case: a range of one value or of six; a bound that is not a number
  // or not finite; a lower bound above the upper; empty values before or after the bounds; a
  // fractional third value; a family with a non-number index; and an initial value or initial
  // range outside the bounds.
  const ErrorCase cases[] = {
      {"parameters a [0];", "Wrong defination of parameter value range for \"a [0]\"!",
       mtInformation},
      {"parameters a [0,1,2,3,4,5];",
       "Wrong defination of parameter value range for \"a [0,1,2,3,4,5]\"!", mtInformation},
      {"parameters a [0, foo];", "Wrong defination of parameter value range for \"a [0, foo]\"!",
       mtInformation},
      {"parameters a [0, ln(-1)];",
       "Wrong defination of parameter value range for \"a [0, ln(-1)]\"!", mtInformation},
      {"parameters a [5, 1];", "Wrong defination of parameter value range for \"a [5, 1]\"!",
       mtInformation},
      {"parameters a [, 1, 0, 2];",
       "Wrong defination of parameter value range for \"a [, 1, 0, 2]\"!", mtInformation},
      {"parameters a [0, 1, , ];",
       "Wrong defination of parameter value range for \"a [0, 1, , ]\"!", mtInformation},
      {"parameters a [0, 1, 0.5];",
       "Wrong defination of parameter value range for \"a [0, 1, 0.5]\"!", mtInformation},
      {"parameters a(1:x) [0, 1];",
       "Wrong defination of parameter value range for \"a(1:x) [0, 1]\"!", mtInformation},
      {"parameters a [0, 1;", "Wrong defination on a [0, 1 range!", mtInformation},
      {"parameters a = foo [0, 1];", "Wrong defination on \"Parameter\" a initial value!",
       mtInformation},
      {"parameters a = 5 [0, 1, -10, 10];",
       "Initial parameter value of \"a\"is out of initial ranges!", mtInformation},
      {"parameters a [0, 20, -10, 10];",
       "Initial parameter ranges is out of parameter ranges for \"a\"!", mtInformation},
      {"parameters a = 20 [0, 10];",
       "Initial parameter value of \"a\"is out of the parameter range!", mtInformation},
      {"const c;", "Wrong constant value defination!", mtInformation},
      {"const c = foo;", "Wrong value for constant defination of \"c\"!", mtInformation},
      {"const c(1:3)=[1,2];", "Wrong constant value defination for \"c(1:3)=[1,2]\"!",
       mtInformation},
      {"const c(1:2)=[1,x];", "Wrong constant value defination for \"c(1:2)=[1,x]\"!",
       mtInformation},
      {"const c = 1, c = 2;", "The Constant \"c\" has been multi-declared!", mtWarning},
      {"const c = 1, d = 3, c = 2;", "The Constant \"c\" has been multi-declared!", mtWarning},
  };
  // Each statement is appended to kFit, after its own "parameters a [0, 10]", so only the appended
  // statement differs between cases.
  for (const auto& c : cases) ExpectError(Fit(c.text), c.message, c.kind, c.stage);
  // Algorithm index 1 with GeneCoding index 1 is the genetic algorithm on encoded genes. The
  // exclusive test in test_front_models.cpp shows the host taking exactly these indices.
  TFitSettings encoded;
  encoded.SetItemIndex(TSettingName::Algorithm, 1);
  encoded.SetItemIndex(TSettingName::GeneCoding, 1);
  // "[0, ]" leaves b without an upper bound. An empty bound reads in other modes ("u [, 10]" in
  // the models test), but in this mode every parameter needs both. The two parts of the message
  // are joined by "\r".
  ExpectError(Fit("parameters b [0, ];\ndata;\n1 2\n2 3\n3 4"),
              "Wrong defination for b, no range values defined!\r(you have to specify bound values "
              "for all parameter "
              "in encode/decode mode of GA)",
              mtInformation, Stage::Read, &encoded);
}

// Equation models, where "functions;" opens the list of objectives and constraints.
TEST(FrontModelErrors, EquationModelMessages) {
  // The last two texts read without error and are refused only by the compiler, so they run to
  // CompileEquations.
  const ErrorCase cases[] = {
      {"functions;\nx <= 1;", "No parameters defined!", mtInformation},
      {"parameters a [0, 1];\nfunctions;", "No equation defined!", mtInformation},
      {"parameters a [0, 1], b;\nfunctions;\na <= 1;",
       "Parameter of \"b\" declared, but not found in equation expression!", mtInformation},
      {"parameters a [0, 1];\nfunctions;\nsum(i=1:)(a*i);",
       "Wrong defination of function expression \"sum(i=1:)(a*i)\"!", mtInformation},
      {"parameters a [0, 1];\nfunctions;\nsum(i=1:2)a;",
       "Wrong defination of function expression \"sum(i=1:2)a\"!", mtInformation},
      {"parameters a [0, 1];\nfunctions;\na*+;", "Function expression \"a*+\" is uncorrect!",
       mtInformation, Stage::CompileEquations},
      // A long refused expression is quoted by its first 100 bytes.
      {"parameters a [0, 1];\nfunctions;\na*+" + std::string(20000, 'a') + "*+;",
       "Function expression \"a*+" + std::string(97, 'a') + "...\" is uncorrect!", mtInformation,
       Stage::CompileEquations},
  };
  for (const auto& c : cases) ExpectError(c.text, c.message, c.kind, c.stage);
}

TEST(FrontModelErrors, ProgramModelMessages) {
  const ErrorCase cases[] = {
      {"variables x, y;\nparameters a [0, 1];\nstartprogram;\ny[0] := a;\nendprogram\ndata;",
       "Miss \";\" in the end of line 5", mtInformation},
      {"variables x, y;\nparameters a [0, 1];\nstartprogram\ny[0] := a;\nendprogram;\ndata;",
       "Miss \";\" in the end of line 3", mtInformation},
      {Prog("datafile nofile.csv;"),
       "File \"nofile.csv\" not exist!\n" + InData("nofile.csv") + ": no such file", mtWarning},
      {kProg, "No file data!", mtWarning},
      {"parameters a;\nstartprogram;\na := 1;\nendprogram;\ndata;\n1", "No variables defined!",
       mtWarning, Stage::ProgramParser},
      {"variables x, y;\nstartprogram;\ny[0] := 1;\nendprogram;\ndata;\n1 2",
       "No Parameters or VarParameter defined!", mtInformation},
      {"variables x, y;\nparameters a, b;\nstartprogram;\ny[0] := a;\nendprogram;\ndata;\n1 2",
       "Parameter of \"b\" declared, but not find in program code!", mtWarning},
      {"variables x, y;\nparameters a;\nvarparameter v;\nstartprogram;\ny[0] := "
       "a;\nendprogram;\ndata;\n1 2",
       "ParConst of \"v\" declared, but not find in program code!", mtWarning},
      {"variables x, y [output];\nparameters a;\nstartprogram;\nz := a*x[0] + "
       "y[0];\nendprogram;\ndata;\n1 2",
       "Not find output item \"y\" in the left side of any program line code!", mtWarning},
      {Prog("datafile short_row.csv;"), "Read data file error!", mtWarning},
      {Prog("data;\n1 2\n2 3 4"), "Read data error!\rThe data column number is different!",
       mtWarning},
      {Prog("data;\n1 2\n2 q"), "Read data error!", mtWarning},
      {Prog("data;\n1\n2"), "Wrong defination of Variables, no enough data value columns!",
       mtWarning},
  };
  for (const auto& c : cases) ExpectError(c.text, c.message, c.kind, c.stage);
}

// tail holds two data sections, so there are two data sets. "vc[1]" gives one value for them, and
// that mismatch is the second case.
TEST(FrontModelErrors, VarConstantMessages) {
  const char* const head = "variables x, y;\nparameters a [0, 2];\n";
  const char* const tail =
      "startprogram;\ny[0] := a*x[0];\nendprogram;\ndata;\n1 2\n2 3\ndata;\n1 2\n2 3";
  const ErrorCase cases[] = {
      {"varconstant vc;\n", "Wong defination VarConstant value!\r\n\"vc\"", mtInformation},
      {"varconstant vc[1];\n",
       "Wrong defination of VarConstant values for \"vc[1]\"!\nnumber of \"vc\"value is different "
       "wiht file number",
       mtInformation},
      {"varconstant vc[1, x];\n", "Wrong defination of VarConstant values!", mtInformation},
      {"varconstant vc[1, 2], vc[3, 4];\n", "The VarConst \"vc\" has been multi-declared!",
       mtWarning},
  };
  // head, the varconstant statement and tail are joined in that order, so the statement comes
  // before the program.
  for (const auto& c : cases)
    ExpectError(std::string(head) + c.text + tail, c.message, c.kind, c.stage);
}

// (A differential evolution population below 5 is a settings refusal:
// test_search_settings.cpp.)
TEST(FrontModelErrors, CompileMessages) {
  // find runs on kFit, but Fit's result starts with kFit, so the offset is the same. "a*x" becomes
  // "a*(x", a bracket never closed: the read succeeds and only the compiler refuses.
  ExpectError(Fit("data;\n1 2\n2 3\n3 4").replace(std::string(kFit).find("a*x"), 3, "a*(x"),
              "Function expression is uncorrect!", mtInformation, Stage::CompileFunction);
}

}  // namespace
}  // namespace qv
