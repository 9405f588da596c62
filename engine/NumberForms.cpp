/*
 * Reads setting texts as numbers in one locale-independent form. Both readers trim the text and
 * screen its characters before the platform converter sees it.
 */
#include "engine/NumberForms.h"

#include <cmath>
#include <string>

#include "platform/core/SysUtils.h"

namespace qv {

const TFormatSettings& ModelNumberForm() {
  static const TFormatSettings form = TFormatSettings::Invariant();
  return form;
}

bool ReadSettingNumber(std::string_view Text, double& Value) {
  const std::string t = Trim(Text);
  // Only the plain decimal form: no hexadecimal, no "inf" or "nan".
  for (const char c : t)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E'))
      return false;
  double v = 0;
  if (!TryStrToFloat(t, v, ModelNumberForm()) || !std::isfinite(v)) return false;
  Value = v;
  return true;
}

bool ReadSettingWholeNumber(std::string_view Text, int& Value) {
  const std::string t = Trim(Text);
  // i skips one leading sign, so i equal to the size means an empty text or a bare sign such as
  // "+", which is refused.
  size_t i = t.empty() || (t[0] != '+' && t[0] != '-') ? 0 : 1;
  if (i == t.size()) return false;
  for (size_t k = i; k < t.size(); ++k)
    if (t[k] < '0' || t[k] > '9') return false;
  return TryStrToInt(t, Value);
}

}  // namespace qv
