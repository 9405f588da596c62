// The run's settings: ReadSearchSettings turns the user's entries
// (TFitSettings: the window's values, or the console driver's --set
// KEY=VALUE) into the typed TSearchSettings, checking every value it reads,
// and returns what the model or the run changes of those entries
// (TSettingChanges). The engine never writes into the entries: the window
// shows the changes itself. Every other part of the engine reads the typed
// object. PrepareSearch then works out what follows from it, opens the two
// optional log files and puts the window into its running state.
//
// A refused value is named with its box's caption in a message (one OK
// button) and the box gets the focus (TFitHost::FocusSetting); the run does
// not start, and no state has changed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/CommonUnit.h"
#include "engine/FitHost.h"
#include "engine/FitSettings.h"
#include "engine/SearchLogs.h"
#include "engine/SearchState.h"

namespace qv {

// A refused setting: the message with its kind, and the setting whose box
// takes the focus (none for a rule between settings, such as C1 + C2).
struct TSettingRefusal {
  TMsgDlgType Kind = mtInformation;
  std::string Message;
  std::optional<TSettingName> Setting;
};

// What ReadSearchSettings returns: the typed settings and the changes, or
// the first refusal (and then only the model's changes).
struct TSettingsRead {
  TSearchSettings Settings;
  TSettingChanges Changes;
  std::optional<TSettingRefusal> Refusal;
};

// Reads and checks every setting of a run from Entries, in this order:
//  1. the algorithm family (an exclusive model's: the genetic algorithm) and
//     its entries, as CheckAlgorithmSettings checks them, and the family's
//     other values: a rate or a probability outside [0, 1], a negative
//     weight or factor, a Vmax not above 0 are refused; particle swarm needs
//     C1 + C2 above 4;
//  2. the update rate (an empty box stands for 100), at least 1;
//  3. the two log names (they must name different files) and their save
//     rates, at least 1;
//  4. the stop criterion (none checked means RMSE; an optimisation with a
//     direction stops by automatic detection) and the box it uses:
//     iterations at least 1, a determination coefficient between 0 and 1
//     (both excluded), an RMSE above 0 (an optimisation's target: not below
//     0, which its "at or below" test can reach).
// Every number box read must hold a number of its kind (ReadSettingNumber,
// "." before the fraction in every locale); an empty box is "No value for".
//
// The gene coding is decided here: the user's (the genetic algorithm in
// encode-decode mode with the chosen base and digits), an exclusive model's
// (encoded genes of the chosen base with 0 decimal digits), or, on a resumed
// run (S.Run.Resuming), the population's own: a resumed run keeps its family,
// coding, population and neighbourhood sizes, and the family's entries are
// checked again.
TSettingsRead ReadSearchSettings(const TEngineState& S, const TFitSettings& Entries);

// The settings step of every mode: ReadSearchSettings, the changes shown
// (Host.SettingsChanged, also before a refusal, so that the box refused is
// on the page shown), a refusal's message and focus, and on success the
// run's gene coding given to the model. False when a value was refused.
bool TakeRunSettings(TEngineState& S, TFitHost& Host, const TFitSettings& Entries,
                     TSearchSettings& Set);

// The checks of one family's entries alone: empty boxes, population sizes
// below their minimum (2 for the genetic algorithm, 1 otherwise, 5 for a new
// differential evolution), boxes that hold no number of their kind and
// rates outside their meaning; a refusal is shown through Host.
bool CheckAlgorithmSettings(const TFitSettings& Entries, TFitHost& Host, TAlgorithm Algorithm);

// Whether the entries choose the encode-decode genetic algorithm, which the
// model readers need before the rest is read (they ask for both bounds of
// every parameter then).
bool EncodeDecodeChosen(const TFitSettings& Entries);

// The population size setting of a family.
TSettingName PopulationSizeSetting(TAlgorithm Algorithm);

// What follows from the settings (the genetic truncation counts and rank
// sum, the swarm's constriction factor), the two logs opened (appended to
// on a resumed run, S.Run.Resuming), the window in its running state and
// the start time taken. Raises EInOutError when a log cannot be written.
void PrepareSearch(TEngineState& S, TFitHost& Host, TSearchSettings& Set);

}  // namespace qv
