// Search and replace over the editor's text: ranges, options, counts, the
// prompt and its answers (Yes to all among them), and undo.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EditorTestSupport.h"

using namespace qv;
using namespace qv::test;

TEST(CodeEditSearch, FindSelectsTheMatchAndCountsOne) {
  TEditorFixture f("alpha beta|gamma beta");
  EXPECT_EQ(f.edit.SearchReplace("beta", "", 0), 1);
  EXPECT_EQ(f.edit.SelText(), "beta");
  EXPECT_EQ(f.edit.BlockBegin(), TPoint(7, 1));
  EXPECT_EQ(f.edit.CaretXY(), TPoint(11, 1));
  EXPECT_EQ(f.edit.SearchReplace("", "", 0), 0);
  EXPECT_EQ(f.edit.SearchReplace("delta", "", ssoEntireScope), 0);
}

TEST(CodeEditSearch, RangeFromTheCaret) {
  TEditorFixture f("ab ab ab");
  // Forwards from column 3: the match at column 1 is skipped.
  f.Goto(3, 1);
  ASSERT_EQ(f.edit.SearchReplace("ab", "", 0), 1);
  EXPECT_EQ(f.edit.BlockBegin(), TPoint(4, 1));
  // Backwards from column 5: the match at 4 ends after the caret.
  f.Goto(5, 1);
  ASSERT_EQ(f.edit.SearchReplace("ab", "", ssoBackwards), 1);
  EXPECT_EQ(f.edit.BlockBegin(), TPoint(1, 1));
  EXPECT_EQ(f.edit.CaretXY(), TPoint(1, 1));
  // Entire scope ignores the caret.
  f.Goto(8, 1);
  ASSERT_EQ(f.edit.SearchReplace("ab", "", ssoEntireScope), 1);
  EXPECT_EQ(f.edit.BlockBegin(), TPoint(1, 1));
}

TEST(CodeEditSearch, CaseAndWholeWordOptions) {
  struct TCase {
    TCodeSearchOptions Options;
    int Count;
    const char* Expected;
  };
  const TCase cases[] = {
      {ssoReplaceAll | ssoEntireScope, 4, "X X_X X"},
      {ssoReplaceAll | ssoEntireScope | ssoMatchCase, 2, "X Ab_X AB"},
      {ssoReplaceAll | ssoEntireScope | ssoWholeWord, 2, "X Ab_ab X"},
  };
  for (const TCase& c : cases) {
    TEditorFixture f("ab Ab_ab AB");
    EXPECT_EQ(f.edit.SearchReplace("ab", "X", c.Options), c.Count) << int(c.Options);
    EXPECT_EQ(f.Lines(), c.Expected) << int(c.Options);
  }
}

TEST(CodeEditSearch, ReplaceAllIsOneUndoStep) {
  TEditorFixture f("x a x|a x a|x");
  f.Type("!");  // an earlier change stays where it is
  f.Goto(1, 1);
  EXPECT_EQ(f.edit.SearchReplace("x", "yy", ssoReplaceAll | ssoEntireScope), 4);
  EXPECT_EQ(f.Lines(), "!yy a yy|a yy a|yy");
  f.edit.Undo();
  EXPECT_EQ(f.Lines(), "!x a x|a x a|x");
  f.edit.Redo();
  EXPECT_EQ(f.Lines(), "!yy a yy|a yy a|yy");
}

TEST(CodeEditSearch, ReplacementsShiftTheMatchesLeftOnTheLine) {
  TEditorFixture f("a-a-a");
  EXPECT_EQ(f.edit.SearchReplace("a", "bbb", ssoReplaceAll | ssoEntireScope), 3);
  EXPECT_EQ(f.Lines(), "bbb-bbb-bbb");
  f.SetLines("aaa-aaa");
  EXPECT_EQ(f.edit.SearchReplace("aaa", "a", ssoReplaceAll | ssoEntireScope), 2);
  EXPECT_EQ(f.Lines(), "a-a");
}

TEST(CodeEditSearch, ReplacementWithLineBreaksContinuesAfterIt) {
  TEditorFixture f("a;b;c|d;e");
  EXPECT_EQ(f.edit.SearchReplace(";", ";\r\n", ssoReplaceAll | ssoEntireScope), 3);
  EXPECT_EQ(f.Lines(), "a;|b;|c|d;|e");
  f.edit.Undo();
  EXPECT_EQ(f.Lines(), "a;b;c|d;e");
}

TEST(CodeEditSearch, PromptAnswers) {
  struct TCase {
    const char* Name;
    TCodeSearchOptions Options;
    std::vector<TCodeReplaceAction> Answers;
    int Count;
    const char* Expected;
    int Asked;
    int UndoSteps;  // undo steps that take the text back
  };
  const TCase cases[] = {
      {"replace once", ssoReplace | ssoPrompt, {raReplace}, 1, "X a a a", 1, 1},
      {"skip ends the run", ssoReplace | ssoPrompt, {raSkip}, 1, "a a a a", 1, 0},
      {"cancel", ssoReplace | ssoPrompt, {raCancel}, 1, "a a a a", 1, 0},
      // Group undo takes the replacements back together, each whole.
      {"replace, then all",
       ssoReplaceAll | ssoPrompt,
       {raReplace, raReplaceAll},
       4,
       "X X X X",
       2,
       1},
      {"skip inside replace all",
       ssoReplaceAll | ssoPrompt,
       {raSkip, raReplace, raSkip, raReplace},
       4,
       "a X a X",
       4,
       1},
      {"cancel inside replace all",
       ssoReplaceAll | ssoPrompt,
       {raReplace, raCancel},
       2,
       "X a a a",
       2,
       1},
  };
  for (const TCase& c : cases) {
    TEditorFixture f("a a a a");
    size_t asked = 0;
    f.edit.OnReplaceText = [&](TCustomCodeEdit*, const std::string& s, const std::string& r,
                               int Line, int Column, TCodeReplaceAction& a) {
      EXPECT_EQ(s, "a");
      EXPECT_EQ(r, "X");
      EXPECT_EQ(Line, 1);
      EXPECT_GE(Column, 1);
      a = asked < c.Answers.size() ? c.Answers[asked] : raCancel;
      ++asked;
    };
    EXPECT_EQ(f.edit.SearchReplace("a", "X", c.Options | ssoEntireScope), c.Count) << c.Name;
    EXPECT_EQ(f.Lines(), c.Expected) << c.Name;
    EXPECT_EQ(int(asked), c.Asked) << c.Name;
    int steps = 0;
    while (f.edit.UndoList().CanUndo()) {
      f.edit.Undo();
      ++steps;
    }
    EXPECT_EQ(steps, c.UndoSteps) << c.Name;
    EXPECT_EQ(f.Lines(), "a a a a") << c.Name;
  }
}

// "Yes to all" at a prompt replaces the matches left as answering "Yes" at
// each of them would: the rest of the line in one pass, then the lines
// after it (before it, backwards), in the range searched; each run is
// undone by undo steps back to the text it began with.
TEST(CodeEditSearch, YesToAllReplacesWhatYesAtEachMatchWould) {
  const struct {
    const char* Text;
    const char* Search;
    const char* Replace;
  } texts[] = {
      {"a, b, c, d|e, f|g", ",", ""},
      {"aa-aa-aaa|aaaa aa", "aa", "b"},
      {"x a x a x|a a|a", "a", "bbb"},
      {"one two one|two one", "one", "1"},
  };
  for (const auto& t : texts)
    for (const TCodeSearchOptions direction : {TCodeSearchOptions(0), ssoBackwards})
      for (const bool selected : {false, true})
        for (int yes = 0; yes < 3; ++yes) {
          SCOPED_TRACE(std::string(t.Text) + (direction ? ", backwards" : "") +
                       (selected ? ", in the selection" : "") + ", Yes " + std::to_string(yes) +
                       " times first");
          const TCodeSearchOptions options =
              ssoReplaceAll | ssoPrompt | direction | (selected ? ssoSelectedOnly : ssoEntireScope);
          auto run = [&](bool all) {
            TEditorFixture f(t.Text);
            if (selected) f.Select(TPoint(2, 1), TPoint(3, 2));
            int asked = 0;
            f.edit.OnReplaceText = [&](TCustomCodeEdit*, const std::string&, const std::string&,
                                       int, int, TCodeReplaceAction& Action) {
              Action = all && asked >= yes ? raReplaceAll : raReplace;
              ++asked;
            };
            const int count = f.edit.SearchReplace(t.Search, t.Replace, options);
            const std::string made = f.Lines();
            f.UndoAll();
            EXPECT_EQ(f.Lines(), t.Text);
            return std::to_string(count) + ": " + made;
          };
          EXPECT_EQ(run(true), run(false));
        }
}

// Before each question a prompt asks, the changes of the replacements made
// so far are told (OnChange), so that what shows the text is up to date
// when the user answers.
TEST(CodeEditSearch, TheChangesMadeAreToldBeforeEachQuestion) {
  TEditorFixture f("a a a");
  std::vector<std::string> changed, asked;
  f.edit.OnChange = [&](TCustomCodeEdit*) { changed.push_back(f.Lines()); };
  f.edit.OnReplaceText = [&](TCustomCodeEdit*, const std::string&, const std::string&, int, int,
                             TCodeReplaceAction& Action) {
    asked.push_back(changed.empty() ? "" : changed.back());
    Action = raReplace;
  };
  EXPECT_EQ(f.edit.SearchReplace("a", "X", ssoReplaceAll | ssoPrompt | ssoEntireScope), 3);
  EXPECT_EQ(asked, (std::vector<std::string>{"", "X a a", "X X a"}));
  EXPECT_EQ(changed, (std::vector<std::string>{"X a a", "X X a", "X X X"}));
}

TEST(CodeEditSearch, WithoutAPromptHandlerEveryMatchIsReplaced) {
  TEditorFixture f("a a");
  EXPECT_EQ(f.edit.SearchReplace("a", "b", ssoReplaceAll | ssoPrompt | ssoEntireScope), 2);
  EXPECT_EQ(f.Lines(), "b b");
}

TEST(CodeEditSearch, SelectedOnlyRanges) {
  TEditorFixture f("a a a|a a a|a a a");
  // Normal mode: from (3, 1) to (4, 3).
  f.Select(TPoint(3, 1), TPoint(4, 3));
  EXPECT_EQ(f.edit.SearchReplace("a", "b", ssoReplaceAll | ssoSelectedOnly), 7);
  EXPECT_EQ(f.Lines(), "a b b|b b b|b b a");
  // Line mode: whole lines 2..3, and only the matches change.
  f.SetLines("a a|a a|a a");
  f.edit.SetSelectionMode(smLine);
  f.Select(TPoint(2, 2), TPoint(1, 3));
  EXPECT_EQ(f.edit.SearchReplace("a", "bb", ssoReplaceAll | ssoSelectedOnly), 4);
  EXPECT_EQ(f.Lines(), "a a|bb bb|bb bb");
  EXPECT_EQ(f.edit.SelectionMode(), smLine);
  // Column mode: columns 3..4 of lines 1..3.
  f.SetLines("a a a|a a a|a a a");
  f.edit.SetSelectionMode(smColumn);
  f.Select(TPoint(3, 1), TPoint(4, 3));
  EXPECT_EQ(f.edit.SearchReplace("a", "b", ssoReplaceAll | ssoSelectedOnly), 3);
  EXPECT_EQ(f.Lines(), "a b a|a b a|a b a");
}

TEST(CodeEditSearch, SkipLeavesTheRangeEndWhereItIs) {
  // The range covers "a a"; skipping a lengthening replacement must not
  // stretch it over the third "a".
  TEditorFixture f("a a a");
  f.Select(TPoint(1, 1), TPoint(4, 1));
  const std::vector<TCodeReplaceAction> answers{raSkip, raReplace, raReplace};
  size_t n = 0;
  f.edit.OnReplaceText = [&](TCustomCodeEdit*, const std::string&, const std::string&, int, int,
                             TCodeReplaceAction& a) { a = answers[n++]; };
  EXPECT_EQ(f.edit.SearchReplace("a", "aaa", ssoReplaceAll | ssoPrompt | ssoSelectedOnly), 2);
  EXPECT_EQ(f.Lines(), "a aaa a");
  EXPECT_EQ(n, 2u);
}

TEST(CodeEditSearch, SuppliedSearchEngineIsUsed) {
  TEditorFixture f("abc");
  TCodeEditSearch mine;
  f.edit.OnSearchEngineOverride = [&](TCustomCodeEdit*, TCodeEditSearch*& e) { e = &mine; };
  EXPECT_EQ(f.edit.SearchReplace("b", "", ssoEntireScope), 1);
  EXPECT_EQ(f.edit.SearchEngine(), &mine);
  EXPECT_EQ(mine.Pattern(), "b");
}

// Handlers that change the lines while Replace All runs leave the places
// it found behind: it ends with the replacement or the question after
// which the lines changed, whatever the handler does, and replaces no
// other text than a match. (A handler that inserted a line at the top as
// each replacement was recorded made a replacement holding a line break
// loop for ever.) A handler that only moves the caret changes nothing: the
// match asked about is the one replaced.
TEST(CodeEditSearch, ReplaceAllEndsWhateverAHandlerDoesToTheLines) {
  const struct {
    const char* Name;
    std::function<void(TCustomCodeEdit&)> Change;
  } handlers[] = {
      {"a line inserted at the top", [](TCustomCodeEdit& E) { E.Lines().Insert(0, "top a"); }},
      {"a line added at the end", [](TCustomCodeEdit& E) { E.Lines().Add("a a"); }},
      {"the first line put", [](TCustomCodeEdit& E) { E.Lines().Put(0, "a put a"); }},
      {"the last line deleted",
       [](TCustomCodeEdit& E) {
         if (E.Lines().Count() > 1) E.Lines().Delete(E.Lines().Count() - 1);
       }},
  };
  for (const auto& handler : handlers)
    for (const char* with : {"aa", "a\r\na", ""})
      for (const bool prompt : {false, true}) {
        SCOPED_TRACE(std::string(handler.Name) + ", \"" + with + "\"" +
                     (prompt ? ", prompted" : ""));
        TEditorFixture f("a b a|c a|a");
        int changes = 0;
        // The OnChange handler changes the lines as each item is recorded;
        // the prompt answers Replace All.
        f.edit.OnChange = [&](TCustomCodeEdit* E) {
          ASSERT_LT(++changes, 1000) << "Replace All does not end";
          handler.Change(*E);
        };
        f.edit.OnReplaceText = [](TCustomCodeEdit*, const std::string&, const std::string&, int,
                                  int, TCodeReplaceAction& Action) { Action = raReplaceAll; };
        const int found = f.edit.SearchReplace(
            "a", with, ssoReplaceAll | ssoEntireScope | (prompt ? ssoPrompt : 0));
        EXPECT_GE(found, 1);
        // The first replacement, and no more: its items are the first
        // changes the handler saw.
        EXPECT_LE(changes, 3);
      }

  // An OnReplaceText handler that puts a line: nothing is replaced where
  // the match may no longer be.
  TEditorFixture f("a b|a");
  f.edit.OnReplaceText = [](TCustomCodeEdit* E, const std::string&, const std::string&, int, int,
                            TCodeReplaceAction& Action) {
    E->Lines().Put(0, "xy b");
    Action = raReplaceAll;
  };
  f.edit.SearchReplace("a", "q", ssoReplaceAll | ssoPrompt | ssoEntireScope);
  EXPECT_EQ(f.Lines(), "xy b|a");

  // One that moves the caret: the match is replaced all the same.
  TEditorFixture g("a b|a");
  g.edit.OnReplaceText = [](TCustomCodeEdit* E, const std::string&, const std::string&, int, int,
                            TCodeReplaceAction& Action) {
    E->SetCaretXY(TPoint(3, 1));
    Action = raReplace;
  };
  g.edit.SearchReplace("a", "q", ssoReplaceAll | ssoPrompt | ssoEntireScope);
  EXPECT_EQ(g.Lines(), "q b|q");
}
