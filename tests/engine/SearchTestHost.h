// Test support for the search: a recording host that shows the result
// summary it is given and can stop a run after a number of
// pumps (one pump per iteration), and a runner that reads a model text,
// applies settings by their keys and runs it with a fixed seed.
#pragma once

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/CommonUnit.h"
#include "engine/FitSettings.h"
#include "engine/ProgramMode.h"
#include "engine/RandomValues.h"
#include "engine/RecordingFitHost.h"
#include "engine/RunController.h"
#include "platform/core/SysUtils.h"

namespace qv::test {

class TSearchTestHost : public TRecordingFitHost {
 public:
  TRunController* Controller = nullptr;
  int Pumps = 0;
  int StopAfterPumps = -1;                         // < 0: never stop
  std::function<void(int)> OnPump;                 // called with the pump count
  std::function<void(TSearchEnd)> OnSearchEnded;   // called once the call is recorded
  std::vector<std::vector<std::string>> Progress;  // result lines at each summary during a run
  std::vector<std::vector<std::string>> History;   // every rewrite of the result lines

  void WriteResultSummary(const std::vector<std::string>& Lines, bool Final) override {
    TRecordingFitHost::WriteResultSummary(Lines, Final);
    Result = Lines;
    if (!Final) Progress.push_back(Result);
  }
  void SetResultLines(const TResultReport& Report) override {
    TRecordingFitHost::SetResultLines(Report);
    History.push_back(Result);
  }
  void SearchEnded(TSearchEnd How) override {
    TRecordingFitHost::SearchEnded(How);
    if (OnSearchEnded) OnSearchEnded(How);
  }
  void ProcessMessages() override {
    ++Pumps;
    if (OnPump) OnPump(Pumps);
    if (StopAfterPumps >= 0 && Pumps >= StopAfterPumps && Controller) Controller->Stop();
  }
};

// A host that also answers the input form of the test data sets' values:
// with TestValues, or cancelled. Offered keeps the values the form came
// with.
class TTestValuesHost : public TSearchTestHost, public TTestValuesSource {
 public:
  std::vector<double> TestValues;
  std::vector<std::string> AskedTitles;
  std::vector<double> Offered;
  bool Cancel = false;
  bool EditTestFileValues(const std::vector<std::string>& Titles,
                          std::vector<double>& Values) override {
    AskedTitles = Titles;
    Offered = Values;
    for (size_t i = 0; i < Values.size() && i < TestValues.size(); ++i) Values[i] = TestValues[i];
    return !Cancel;
  }
  int CallCount(const std::string& call) const {
    int n = 0;
    for (const auto& c : Calls) n += c == call;
    return n;
  }
  std::string AllMessages() const {
    std::string all;
    for (const auto& m : Messages) all += m.Text + "\n";
    return all;
  }
};

// Splits a model text into lines.
inline std::vector<std::string> ModelLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// A straight line through five points: a small fitting model with title
// "Test" and the parameters a and b.
inline const char* const kStraightLine = R"(title Test;
variables x, y;
parameters a, b;
function y = a*x + b;
data;
1 3.1
2 4.9
3 7.2
4 8.8
5 11.1
)";

// A fit by two functions, a line and a parabola through the same x: a
// small model with title "Two" and the parameters a and b.
inline const char* const kTwoFunctions = R"(title Two;
variables x, y, z;
parameters a [0, 10], b [0, 10];
function y = a*x;
function z = b*x*x;
data;
1 2.1 2.9
2 3.9 12.2
3 6.2 26.8
4 7.9 48.5
)";

// One run of a model: state, host and controller kept together.
template <class THost>
struct TSearchRunOf {
  TEngineState State;
  THost Host;
  std::unique_ptr<TRunController> Controller;
  // The folder a new run reads the model's data files from.
  std::string ModelFolder;

  explicit TSearchRunOf(const std::map<std::string, std::string>& settings = {},
                        uint32_t seed = 1) {
    FormatSettings() = TFormatSettings::Invariant();
    Apply(settings);
    SeedEngineRandom(State, seed);
    Controller = std::make_unique<TRunController>(State, Host);
    Host.Controller = Controller.get();
  }
  void Apply(const std::map<std::string, std::string>& settings) {
    for (const auto& [text, value] : settings) {
      const TSettingName name = TFitSettings::Find(text);
      const TSettingControl& c = Host.Options.Control(name);
      if (c.Kind == TSettingKind::skListBox || c.Kind == TSettingKind::skRadioGroup)
        Host.Options.SetItemIndex(name, std::stoi(value));
      else if (c.Kind == TSettingKind::skCheckBox || c.Kind == TSettingKind::skRadioButton)
        Host.Options.SetChecked(name, value == "True");
      else
        Host.Options.SetText(name, value);
    }
  }
  // Runs and resumes with the host's options as the user's settings.
  bool Run(const std::string& model) {
    return Controller->Run(ModelLines(model), Host.Options, ModelFolder);
  }
  bool Resume() { return Controller->Resume(Host.Options); }
  // The texts of the messages shown, in order.
  std::vector<std::string> Messages() const { return Host.MessageTexts(); }
  // How often a call was recorded ("WriteResultSummary true", ...).
  int CallCount(const std::string& call) const {
    int n = 0;
    for (const auto& c : Host.Calls) n += c == call;
    return n;
  }
  TSearchSettings& Settings() { return Controller->Settings(); }
  // The result line that starts with the given text, or "".
  std::string Line(const std::string& start) const {
    for (const auto& l : Host.Result)
      if (l.rfind(start, 0) == 0) return l;
    return {};
  }
  // The value of a "name: value" result line, NaN when absent.
  double Value(const std::string& name) const {
    const std::string l = Line(name + ": ");
    double v = 0;
    if (l.empty() || !TryStrToFloat(l.substr(name.size() + 2), v)) return std::nan("");
    return v;
  }
};
using TSearchRun = TSearchRunOf<TSearchTestHost>;

}  // namespace qv::test
