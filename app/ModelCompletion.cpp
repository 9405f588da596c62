#include "app/ModelCompletion.h"

#include <algorithm>

#include "app/ModelHighlighter.h"
#include "editor/CodeCompletionProposal.h"
#include "engine/ParseExpr.h"
#include "platform/core/ShortCuts.h"
#include "platform/core/SysUtils.h"

namespace qv {

namespace {

// The Pascal-like heading of a function of Count real arguments:
// "(X: Real): Real;", "(X, Y: Real): Real;", ": Real;" without arguments.
std::string Heading(int Count) {
  static const char* const names[] = {"X", "Y", "Z", "W"};
  if (Count <= 0) return ": Real;";
  std::string heading = "(";
  for (int i = 0; i < Count && i < 4; ++i) {
    if (i > 0) heading += ", ";
    heading += names[i];
  }
  return heading + ": Real): Real;";
}

bool NameLess(const std::string& A, const std::string& B) {
  const std::string a = LowerCase(A), b = LowerCase(B);
  return a != b ? a < b : A < B;
}

// The compiler knows its names in lower case (with a few exceptions);
// the list shows and inserts them with a capital first letter, as names
// are compared without regard to case.
std::string Capitalised(std::string Name) {
  if (!Name.empty() && Name[0] >= 'a' && Name[0] <= 'z') Name[0] = char(Name[0] - 'a' + 'A');
  return Name;
}

void Configure(TCodeCompletionProposal& Proposal, const std::string& Title, int ShortCut,
               const std::vector<TModelCompletionEntry>& Entries, TCustomCodeEdit& Editor) {
  Proposal.ClearList();
  for (const TModelCompletionEntry& e : Entries) Proposal.AddItem(e.Display, e.Insert);
  Proposal.SetTitle(Title);
  Proposal.SetShortCut(ShortCut);
  Proposal.SetDefaultType(ctCode);
  Proposal.SetOptions(scoLimitToMatchedText | scoUseInsertList | scoUsePrettyText);
  Proposal.SetNbLinesInWindow(8);
  Proposal.SetWidth(262);
  Proposal.SetBiggestWord("constructor");
  // A word ends at a bracket, a blank or a dot, and also at the model
  // language's operators and separators, so that "a*ex" completes "ex".
  Proposal.SetEndOfTokenChr("()[]. +-*/^,;:=<>");
  Proposal.SetTriggerChars(".");
  Proposal.SetTimerInterval(1000);
  Proposal.Font().SetName("MS Sans Serif");
  Proposal.Font().SetHeight(-11);
  Proposal.TitleFont().SetName("MS Sans Serif");
  Proposal.TitleFont().SetHeight(-11);
  Proposal.TitleFont().SetStyle(TFontStyles{fsBold});
  Proposal.SetEditor(&Editor);
}

}  // namespace

std::vector<TModelCompletionEntry> ModelFunctionEntries() {
  // The compiler's own words: the named functions (operators, brackets,
  // constants and the words spelt with signs are left out).
  TExpressionParser parser;
  std::vector<std::pair<std::string, int>> functions;
  TExpressList& words = parser.Words();
  for (int i = 0; i < words.Count(); ++i) {
    TExprWord* w = words.Word(i);
    if (!w || !w->AsFunction() || w->IsOperator() || w->Name().empty()) continue;
    const char c = w->Name().front();
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) continue;
    functions.emplace_back(Capitalised(w->Name()), w->ArgumentCount());
  }
  std::sort(functions.begin(), functions.end(),
            [](const auto& A, const auto& B) { return NameLess(A.first, B.first); });
  std::vector<TModelCompletionEntry> entries;
  for (const auto& [name, args] : functions)
    // The compiler takes no empty brackets: a function without arguments
    // is inserted as its name.
    entries.push_back({"Function \t" + name + "\t" + Heading(args), args > 0 ? name + "()" : name});
  return entries;
}

std::vector<TModelCompletionEntry> ModelKeyWordEntries() {
  std::vector<std::string> keywords = ModelKeywords();
  std::sort(keywords.begin(), keywords.end(), NameLess);
  std::vector<TModelCompletionEntry> entries;
  for (const std::string& k : keywords) entries.push_back({"Keyword \t" + k + "\t", k});
  return entries;
}

int FunctionListShortCut() { return scCtrl | 'M'; }
int KeyWordListShortCut() { return scCtrl | 'K'; }

void SetupFunctionCompletion(TCodeCompletionProposal& Proposal, TCustomCodeEdit& Editor) {
  Configure(Proposal, kFunctionListTitle, FunctionListShortCut(), ModelFunctionEntries(), Editor);
}

void SetupKeyWordCompletion(TCodeCompletionProposal& Proposal, TCustomCodeEdit& Editor) {
  Configure(Proposal, kKeyWordListTitle, KeyWordListShortCut(), ModelKeyWordEntries(), Editor);
}

}  // namespace qv
