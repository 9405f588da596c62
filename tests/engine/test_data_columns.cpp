// The data of a model kept once: the columns read from a data set are the
// input and target columns of the function fitted, the report's observed
// column and what a fit keeps of each function, all holding the same
// numbers; a holder that changes its column gets a copy of its own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/FitSettings.h"
#include "engine/RandomValues.h"
#include "engine/RunController.h"
#include "test_front_support.h"

namespace qv {
namespace {

TEST(DataColumns, CopiesShareAndAChangeCopiesFirst) {
  TDataColumn a(Double1Array{1, 2, 3});
  const TDataColumn b = a;
  EXPECT_EQ(a.data(), b.data());  // one set of values
  const std::shared_ptr<const Double1Array> kept = a.Shared();
  a.Mutable()[0] = 9;
  EXPECT_EQ(a, (Double1Array{9, 2, 3}));
  EXPECT_EQ(b, (Double1Array{1, 2, 3}));  // the other holders keep theirs
  EXPECT_EQ(*kept, (Double1Array{1, 2, 3}));
  const double* own = a.data();
  a.Mutable()[1] = 8;  // no other holder now: changed in place
  EXPECT_EQ(a.data(), own);
  EXPECT_EQ(a, (Double1Array{9, 8, 3}));

  // Values held outside the engine are never changed through a column.
  const auto outside = std::make_shared<const Double1Array>(Double1Array{5, 6});
  TDataColumn c(outside);
  EXPECT_EQ(c.data(), outside->data());
  c.Mutable()[1] = 7;
  EXPECT_EQ(*outside, (Double1Array{5, 6}));
  EXPECT_EQ(c, (Double1Array{5, 7}));

  const TDataColumn none;
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.Values(), Double1Array{});
  EXPECT_TRUE(none.Shared() && none.Shared()->empty());
}

// A fit by two functions of a data file: every place that shows the data
// holds the values read, not a copy of them.
TEST(DataColumns, TheValuesReadAreKeptOnce) {
  fronttest::FixLocale();
  TEngineState S;
  SeedEngineRandom(S, 3);
  TRecordingFitHost host;
  host.Options.SetChecked(TSettingName::StopByMaxIterations, true);
  host.Options.SetText(TSettingName::MaxIterations, "2");
  TRunController run(S, host);
  ASSERT_TRUE(run.Run(fronttest::Lines("variables x, y, z;\nparameters a [0, 5], b [0, 5];\n"
                                       "function y = a*x+b;\nfunction z = a*x-b;\n"
                                       "datafile three_columns.csv;\n"),
                      host.Options, fronttest::DataDir()));
  ASSERT_EQ(run.Outcome(), TRunOutcome::roSearched);
  const Column2Array& read = S.Model.DataColumns[0];
  ASSERT_EQ(read.size(), 3u);
  ASSERT_EQ(read[1].size(), 12u);
  EXPECT_EQ(read[1][3], 10);
  // The last function fitted z: its target is z's column, its inputs x and y.
  EXPECT_EQ(S.Model.TargetData[0][0].data(), read[2].data());
  EXPECT_EQ(S.Model.InputData[0][0].data(), read[0].data());
  EXPECT_EQ(S.Model.InputData[0][1].data(), read[1].data());
  // The report's observed column and each function's kept values.
  const TResultReport& report = run.Report();
  ASSERT_EQ(report.Columns.size(), 2u);
  EXPECT_EQ(report.Columns[0].Values->data(), read[2].data());
  const auto& results = run.FunctionResults();
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].Observed.data(), read[1].data());
  EXPECT_EQ(results[1].Observed.data(), read[2].data());
  EXPECT_EQ(results[1].Calculated.data(), report.Columns[1].Values->data());
  EXPECT_EQ(results[1].Calculated.size(), 12u);
  // The best member's values themselves are the search's own.
  EXPECT_NE(results[1].Calculated.data(), S.Pop.BestCalculated[0][0].data());
  EXPECT_EQ(results[1].Calculated, S.Pop.BestCalculated[0][0]);
}

// Rows in the model's text are read where they stand, as the same rows in
// its lines are; once read they leave the prepared text, and a resumed run,
// which reads the model again, keeps them.
TEST(DataColumns, RowsInTheModelTextAreReadInPlaceAndKeptOnResume) {
  fronttest::FixLocale();
  std::string text =
      "title Rows;\r\nvariables x, y;\r\nparameters a [0, 5], b [0, 5];\r\n"
      "function y = a*x+b;\r\ndata;\r\n";
  for (int k = 0; k < 300; ++k)
    text += std::to_string(k * 0.25) + (k % 3 ? " " : "\t") + std::to_string(2 * k + 1) +
            (k % 5 ? "\r\n" : " // note\r\n\r\n");
  auto run = [&](TEngineState& S, TRecordingFitHost& host, bool whole) {
    SeedEngineRandom(S, 3);
    host.Options.SetChecked(TSettingName::StopByMaxIterations, true);
    host.Options.SetText(TSettingName::MaxIterations, "2");
    auto controller = std::make_unique<TRunController>(S, host);
    TStringList lines;
    lines.SetText(text);
    EXPECT_TRUE(whole ? controller->RunText(text, host.Options)
                      : controller->Run(lines.ToVector(), host.Options));
    EXPECT_EQ(controller->Outcome(), TRunOutcome::roSearched);
    return controller;
  };
  TEngineState byLines, byText;
  TRecordingFitHost linesHost, textHost;
  const auto a = run(byLines, linesHost, false);
  const auto b = run(byText, textHost, true);
  ASSERT_EQ(byText.Model.PointCount, (Integer1Array{300}));
  EXPECT_EQ(byText.Model.DataColumns, byLines.Model.DataColumns);
  EXPECT_EQ(b->Report().AllLines().back(), a->Report().AllLines().back());
  EXPECT_EQ(byText.Pop.BestPosition, byLines.Pop.BestPosition);

  // The rows left the prepared text; the statements stay.
  const TWorkLines& work = byText.Model.WorkLines();
  EXPECT_TRUE(work.TailTaken());
  EXPECT_EQ(work.Count(), 5);
  EXPECT_EQ(work[4], "data;");

  // Resumed, the model is read again with the same rows.
  const Column2Array before = byText.Model.DataColumns[0];
  ASSERT_TRUE(b->Resume(textHost.Options));
  EXPECT_EQ(b->Outcome(), TRunOutcome::roSearched);
  ASSERT_EQ(byText.Model.PointCount, (Integer1Array{300}));
  EXPECT_EQ(byText.Model.DataColumns[0], before);
  EXPECT_EQ(byText.Model.TargetData[0][0].data(), before[1].data());
  EXPECT_EQ(b->Report().Rows, 300);
}

}  // namespace
}  // namespace qv
