// The settings of a run, named by what they mean, and the one mapping from
// that meaning to the key under which the main window's control, the
// settings file and the console driver's --set know the setting
// (TSettingName::Key: "SSEEdit" is the target RMSE). Users' settings files
// and scripts use those keys, so they stay as they are; code names a
// setting only by its meaning.
//
// A setting is named in code only by one of the constants below: the
// constructor is private, and no text converts to a name, so a misspelt name
// does not compile. The window, which binds its controls by their object
// names, and the console driver, which takes keys on its command line, find
// the constant for a key with Find.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

class TSettingName {
 public:
  // The key: the window control's object name, the settings file's key
  // (before "_Text", "_ItemIndex", ...) and the console driver's --set name.
  constexpr std::string_view Key() const { return key_; }
  std::string KeyString() const { return std::string(key_); }
  // The key as the zero-terminated text a control's object name takes.
  constexpr const char* KeyText() const { return key_; }
  friend constexpr bool operator==(TSettingName a, TSettingName b) { return a.Key() == b.Key(); }
  friend constexpr bool operator<(TSettingName a, TSettingName b) { return a.Key() < b.Key(); }

  // The setting whose key is Key, if any.
  static std::optional<TSettingName> Find(std::string_view Key);

  static const TSettingName Algorithm;  // algorithm family (TAlgorithm)
  // Zedovev Avedezo Rezividorodo
  static const TSettingName ZudPopulationSize;
  static const TSettingName ZudScheme;
  static const TSettingName ZudSearchOption;       // global, or global and local search
  static const TSettingName ZudSubPopulationSize;  // kept for the window; not read
  // Genetic algorithm
  static const TSettingName GaPopulationSize;
  static const TSettingName GaCrossoverRate;
  static const TSettingName GaMutationRate;
  static const TSettingName GeneCoding;         // real-value or encode-decode mode
  static const TSettingName CrossoverType;      // real-value mode
  static const TSettingName GeneCrossoverType;  // encode-decode mode
  static const TSettingName GeneDecimals;       // fraction digits of a gene
  static const TSettingName GeneBase;
  static const TSettingName SelectionType;
  static const TSettingName Truncation;  // truncation selection on
  static const TSettingName TruncationThreshold;
  static const TSettingName GaVariantMga;  // "MGA": kept for the window; not read
  // Particle swarm
  static const TSettingName PsoPopulationSize;
  static const TSettingName VelocityFormula;
  static const TSettingName InertiaWeight;
  static const TSettingName LearningFactorC1;
  static const TSettingName LearningFactorC2;
  static const TSettingName NeighbourhoodSize;
  static const TSettingName UseVmax;
  static const TSettingName Vmax;
  // Differential evolution
  static const TSettingName DePopulationSize;
  static const TSettingName DeFactorF;
  static const TSettingName DeCrossoverRate;
  static const TSettingName DeScheme;
  static const TSettingName DeRoute;
  static const TSettingName DeMutationOption;  // standard or advanced mutation
  // Stop criterion (four radio buttons, one of them checked) and targets
  static const TSettingName StopByAutoDetect;
  static const TSettingName StopByMaxIterations;
  static const TSettingName StopByRMSE;
  static const TSettingName StopByDC;
  static const TSettingName MaxIterations;
  static const TSettingName TargetRMSE;
  static const TSettingName TargetDC;
  // Progress display and logs
  static const TSettingName UpdateRate;
  static const TSettingName ResultsFile;
  static const TSettingName ResultsSaveRate;
  static const TSettingName ParametersFile;
  static const TSettingName ParametersSaveRate;

 private:
  constexpr explicit TSettingName(const char* key) : key_(key) {}
  const char* key_;
};

// The mapping: each meaning and its key.
inline constexpr TSettingName TSettingName::Algorithm{"RadioGroup2"};
inline constexpr TSettingName TSettingName::ZudPopulationSize{"SizeBox1"};
inline constexpr TSettingName TSettingName::ZudScheme{"ZUDSchemeBox"};
inline constexpr TSettingName TSettingName::ZudSearchOption{"SearchOption"};
inline constexpr TSettingName TSettingName::ZudSubPopulationSize{"NSizeBox2"};
inline constexpr TSettingName TSettingName::GaPopulationSize{"PopulationBox2"};
inline constexpr TSettingName TSettingName::GaCrossoverRate{"PCBox2"};
inline constexpr TSettingName TSettingName::GaMutationRate{"PMBox2"};
inline constexpr TSettingName TSettingName::GeneCoding{"BinCheckBox"};
inline constexpr TSettingName TSettingName::CrossoverType{"CTGroup2"};
inline constexpr TSettingName TSettingName::GeneCrossoverType{"CTGroup3"};
inline constexpr TSettingName TSettingName::GeneDecimals{"ComboBox2"};
inline constexpr TSettingName TSettingName::GeneBase{"BinBox"};
inline constexpr TSettingName TSettingName::SelectionType{"STGroup2"};
inline constexpr TSettingName TSettingName::Truncation{"TSBox2"};
inline constexpr TSettingName TSettingName::TruncationThreshold{"TSEdit2"};
inline constexpr TSettingName TSettingName::GaVariantMga{"MGACheckBox"};
inline constexpr TSettingName TSettingName::PsoPopulationSize{"SizeBox"};
inline constexpr TSettingName TSettingName::VelocityFormula{"ComboBox3"};
inline constexpr TSettingName TSettingName::InertiaWeight{"InterBox"};
inline constexpr TSettingName TSettingName::LearningFactorC1{"C1Box"};
inline constexpr TSettingName TSettingName::LearningFactorC2{"C2Box"};
inline constexpr TSettingName TSettingName::NeighbourhoodSize{"NSizeBox"};
inline constexpr TSettingName TSettingName::UseVmax{"VmaCheckBox"};
inline constexpr TSettingName TSettingName::Vmax{"ComboBox6"};
inline constexpr TSettingName TSettingName::DePopulationSize{"DESizeBox"};
inline constexpr TSettingName TSettingName::DeFactorF{"PMBox3"};
inline constexpr TSettingName TSettingName::DeCrossoverRate{"PCBox3"};
inline constexpr TSettingName TSettingName::DeScheme{"SchemeBox"};
inline constexpr TSettingName TSettingName::DeRoute{"DEGroup"};
inline constexpr TSettingName TSettingName::DeMutationOption{"DEOptionGroup"};
inline constexpr TSettingName TSettingName::StopByAutoDetect{"RB1"};
inline constexpr TSettingName TSettingName::StopByMaxIterations{"RB2"};
inline constexpr TSettingName TSettingName::StopByRMSE{"RB3"};
inline constexpr TSettingName TSettingName::StopByDC{"RB4"};
inline constexpr TSettingName TSettingName::MaxIterations{"ComboBox1"};
inline constexpr TSettingName TSettingName::TargetRMSE{"SSEEdit"};
inline constexpr TSettingName TSettingName::TargetDC{"REdit"};
inline constexpr TSettingName TSettingName::UpdateRate{"CBB2"};
inline constexpr TSettingName TSettingName::ResultsFile{"FileEdit"};
inline constexpr TSettingName TSettingName::ResultsSaveRate{"SREdit"};
inline constexpr TSettingName TSettingName::ParametersFile{"FileEdit1"};
inline constexpr TSettingName TSettingName::ParametersSaveRate{"SREdit1"};

// Every setting, in the order of the window's settings pages.
inline constexpr std::array kAllSettingNames{TSettingName::Algorithm,
                                             TSettingName::ZudPopulationSize,
                                             TSettingName::ZudScheme,
                                             TSettingName::ZudSearchOption,
                                             TSettingName::ZudSubPopulationSize,
                                             TSettingName::GaPopulationSize,
                                             TSettingName::GaCrossoverRate,
                                             TSettingName::GaMutationRate,
                                             TSettingName::GeneCoding,
                                             TSettingName::CrossoverType,
                                             TSettingName::GeneCrossoverType,
                                             TSettingName::GeneDecimals,
                                             TSettingName::GeneBase,
                                             TSettingName::SelectionType,
                                             TSettingName::Truncation,
                                             TSettingName::TruncationThreshold,
                                             TSettingName::GaVariantMga,
                                             TSettingName::PsoPopulationSize,
                                             TSettingName::VelocityFormula,
                                             TSettingName::InertiaWeight,
                                             TSettingName::LearningFactorC1,
                                             TSettingName::LearningFactorC2,
                                             TSettingName::NeighbourhoodSize,
                                             TSettingName::UseVmax,
                                             TSettingName::Vmax,
                                             TSettingName::DePopulationSize,
                                             TSettingName::DeFactorF,
                                             TSettingName::DeCrossoverRate,
                                             TSettingName::DeScheme,
                                             TSettingName::DeRoute,
                                             TSettingName::DeMutationOption,
                                             TSettingName::StopByAutoDetect,
                                             TSettingName::StopByMaxIterations,
                                             TSettingName::StopByRMSE,
                                             TSettingName::StopByDC,
                                             TSettingName::MaxIterations,
                                             TSettingName::TargetRMSE,
                                             TSettingName::TargetDC,
                                             TSettingName::UpdateRate,
                                             TSettingName::ResultsFile,
                                             TSettingName::ResultsSaveRate,
                                             TSettingName::ParametersFile,
                                             TSettingName::ParametersSaveRate};

}  // namespace qv
