// The settings page of the main window ("Settlemetns"): every control whose
// value a run reads, built from the engine's description of the settings
// (engine/FitSettings.h: kinds, captions, number kinds, items and defaults)
// and named in code by the setting's meaning (TSettingName), laid out as the
// algorithm panels (ZUDPanel, GAPanel, PSOPanel, DEPanel) under the
// algorithm choice RadioGroup2 on the "Main" view and the stop criterion,
// update rate and logs on the "Options" view, and the handlers that keep
// the controls consistent with each other.
//
// Every setting's control has the setting's key as its objectName
// (SizeBox1, RB1, ...): the window's stored properties in the settings file
// go by it. List combo boxes keep their chosen index in their Tag
// (AppControls.h), which the stored properties save; RestoreIndexesFromTags
// puts it back.
//
// The settings flow one way: ReadInto copies the user's entries into the
// settings a run is given; ShowChanges shows what the run's model or the
// run itself changed of them. An exclusive model's gene coding (the genetic
// algorithm with encoded, whole genes) is shown for that model's runs only:
// the user's own choice is kept aside, read in its place, and shown again
// when a model without the statement runs (or the window closes, so that
// the settings file keeps it). The user's own change of one of those three
// controls makes what they show the user's choice.
#pragma once

#include <QScrollArea>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "engine/FitSettings.h"

class QComboBox;
class QKeyEvent;
class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QRadioButton;

namespace qv {

class TRadioGroupBox;

class TSettingsPage : public QScrollArea {
  Q_OBJECT
 public:
  explicit TSettingsPage(QWidget* parent = nullptr);

  // The control of a setting, or any other named control of the page (its
  // panels, labels and buttons); null when there is none.
  QWidget* Control(TSettingName name) const;
  QWidget* Control(const std::string& name) const;
  template <class T>
  T* Get(TSettingName name) const {
    return qobject_cast<T*>(Control(name));
  }
  template <class T>
  T* Get(const std::string& name) const {
    return qobject_cast<T*>(Control(name));
  }

  // Copies every control's value into Settings; while an exclusive model's
  // gene coding is shown, the user's own choice in its place.
  void ReadInto(TFitSettings& Settings) const;
  // Shows the value Settings holds for Name.
  void ShowSetting(const TFitSettings& Settings, TSettingName Name);
  // Shows what a run's model or the run changed of the settings.
  void ShowChanges(const TSettingChanges& Changes);
  // The user's own gene coding shown again, when an exclusive model's is
  // shown (nothing otherwise).
  void ShowUserCoding();
  bool ShowsModelCoding() const { return userCoding_.has_value(); }

  // After the stored properties were restored: ItemIndex from Tag for the
  // list combo boxes, with the change handlers of ComboBox3 and
  // ZUDSchemeBox, and the algorithm panel of RadioGroup2.
  void RestoreIndexesFromTags();

  // The page's handlers, named after their controls.
  void RadioGroup2Click();
  void BinCheckBoxClick();
  void ComboBox3Change();
  void VmaCheckBoxClick();
  void TSBox2Click();
  void StopCriterionClick(int Criterion);  // RB1Click .. RB4Click: 0..3
  void PopulationBox2Change(QComboBox* Changed);
  void MainBTClick();
  // The "File" buttons of the two logs (Tag 0 results, 1 parameters).
  void SpeedButton1Click(int Tag);

  // Whether the page is the active page of its page control (the enabled
  // stop-criterion box then takes the focus).
  std::function<bool()> IsActivePage;
  // A population size changed: a resumed run would not fit any more.
  std::function<void()> OnPopulationChanged;
  // The folder of the log file dialogs (shared with the window's save
  // dialog: it follows the chosen file).
  std::string* DialogFolder = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QWidget* Build(const TSettingControl& c, QWidget* parent);
  void ShowModelCoding();
  // Every control's value as the page shows it.
  void ReadControls(TFitSettings& Settings) const;
  // The user changed the algorithm, the gene coding or the decimal digits:
  // what the page shows is the user's choice.
  void UserChangedCoding() { userCoding_.reset(); }
  // A number box's key: taken, taken as the decimal point, or refused (a
  // decimal separator with a word under the box).
  bool FilterKey(QObject* Watched, QKeyEvent* Key);
  QComboBox* Combo(TSettingName name) const;
  // A row of a panel: the setting's control with its caption (from the
  // engine's description) before it; LabelName names the caption's label.
  QWidget* AddRow(QWidget* panel, TSettingName control, const std::string& labelName = {});
  void BuildMain(QWidget* main);
  void BuildOptions(QWidget* options);

  TFitSettings defaults_;
  std::map<std::string, QWidget*> controls_;
  std::map<QObject*, bool> integerBoxes_;  // true: whole numbers, false: reals
  // The user's own gene coding while an exclusive model's is shown.
  struct TUserCoding {
    int Algorithm = -1;
    int GeneCoding = -1;
    std::string GeneDecimals;
  };
  std::optional<TUserCoding> userCoding_;
};

// EditEnabledColor: enables a control and colours it: window colour and
// window text when enabled; the window's face colour and grey text when
// disabled (the grey of the inactive caption text would vanish on it).
void EditEnabledColor(QWidget* Control, bool Enabled);

}  // namespace qv
