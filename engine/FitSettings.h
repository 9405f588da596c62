// The user's entries on the main window's settings pages, one per setting
// (named by meaning, engine/SettingNames.h), each holding the window's
// default and described as its control is: kind, caption, number kind,
// items. The main window copies its controls into this object before a run;
// the settings file and the console driver's --set fill it by the settings'
// keys; tests fill it directly. It flows one way, into the run:
// ReadSearchSettings (engine/SearchSettings.h) turns it into the typed,
// checked TSearchSettings and returns what the model or the run changes
// (TSettingChanges), which the window then shows; the engine never writes
// into the window's object.
//
// Kinds of control:
//  - text boxes and editable combo boxes: Text (ItemIndex follows Items when
//    the text equals one of them);
//  - list combo boxes and radio groups: ItemIndex (Text is the item);
//  - check boxes: Checked;
//  - radio buttons: Checked, exclusive within their group (the four stop
//    criteria).
//
// Numbers in the boxes have one form whatever the user's locale: "." before
// the fraction (ReadSettingNumber).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/NumberForms.h"
#include "engine/SettingNames.h"

namespace qv {

enum class TSettingKind { skEdit, skComboBox, skListBox, skRadioGroup, skCheckBox, skRadioButton };

// What a text box holds: a whole number, a real number or any text (a file
// name); the window's key filter and the checks of a run follow it.
enum class TSettingValue { svText, svWhole, svReal };

struct TSettingControl {
  explicit TSettingControl(TSettingName name) : Name(name) {}
  TSettingName Name;
  TSettingKind Kind = TSettingKind::skEdit;
  TSettingValue Value = TSettingValue::svText;
  std::string Label;               // the box's caption on the page, as messages name it
  std::string Caption;             // caption of radio groups, check boxes, radio buttons
  std::vector<std::string> Items;  // choices of combo boxes and radio groups
  std::string Text;
  int ItemIndex = -1;
  bool Checked = false;
  std::string Group;  // radio buttons: buttons of one group exclude each other
};

class TFitSettings {
 public:
  TFitSettings();  // every control at its window default

  const TSettingControl& Control(TSettingName Name) const;

  std::string Text(TSettingName Name) const;
  void SetText(TSettingName Name, const std::string& Value);
  int ItemIndex(TSettingName Name) const;
  void SetItemIndex(TSettingName Name, int Index);
  bool Checked(TSettingName Name) const;
  // Checking a radio button unchecks the other buttons of its group.
  void SetChecked(TSettingName Name, bool Value);

  // Sets a control from a value written as text, as the console driver's
  // --set NAME=VALUE gives it: lists and radio groups take an item number,
  // check boxes and radio buttons True or False (1 or 0; any letter case),
  // text boxes any text (their content is checked when a run reads it).
  // Returns the refusal, in the program's words and naming the box, for a
  // value the control cannot hold; nothing changes then.
  std::optional<std::string> Assign(TSettingName Name, const std::string& Value);

  // The setting whose key is Key (the window's object names, the console
  // driver's command line); raises std::out_of_range "No setting named ..."
  // for any other text.
  static TSettingName Find(std::string_view Key);

  // Every setting in a fixed order (for the window's binding and for saving
  // the settings).
  std::vector<TSettingName> Names() const;

  // Back to the window defaults.
  void Reset();

 private:
  TSettingControl& Mutable(TSettingName Name);
  std::map<TSettingName, TSettingControl> controls_;
};

// What a run's model or the run itself changes of the entries it was given.
// ReadSearchSettings (engine/SearchSettings.h) returns them; the window
// shows them (TFitHost::SettingsChanged). ApplyTo writes them into a copy of
// the entries as the window shows them.
struct TSettingChanges {
  // The model's: an "exclusive" statement runs the genetic algorithm in
  // encode-decode mode with whole genes (decimal digits 0), whatever the
  // entries choose. It holds for the exclusive model's own runs only: the
  // entries keep the user's choice, which a model without the statement
  // runs again (ExclusiveCoding false).
  bool ExclusiveCoding = false;
  // The run's, only once every value has been accepted: the particle
  // swarm's neighbourhood clamped to [2, population size]; the update rate
  // that an empty box stands for (100); automatic detection instead of an
  // error target in an optimisation with a direction.
  std::optional<int> NeighbourhoodSize;
  bool UpdateRateFilled = false;
  bool AutoDetect = false;

  bool Empty() const {
    return !ExclusiveCoding && !NeighbourhoodSize && !UpdateRateFilled && !AutoDetect;
  }
  // Writes the changes into Entries; returns the settings written, in the
  // order of the settings pages.
  std::vector<TSettingName> ApplyTo(TFitSettings& Entries) const;
};

// A box's text as a message quotes it: at most its first 40 characters,
// then "...".
std::string QuotedSettingText(std::string_view Text);

}  // namespace qv
