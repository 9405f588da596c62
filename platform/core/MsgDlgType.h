// The kinds of message dialogs: shared by the dialog service
// (platform/core/Services.h) and the engine's messages to its window
// (engine/FitHost.h), which need not know the services.
#pragma once

#include <cstdint>

namespace qv {

enum TMsgDlgType : std::uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

}  // namespace qv
