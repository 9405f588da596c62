// The key filter of the settings boxes: whole-number boxes take digits,
// real-number boxes digits, "-", blank and one ".". Numbers in the boxes
// have one form in every locale ("." before the fraction), so the decimal
// separator key of a locale that writes "," types the ".", and a decimal
// separator a box cannot take is refused with a word, never dropped
// silently. Kept apart from the widgets because the engine's filter lives
// beside its host interface.
#pragma once

#include <string>

namespace qv {

// What a typed character does in a number box.
enum class TSettingKeyAction {
  Take,         // the key as typed
  TakeAsPoint,  // the locale's decimal separator: "." is typed
  Refuse,       // dropped; Word says why when it is a decimal separator
};

struct TSettingKey {
  TSettingKeyAction Action = TSettingKeyAction::Refuse;
  std::string Word;
};

// The action of Key typed into a whole-number (Integer true) or real-number
// box holding Text, where the user's locale writes LocaleDecimal before a
// fraction.
TSettingKey SettingKey(bool Integer, char Key, const std::string& Text, char LocaleDecimal);

}  // namespace qv
