// Model text preparation and the classification of a prepared model.
#include <gtest/gtest.h>

#include "test_front_support.h"

namespace qv {
namespace {

using fronttest::Lines;
using fronttest::WorkLines;

// One named case for PrepareModelText: the editor lines given as input and the work lines expected
// after preparation.
struct PrepCase {
  const char* name;
  std::vector<std::string> in;
  std::vector<std::string> out;
};

TEST(FrontPrepareText, PreparesLinesAsTheParsersExpect) {
  // Each entry shows a rule: joins add nothing between the parts, only the first line of a joined
  // statement is lowered ("Variables X," plus "Y;" gives "variables x,Y;"), and rows after a data
  // line keep their comments and tabs.
  const std::vector<PrepCase> cases = {
      {"statement over two lines is joined with nothing between", {"a = b +", "c;"}, {"a = b +c;"}},
      {"a finished statement keeps its letter case", {"Title Test;"}, {"Title Test;"}},
      {"only the starting line of a joined statement is lowered",
       {"Variables X,", "Y;"},
       {"variables x,Y;"}},
      {"line comments are cut before the data, kept in the rows",
       {"title x; // note", "data;", "1 2 // keep"},
       {"title x;", "data;", "1 2 // keep"}},
      {"block comments go in rounds", {"{ a } b { c }"}, {" b "}},
      {"a block comment over lines drops its blank lines",
       {"x;", "a { one", "two", "three } y;"},
       {"x;", "a  y;"}},
      {"an unclosed brace removes the rest", {"x;", "a { b", "c;", "d;"}, {"x;", "a "}},
      {"a closing brace before the opening one ends", {"a } b { c", "d;"}, {"a } b "}},
      {"a line a comment leaves blank goes, an untouched blank line stays",
       {"", "{ a }", "x; {y", "}", "", "b;"},
       {"", "x; ", "", "b;"}},
      {"the text after a closing brace may open the next comment",
       {"a; {x", "y} {z", "w} b;"},
       {"a; ", " b;"}},
      {"tabs become blanks and the line is trimmed", {"\ttitle\tA;  "}, {"title A;"}},
      {"a trailing blank after the semicolon does not start a statement",
       {"title a; ", "variables x;"},
       {"title a; ", "variables x;"}},
      {"a statement without semicolon absorbs the data line",
       {"title t", "data;", "1;"},
       {"title tdata;", "1;"}},
      {"a Data line without semicolon stops the joining",
       {"title t;", "Data", "1 2", "3 4"},
       {"title t;", "Data", "1 2", "3 4"}},
      {"StartProgram[vb] without a blank stops the joining",
       {"StartProgram[vb];", "Y = A", "X = B // c"},
       {"StartProgram[vb];", "Y = A", "X = B // c"}},
      {"rows of a datafile model are left alone",
       {"datafile a.csv;", "// x", "1\t2"},
       {"datafile a.csv;", "// x", "1\t2"}},
  };
  // Each case gets a fresh state, so no earlier case's work lines can leak into the comparison.
  for (const auto& c : cases) {
    TEngineState s;
    PrepareModelText(s, c.in);
    EXPECT_EQ(WorkLines(s), c.out) << c.name;
  }
}

// A model's whole text is prepared as its lines are: the same work lines
// whatever its line breaks, comments, joins and data, though the rows after
// the data line are left where they stand in the text.
TEST(FrontPrepareText, AWholeTextIsPreparedAsItsLines) {
  // The texts mix "\n", "\r\n" and bare "\r" endings, blank rows, comments spanning lines, a
  // "[vb]"-free program block, a datafile model, an unfinished statement, and empty or blank-only
  // text.
  const std::string texts[] = {
      "title t;\nvariables x, y;\nparameters a;\nfunction y = a*x;\ndata;\n1 2\n2 3\n3 4\n",
      "title t;\r\nvariables x,\r\n y;\r\nData\r\n1 2\r\n\r\n3\t4 // c\r\n",
      "title t\rdata;\r1;\r2 3",
      "Variables x, // the input\ny;\n{ a block\ncomment } data;\n1 { two } 2\n",
      "title t;\nstartprogram;\n\ty := a; // keep\nendprogram;\ndata;\n1 2\n",
      "datafile a.csv;\nfunction y = a*x;\ndata;\n1 2\n",
      "parameters a,\nb\n",
      "",
      "\n\n"};
  for (const std::string& text : texts) {
    TStringList list;
    list.SetText(text);
    TEngineState fromLines, fromText;
    // TStringList::SetText splits the text into lines, and that split is the reference for
    // PrepareModelTextFrom's own handling of line breaks.
    PrepareModelText(fromLines, list.ToVector());
    PrepareModelTextFrom(fromText, text);
    EXPECT_EQ(WorkLines(fromText), WorkLines(fromLines)) << text;
  }
}

// The editor's lines are passed as a const vector, and a second call must replace the first call's
// work lines rather than append to them.
TEST(FrontPrepareText, NeverChangesTheEditorLinesAndReplacesTheOldText) {
  TEngineState s;
  const std::vector<std::string> code = {"a = b +", "c;"};
  PrepareModelText(s, code);
  PrepareModelText(s, {"title t;"});
  EXPECT_EQ(WorkLines(s), std::vector<std::string>{"title t;"});
  // The joined "a = b +c;" exists only in the work lines; the caller's first line stays as typed.
  EXPECT_EQ(code[0], "a = b +");
}

TEST(FrontClassify, KeywordsCountAtTheStartOfAStatement) {
  struct Case {
    const char* text;
    // The integer value of ClassifyModel's result; the cases give -1, 0, 1 and 2.
    int mode;
  };
  // "variable" inside the title is not at a statement start, and in the last case "variables"
  // comes after the data line; both are classified as 1.
  const Case cases[] = {
      {"title variable test;\nparameters a[0,1];\nfunctions;\na<=1;", 1},
      {"variables x, y;\nparameters a;\nfunction y=a*x;\ndata;\n1 2", 0},
      {"Variable x;\nparameters a;\nfunction a*x;\ndata;\n1", 0},
      {"variables x [output], y;\nstartprogram;\ny := 1;\nendprogram;\ndata;", 2},
      {"parameters a;\nstartprogram;\nendprogram;", -1},
      {"parameters a;\ndata;\nvariables x;", 1},
  };
  for (const auto& c : cases) {
    TEngineState s;
    PrepareModelText(s, Lines(c.text));
    EXPECT_EQ(static_cast<int>(ClassifyModel(s)), c.mode) << c.text;
  }
}

// A program block with parameters but no variables is refused with one information message, and
// the model mode stays None.
TEST(FrontClassify, ReadModelRefusesAProgramWithoutVariables) {
  fronttest::FixLocale();
  TEngineState s;
  TRecordingFitHost host;
  EXPECT_FALSE(ReadModel(s, host, Lines("parameters a [0,1];\nstartprogram;\na := 1;\nendprogram;"),
                         host.Options));
  // Exactly one message, so the refusal is not reported twice.
  ASSERT_EQ(host.Messages.size(), 1u);
  EXPECT_EQ(host.Messages[0].Text, "Wrong codes, no thing will be executed!");
  EXPECT_EQ(host.Messages[0].Kind, mtInformation);
  EXPECT_EQ(s.Model.ModelMode, TModelMode::None);
}

TEST(FrontKeys, IntegerAndRealKeyFilters) {
  // Backspace and carriage return pass along with the digits, so editing keys still work in an
  // integer field.
  for (char k : std::string("0123456789\b\r")) EXPECT_TRUE(IsIntegerKey(k)) << int(k);
  for (char k : std::string("a.- ")) EXPECT_FALSE(IsIntegerKey(k)) << int(k);
  // The second argument is the field's current text; a second decimal point is refused.
  EXPECT_TRUE(IsRealKey('.', "12"));
  EXPECT_FALSE(IsRealKey('.', "1.2"));
  // On empty text, a minus sign and a blank are accepted, but an exponent letter is not.
  EXPECT_TRUE(IsRealKey('-', ""));
  EXPECT_TRUE(IsRealKey(' ', ""));
  EXPECT_FALSE(IsRealKey('e', ""));
}

}  // namespace
}  // namespace qv
