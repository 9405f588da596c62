// The number forms of the settings boxes, the settings file and the
// model text, the same in every locale: the one place that reads them.
#pragma once

#include <string_view>

#include "platform/core/SysUtils.h"

namespace qv {

// The model language's one number form (model text, data rows and files,
// constants, the settings boxes, and every number text the engine writes):
// "." before the fraction, "," between thousands and between arguments.
const TFormatSettings& ModelNumberForm();

// A real number is an optional sign, digits with at most one "." among
// them and an optional exponent ("e" or "E", a sign, digits), finite; a
// whole number is an optional sign and decimal digits that fit an int.
// Blanks around the text are ignored; nothing else is taken.
bool ReadSettingNumber(std::string_view Text, double& Value);
bool ReadSettingWholeNumber(std::string_view Text, int& Value);

}  // namespace qv
