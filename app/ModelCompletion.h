// The model editor's two completion lists, as the main window configures
// them:
// - "Math Functions" (Ctrl+M): the built-in functions of the expression
//   compiler, each shown as "Function \tAbs\t(X: Real): Real;" and
//   inserted as "Abs()" ("Random" for the one without arguments);
// - "Key Words" (Ctrl+K): the key words of the model language, inserted as
//   they are spelt.
// Both come from where the program itself knows them (the compiler's word
// list and the highlighter's key-word table), so the lists never disagree
// with what a model may use. Each list is in alphabetical order, letter
// case ignored.
#pragma once

#include <string>
#include <vector>

namespace qv {

class TCodeCompletionProposal;
class TCustomCodeEdit;

struct TModelCompletionEntry {
  std::string Display;  // pretty text: kind, TAB, name, TAB, argument list
  std::string Insert;   // what the choice inserts
};

std::vector<TModelCompletionEntry> ModelFunctionEntries();
std::vector<TModelCompletionEntry> ModelKeyWordEntries();

// The titles and short-cuts of the two lists.
inline constexpr const char* kFunctionListTitle = "Math Functions";
inline constexpr const char* kKeyWordListTitle = "Key Words";
int FunctionListShortCut();  // Ctrl+M
int KeyWordListShortCut();   // Ctrl+K

// Fills Proposal with the functions, resp. the key words, and the look of
// the main window's lists, and attaches it to Editor.
void SetupFunctionCompletion(TCodeCompletionProposal& Proposal, TCustomCodeEdit& Editor);
void SetupKeyWordCompletion(TCodeCompletionProposal& Proposal, TCustomCodeEdit& Editor);

}  // namespace qv
