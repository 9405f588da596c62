#include "app/SettingKeys.h"

#include "engine/ModelParser.h"

namespace qv {

namespace {

// Whether a typed character is taken as typed by a whole-number (Integer
// true) or real-number box holding Text.
bool AcceptSettingKey(bool Integer, char Key, const std::string& Text) {
  return Integer ? IsIntegerKey(Key) : IsRealKey(Key, Text);
}

}  // namespace

TSettingKey SettingKey(bool Integer, char Key, const std::string& Text, char LocaleDecimal) {
  if (AcceptSettingKey(Integer, Key, Text)) return {TSettingKeyAction::Take, {}};
  const bool separator = Key == '.' || Key == LocaleDecimal;
  if (!separator) return {};
  if (Integer) return {TSettingKeyAction::Refuse, "A whole number has no decimal point."};
  if (Key != '.' && IsRealKey('.', Text)) return {TSettingKeyAction::TakeAsPoint, {}};
  return {TSettingKeyAction::Refuse, "The number has its decimal point already."};
}

}  // namespace qv
