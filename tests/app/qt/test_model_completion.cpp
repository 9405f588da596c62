// The model editor's completion lists (offscreen): Ctrl+M opens "Math
// Functions" and Ctrl+K "Key Words" on the word before the caret, with the
// expression compiler's functions and the model language's key words;
// Enter inserts the chosen entry's text, and a read-only editor (a run
// going on) never opens them.
#include <QApplication>
#include <QKeyEvent>
#include <algorithm>

#include "app/ModelCompletion.h"
#include "app/ModelHighlighter.h"
#include "editor/CodeCompletionProposal.h"
#include "engine/ParseExpr.h"
#include "tests/app/qt/MainWindowFixture.h"

namespace qv {
namespace {

class ModelCompletionTest : public test::TMainWindowFixture {
 public:
  static void SetUpTestSuite() { SetUpWindowSuite("model_completion"); }

 protected:
  void SetUp() override { SetUpWindow("model_completion"); }
  static void SendKey(QWidget* W, int Key, Qt::KeyboardModifiers Mods = Qt::NoModifier,
                      const QString& Text = QString()) {
    QKeyEvent press(QEvent::KeyPress, Key, Mods, Text);
    QApplication::sendEvent(W, &press);
    QKeyEvent release(QEvent::KeyRelease, Key, Mods, Text);
    QApplication::sendEvent(W, &release);
  }
  static QWidget* ListWindow(TCodeCompletionProposal& P) {
    return dynamic_cast<QWidget*>(P.Form().Window());
  }
  static std::vector<std::string> Shown(TCodeCompletionProposal& P) {
    std::vector<std::string> items;
    const TStrings& list = P.ItemList();
    for (int i = 0; i < list.Count(); ++i) items.push_back(list[i]);
    return items;
  }
  static const TModelCompletionEntry* Find(const std::vector<TModelCompletionEntry>& Entries,
                                           const std::string& Name) {
    for (const TModelCompletionEntry& e : Entries)
      if (LowerCase(e.Display).find("\t" + LowerCase(Name) + "\t") != std::string::npos) return &e;
    return nullptr;
  }
};

TEST_F(ModelCompletionTest, FunctionsComeFromTheCompilerAndKeyWordsFromTheLanguage) {
  const std::vector<TModelCompletionEntry> functions = ModelFunctionEntries();
  const std::vector<TModelCompletionEntry> keywords = ModelKeyWordEntries();
  // Every named function the compiler knows is offered with its heading,
  // and its insert text, arguments filled in, is an expression the
  // compiler takes; operators and constants are not offered.
  TExpressionParser parser;
  std::size_t named = 0;
  for (int i = 0; i < parser.Words().Count(); ++i) {
    TExprWord* w = parser.Words().Word(i);
    if (!w->AsFunction() || w->IsOperator() || !std::isalpha(unsigned(w->Name()[0]))) continue;
    ++named;
    const TModelCompletionEntry* e = Find(functions, w->Name());
    ASSERT_NE(e, nullptr) << w->Name();
    // A function without arguments is inserted as its name; the others
    // with their brackets, to be filled in.
    std::string call = e->Insert;
    if (w->ArgumentCount() > 0) {
      ASSERT_EQ(call.substr(call.size() - 2), "()") << call;
      std::string args;
      for (int a = 0; a < w->ArgumentCount(); ++a) args += a ? ", x" : "x";
      call.insert(call.size() - 1, args);
    } else {
      EXPECT_EQ(call.find('('), std::string::npos) << call;
    }
    TExpressionParser check;
    double x = 0.5;
    check.BindVariable("x", &x);
    EXPECT_NO_THROW(check.CompileText(call)) << call;
  }
  EXPECT_EQ(functions.size(), named);
  struct TCase {
    std::string name, display, insert;
  };
  for (const TCase& c :
       std::vector<TCase>{{"abs", "Function \tAbs\t(X: Real): Real;", "Abs()"},
                          {"logn", "Function \tLogn\t(X, Y: Real): Real;", "Logn()"},
                          {"if", "Function \tIf\t(X, Y, Z: Real): Real;", "If()"},
                          {"random", "Function \tRandom\t: Real;", "Random"}}) {
    const TModelCompletionEntry* e = Find(functions, c.name);
    ASSERT_NE(e, nullptr) << c.name;
    EXPECT_EQ(e->Display, c.display);
    EXPECT_EQ(e->Insert, c.insert);
  }
  for (const char* absent : {"div", "and", "+", "pi", "-@"})
    EXPECT_EQ(Find(functions, absent), nullptr) << absent;
  // The key words are the highlighter's, spelt as it spells them.
  ASSERT_EQ(keywords.size(), ModelKeywords().size());
  for (const std::string& k : ModelKeywords()) {
    const TModelCompletionEntry* e = Find(keywords, k);
    ASSERT_NE(e, nullptr) << k;
    EXPECT_EQ(e->Display, "Keyword \t" + k + "\t");
    EXPECT_EQ(e->Insert, k);
  }
  const auto at = [](const std::vector<TModelCompletionEntry>& v, const std::string& n) {
    return Find(v, n) - v.data();
  };
  EXPECT_LT(at(functions, "sqrt"), at(functions, "tan"));
  EXPECT_LT(at(functions, "sigmoid"), at(functions, "sin"));
  EXPECT_LT(at(keywords, "DataLength"), at(keywords, "Div")) << "letter case is ignored";
}

TEST_F(ModelCompletionTest, ListsAreConfiguredAsTheMainWindowSetsThem) {
  Start();
  for (TCodeCompletionProposal* p : {&form->FunctionCompletion(), &form->KeyWordCompletion()}) {
    EXPECT_EQ(p->Editor(), &form->CodeMemo());
    EXPECT_EQ(p->DefaultType(), ctCode);
    EXPECT_EQ(p->Options(), scoLimitToMatchedText | scoUseInsertList | scoUsePrettyText);
    EXPECT_EQ(p->NbLinesInWindow(), 8);
    EXPECT_EQ(p->Width(), 262);
    EXPECT_EQ(p->TriggerChars(), ".");
    EXPECT_EQ(p->TimerInterval(), 1000);
  }
  EXPECT_EQ(form->FunctionCompletion().Title(), "Math Functions");
  EXPECT_EQ(form->KeyWordCompletion().Title(), "Key Words");
}

TEST_F(ModelCompletionTest, CtrlMOffersTheFunctionsAndCtrlKTheKeyWords) {
  Start();
  auto* editor = form->Get<QWidget>("CodeMemo");
  TCodeEdit& code = form->CodeMemo();
  TCodeCompletionProposal& functions = form->FunctionCompletion();
  TCodeCompletionProposal& keywords = form->KeyWordCompletion();
  code.SetText("variables x, y;\nfunction y = a*ex");
  code.SetCaretXY(TPoint(18, 2));
  editor->setFocus();
  SendKey(editor, Qt::Key_M, Qt::ControlModifier);
  ASSERT_TRUE(functions.Active());
  EXPECT_FALSE(keywords.Active());
  QWidget* list = ListWindow(functions);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->isVisible());
  // The key did not break the line; only what starts with "ex" is left.
  EXPECT_EQ(code.Lines().Count(), 2);
  EXPECT_EQ(Shown(functions), (std::vector<std::string>{"Function \tExp\t(X: Real): Real;"}));
  list->grab().save(QString::fromStdString(work + "functions.png"));
  SendKey(list, Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_FALSE(functions.Active());
  EXPECT_EQ(code.Lines().Get(1), "function y = a*Exp()");
  EXPECT_TRUE(code.Modified());

  // Ctrl+K on an empty word offers every key word; typing narrows the
  // list and reaches the editor.
  code.SetText("parameters a [0, 1];\nb = ");
  code.SetCaretXY(TPoint(5, 2));
  SendKey(editor, Qt::Key_K, Qt::ControlModifier);
  ASSERT_TRUE(keywords.Active());
  EXPECT_FALSE(functions.Active());
  EXPECT_EQ(Shown(keywords).size(), ModelKeywords().size());
  list = ListWindow(keywords);
  for (auto [key, text] : {std::pair{Qt::Key_D, "d"}, {Qt::Key_A, "a"}, {Qt::Key_T, "t"}})
    SendKey(list, key, Qt::NoModifier, text);
  EXPECT_EQ(Shown(keywords), (std::vector<std::string>{"Keyword \tData\t", "Keyword \tDataFile\t",
                                                       "Keyword \tDataLength\t"}));
  SendKey(list, Qt::Key_Down);
  SendKey(list, Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_EQ(code.Lines().Get(1), "b = DataFile");
}

TEST_F(ModelCompletionTest, ReadOnlyEditorNeverOpensTheLists) {
  Start();
  auto* editor = form->Get<QWidget>("CodeMemo");
  form->CodeMemo().SetText("ex");
  form->CodeMemo().SetCaretXY(TPoint(3, 1));
  editor->setFocus();
  // Writable, the key opens the list (so the checks below can fail).
  SendKey(editor, Qt::Key_K, Qt::ControlModifier);
  ASSERT_TRUE(form->KeyWordCompletion().Active());
  SendKey(ListWindow(form->KeyWordCompletion()), Qt::Key_Escape);
  ASSERT_FALSE(form->KeyWordCompletion().Active());
  form->CodeMemo().SetReadOnly(true);
  editor->setFocus();
  SendKey(editor, Qt::Key_M, Qt::ControlModifier);
  SendKey(editor, Qt::Key_K, Qt::ControlModifier);
  EXPECT_FALSE(form->FunctionCompletion().Active());
  EXPECT_FALSE(form->KeyWordCompletion().Active());
  EXPECT_EQ(form->CodeMemo().Lines().Get(0), "ex");
  form->CodeMemo().SetReadOnly(false);
}

}  // namespace
}  // namespace qv
