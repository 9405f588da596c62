// The chart analysis window ("Chart Draw") on a real X display, after a
// real run of an example model, driven with real input:
// - View Data after Catch Data: the data sheet holds the drawn data alone,
//   titled "X" and "Y", nothing of the results that were there;
// - an optimisation model's points whose objective raises are left out of
//   the drawing and its copied data;
// - Print goes through the print dialog, and a cancelled dialog leaves the
//   file an earlier print wrote as it was;
// - a right click whose popup menu Escape closes leaves no drag behind:
//   moving the mouse scrolls nothing, and a drag zooms and a reverse drag
//   undoes the zoom.
// Each step waits for the state the next one needs: a menu open before its
// keys, gone before the next press (an open menu takes the press), a
// picture settled before it is compared.
// Pictures of the windows are kept in the session folders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "DesktopSession.h"
#include "SheetWindowSupport.h"

namespace qv::desktop {
namespace {

const std::string kLinear = "Regression Curve Fit/Linear Fit.mff";

bool Coloured(int r, int g, int b) { return std::max({r, g, b}) - std::min({r, g, b}) > 120; }

// Runs the model with F9 and waits for its results page: the result chart's
// coloured lines in the main window.
void RunModel(TDesktopSession& Session, const std::string& Main) {
  ASSERT_TRUE(Session.Focus(Main));
  Session.Key("F9");
  ASSERT_TRUE(WaitUntil(
      [&] {
        const TPicture p = Session.WindowPicture(Main);
        return !p.Empty() && p.Count(Coloured, 0, p.Height / 2) > 300;
      },
      kWaitMs))
      << "no results page";
}

// Program › 2D-3D Analysis (the menu bar's third menu, its last item); the
// window, or empty.
std::string OpenChartWindow(TDesktopSession& Session, const std::string& Main) {
  if (!Session.OpenMenu(Main, 2)) return {};
  Session.Key("Up");
  Session.Key("Return");
  return Session.WaitWindow("^Chart Draw$");
}

// The chart's line (red) and the highlight of a chosen list row or of the
// progress bar (blue).
bool Red(int r, int g, int b) { return r > 200 && g < 60 && b < 60; }
bool Highlight(int r, int, int b) { return b > 150 && r < 100; }

// The first fixed parameter moved to the active list and drawn (Enter);
// waits until the window shows the line drawn: the chart alone, without
// the lists and the progress bar shown while the points are computed. The
// focus starts on the "2-3 D Chart" button; past "Inspector" and the fixed
// list (its first parameter chosen) lies "Go Down". (A window not painted
// yet shows what lay below it: the main window's result chart, red lines
// and all.)
void DrawFirstParameter(TDesktopSession& Session, const std::string& Chart) {
  ASSERT_TRUE(WaitUntil(
      [&] {
        const TPicture p = Session.WindowPicture(Chart);
        return !p.Empty() && p.Count(Red) == 0;
      },
      kWaitMs))
      << "the chart analysis window shows a line before it drew one";
  ASSERT_TRUE(Session.Focus(Chart));
  for (int i = 0; i < 3; ++i) Session.Key("Tab");
  Session.Key("space");
  Session.Key("Return");
  ASSERT_TRUE(WaitUntil(
      [&] {
        const TPicture p = Session.WindowPicture(Chart);
        return !p.Empty() && p.Count(Red) > 100 && p.Count(Highlight) == 0;
      },
      kWaitMs))
      << "no line drawn";
}

// The middle of the chart's plot area: the rectangle that its axes span.
// The left axis lies in the column with the most black pixels, the bottom
// axis in the row with the most (or the plot's black top edge, as long);
// each runs black from the corner where they meet, but for the few pixels
// where the chart's line crosses it. The other edges of the plot can be
// grid lines, dashed, where an axis ends on a tick. The grid lines, labels
// and line cut the plot's grey into cells that can be smaller than the
// grey margin beside the axes, so the picture's largest grey area can lie
// outside the plot, at the window's edge. (-1, -1) when the picture shows
// no axes.
std::pair<int, int> PlotMiddle(const TPicture& P) {
  const auto black = [](int r, int g, int b) { return r + g + b < 60; };
  int column = -1, row = -1, most = 0;
  for (int x = 0; x < P.Width; ++x)
    if (const int n = P.Count(black, x, 0, x + 1, P.Height); n > most) most = n, column = x;
  most = 0;
  for (int y = 0; y < P.Height; ++y)
    if (const int n = P.Count(black, 0, y, P.Width, y + 1); n > most) most = n, row = y;
  if (column < 0 || row < 0) return {-1, -1};
  // The black line through At along a line of Size pixels, gaps of up to 8
  // pixels bridged: its first and last pixel.
  const auto line = [](int Size, int At, const std::function<bool(int)>& Black) {
    int first = At, last = At;
    for (int i = At - 1, gap = 0; i >= 0 && gap <= 8; --i)
      gap = Black(i) ? (first = i, 0) : gap + 1;
    for (int i = At + 1, gap = 0; i < Size && gap <= 8; ++i)
      gap = Black(i) ? (last = i, 0) : gap + 1;
    return std::make_pair(first, last);
  };
  const auto [top, bottom] =
      line(P.Height, row, [&](int y) { return P.Brightness(column, y) < 60; });
  const auto [left, right] =
      line(P.Width, column, [&](int x) { return P.Brightness(x, row) < 60; });
  if (bottom - top < 100 || right - left < 100) return {-1, -1};
  return {(left + right) / 2, (top + bottom) / 2};
}

// The chart window's plot middle once the window shows a chart; (-1, -1)
// when it showed none within kWaitMs.
std::pair<int, int> WaitPlotMiddle(TDesktopSession& Session, const std::string& Chart) {
  std::pair<int, int> at{-1, -1};
  WaitUntil([&] { return (at = PlotMiddle(Session.WindowPicture(Chart))).first >= 0; }, kWaitMs);
  return at;
}

// The chart's popup menu (a right click into its plot area) and its item
// Steps down from the top.
void ChartMenuItem(TDesktopSession& Session, const std::string& Chart, int Steps) {
  const auto [x, y] = WaitPlotMiddle(Session, Chart);
  ASSERT_GE(x, 0) << "no chart";
  Session.Click(Chart, x, y, 1, 3);
  ASSERT_FALSE(Session.WaitPopUp().empty()) << "no popup menu on the chart";
  for (int i = 0; i < Steps; ++i) Session.Key("Down");
  Session.Key("Return");
}

TEST(ChartWindow, ViewDataAfterCatchDataShowsOnlyTheNewData) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-chart-view-data");
  ASSERT_TRUE(session.Ok()) << session.Error();
  ASSERT_GT(session.Start(QuorvaneProgram(), {ExamplesFolder() + kLinear}), 0);
  const std::string main = session.WaitWindow("^Quorvane - .*Linear Fit");
  ASSERT_FALSE(main.empty());
  ASSERT_NO_FATAL_FAILURE(RunModel(session, main));

  // Catch Data: the result text's popup menu (the text is the results
  // page's largest white area), its item above the last.
  ASSERT_TRUE(session.ClickArea(main, 3));
  ASSERT_FALSE(session.WaitPopUp().empty()) << "no popup menu on the result text";
  session.Key("Up");
  session.Key("Up");
  session.Key("Return");
  const std::string sheet = session.WaitWindow("^Quorvane SpreadSheet - \\[Untitled\\]$");
  ASSERT_FALSE(sheet.empty()) << "Catch Data showed no sheet";
  // The program gives the sheet the keyboard once it is shown: a key meant
  // for another window before then can reach the sheet.
  ASSERT_TRUE(session.WaitFocus(sheet)) << "the sheet did not take the keyboard";
  // Beside the main window, as a user would move it.
  session.XDo({"windowmove", "--sync", sheet, "420", "380"});
  session.WindowPicture(sheet, session.Folder() + "/catch-data.png");

  const std::string chart = OpenChartWindow(session, main);
  ASSERT_FALSE(chart.empty()) << "no chart analysis window";
  ASSERT_NO_FATAL_FAILURE(DrawFirstParameter(session, chart));
  // "View Data", the third item: the sheet, raised above the chart window,
  // shows the drawn data. (The program gives the sheet the keyboard too,
  // which goes back to the modal chart window: a key pressed before the
  // program has done so can reach the sheet.)
  ASSERT_NO_FATAL_FAILURE(ChartMenuItem(session, chart, 3));
  ASSERT_TRUE(WaitUntil([&] { return session.Above(sheet, chart); }, kWaitMs))
      << "View Data did not show the sheet";
  EXPECT_FALSE(session.WaitWindow("^Quorvane SpreadSheet - \\[Untitled\\]$").empty());

  // The chart window is modal: closed with Escape, then the sheet's cells
  // copied.
  ASSERT_TRUE(session.Focus(chart));
  session.Key("Escape");
  ASSERT_TRUE(session.WaitWindowGone("^Chart Draw$"));
  session.WindowPicture(sheet, session.Folder() + "/view-data.png");
  const std::string text = CopyCells(session, sheet, 3, 6);
  ASSERT_FALSE(text.empty()) << "nothing copied";
  // Six rows of three cells: "X", "Y" and numbers; the third column empty;
  // nothing of the results (the merged "y", "Obs. y", "Cal. y").
  std::istringstream lines(text);
  std::string line;
  int rows = 0;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> cells(1);
    for (char c : line)
      if (c == '\t')
        cells.emplace_back();
      else
        cells.back() += c;
    ASSERT_EQ(cells.size(), 3u) << line;
    if (rows == 0) {
      EXPECT_EQ(cells[0], "X");
      EXPECT_EQ(cells[1], "Y");
    } else {
      char* end = nullptr;
      std::strtod(cells[0].c_str(), &end);
      EXPECT_TRUE(!cells[0].empty() && *end == 0) << line;
      std::strtod(cells[1].c_str(), &end);
      EXPECT_TRUE(!cells[1].empty() && *end == 0) << line;
    }
    EXPECT_EQ(cells[2], "") << line;
    ++rows;
  }
  EXPECT_EQ(rows, 6) << text;
  EXPECT_EQ(text.find("Obs."), std::string::npos) << text;
}

// An optimisation model whose objective raises below x = 1: after a run,
// the window's default range (half to twice the best x, about 0.55 to 2.2)
// draws the objective where it can be computed; the points below 1 have no
// value (Copy Data writes them as not computable), so the best is the
// least computed value, not a 0 at x = 0.55.
TEST(ChartWindow, OptimisationPointsWhoseObjectiveRaisesAreLeftOut) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-chart-ln");
  ASSERT_TRUE(session.Ok()) << session.Error();
  const std::string model = session.Folder() + "/Log.mff";
  {
    std::ofstream out(model);
    out << "title Log;\nparameters x [1.1, 3];\nminimum = true;\nfunctions;\nln(x - 1) + 5;\n";
  }
  const std::string main = session.StartMainWindow({model}, ".*Log");
  ASSERT_FALSE(main.empty()) << session.Error();
  session.Key("F9");
  // The run has ended when its report says it finished (the result text,
  // the results page's largest white area, read through the clipboard).
  ASSERT_FALSE(session.AreaText(main, {"====== Finished ======"}).empty()) << "the run did not end";
  const std::string chart = OpenChartWindow(session, main);
  ASSERT_FALSE(chart.empty()) << "no chart analysis window";
  ASSERT_NO_FATAL_FAILURE(DrawFirstParameter(session, chart));
  session.WindowPicture(chart, session.Folder() + "/chart-ln.png");
  // "Copy Data", the second item: X and Y of each point.
  ASSERT_NO_FATAL_FAILURE(ChartMenuItem(session, chart, 2));
  std::string text;
  ASSERT_TRUE(WaitUntil(
      [&] {
        text = session.ClipboardText();
        return text.rfind("X\tY", 0) == 0;
      },
      kWaitMs))
      << text;
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  int points = 0, left = 0;
  double best = 1e300;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const double x = std::strtod(line.c_str(), nullptr);
    const std::string y = line.substr(tab + 1);
    ++points;
    if (x <= 1) {
      EXPECT_EQ(y, "not computable") << line;
      ++left;
    } else {
      char* end = nullptr;
      const double v = std::strtod(y.c_str(), &end);
      EXPECT_TRUE(!y.empty() && *end == 0) << line;
      EXPECT_NEAR(v, std::log(x - 1) + 5, 1e-4 * std::fabs(v) + 1e-4) << line;
      best = std::min(best, v);
    }
  }
  EXPECT_EQ(points, 31);
  EXPECT_GT(left, 0);
  EXPECT_LT(best, 5);  // the least computed value, below every point's 5 near x = 2
  ASSERT_TRUE(session.Focus(chart));
  session.Key("Escape");
  EXPECT_TRUE(session.WaitWindowGone("^Chart Draw$"));
}

TEST(ChartWindow, PrintOpensTheDialogAndOverwritesNothing) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-chart-print");
  ASSERT_TRUE(session.Ok()) << session.Error();
  ASSERT_GT(session.Start(QuorvaneProgram(), {ExamplesFolder() + kLinear}), 0);
  const std::string main = session.WaitWindow("^Quorvane - .*Linear Fit");
  ASSERT_FALSE(main.empty());

  // The model printed to a PDF file first (File › Print, its fifth item;
  // the dialog's file name is the second Tab away).
  ASSERT_TRUE(session.OpenMenu(main, 0));
  for (int i = 1; i < 5; ++i) session.Key("Down");
  session.Key("Return");
  std::string dialog = session.WaitWindow("^Print$");
  ASSERT_FALSE(dialog.empty()) << "no print dialog for the model";
  ASSERT_TRUE(session.Focus(dialog));
  const std::string pdf = session.Folder() + "/model.pdf";
  session.Key("Tab");
  session.Key("Tab");
  ASSERT_TRUE(session.TypeLine(pdf)) << "the file name was not taken";
  session.Key("Return");
  ASSERT_TRUE(session.WaitWindowGone("^Print$"));
  std::string printed;
  ASSERT_TRUE(WaitUntil(
      [&] {
        printed = FileBytes(pdf);
        return printed.find("%%EOF") != std::string::npos;
      },
      kWaitMs))
      << "the model was not printed";

  ASSERT_NO_FATAL_FAILURE(RunModel(session, main));
  const std::string chart = OpenChartWindow(session, main);
  ASSERT_FALSE(chart.empty()) << "no chart analysis window";
  ASSERT_NO_FATAL_FAILURE(DrawFirstParameter(session, chart));
  session.WindowPicture(chart, session.Folder() + "/chart.png");
  // "Print", the fourth item: the print dialog asks; cancelled, nothing is
  // written.
  ASSERT_NO_FATAL_FAILURE(ChartMenuItem(session, chart, 4));
  dialog = session.WaitWindow("^Print$");
  ASSERT_FALSE(dialog.empty()) << "the chart printed without the print dialog";
  EXPECT_TRUE(WaitUntil(
      [&] {
        const TPicture p = session.WindowPicture(dialog, session.Folder() + "/print-dialog.png");
        return p.Count([](int r, int g, int b) { return r + g + b > 600; }) > 1000;
      },
      kWaitMs));
  ASSERT_TRUE(session.Focus(dialog));
  session.Key("Escape");
  ASSERT_TRUE(session.WaitWindowGone("^Print$"));
  // The chart window answers again (Escape closes it), so a print after
  // the dialog has run.
  ASSERT_TRUE(session.Focus(chart));
  session.Key("Escape");
  ASSERT_TRUE(session.WaitWindowGone("^Chart Draw$")) << "the chart window did not answer";
  EXPECT_EQ(FileBytes(pdf), printed) << "the earlier print's file was written over";
}

// The plot is found between its axes, also where the grey margin beside
// them, at the window's edge, is larger than any cell of the grid (a drag
// from there would start outside the chart), and where a dashed grid line
// stands on the plot's right edge.
TEST(ChartWindow, ThePlotIsFoundBetweenItsAxes) {
  TPicture p;
  p.Width = 400;
  p.Height = 300;
  p.Rgb.assign(std::size_t(p.Width * p.Height * 3), 0xC0);
  auto set = [&](int x, int y, unsigned char v) {
    unsigned char* q = &p.Rgb[(std::size_t(y) * std::size_t(p.Width) + std::size_t(x)) * 3];
    q[0] = q[1] = q[2] = v;
  };
  // The axes from (90, 20) down to (90, 280) and across to (380, 280), a
  // black line along the top; grid lines every 50 pixels in dark grey,
  // dashed, the last on the right edge.
  for (int x = 90; x <= 380; ++x) set(x, 20, 0), set(x, 280, 0);
  for (int y = 20; y <= 280; ++y) set(90, y, 0);
  for (int g = 140; g <= 380; g += 60)
    for (int y = 21; y < 280; y += 2) set(g, y, 0x80);
  // The line crosses the left axis; a label stands above it.
  set(90, 100, 0xFF), set(90, 101, 0xFF);
  for (int y = 2; y < 10; ++y) set(90, y, 0);
  for (int g = 70; g < 280; g += 50)
    for (int x = 91; x < 380; x += 2) set(x, g, 0x80);
  EXPECT_LT(p.AreaMiddle(0xC0, 0xC0, 0xC0, 40).first, 90) << "the margin is the largest grey";
  EXPECT_EQ(PlotMiddle(p), std::make_pair(235, 150));
}

// The right press opens the popup menu, which takes the release; the
// scroll the press started ends with it.
TEST(ChartWindow, ARightClickClosedWithEscapeLeavesNoDragBehind) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-chart-right-click");
  ASSERT_TRUE(session.Ok()) << session.Error();
  ASSERT_GT(session.Start(QuorvaneProgram(), {ExamplesFolder() + kLinear}), 0);
  const std::string main = session.WaitWindow("^Quorvane - .*Linear Fit");
  ASSERT_FALSE(main.empty());
  ASSERT_NO_FATAL_FAILURE(RunModel(session, main));
  const std::string chart = OpenChartWindow(session, main);
  ASSERT_FALSE(chart.empty()) << "no chart analysis window";
  ASSERT_NO_FATAL_FAILURE(DrawFirstParameter(session, chart));
  const TPicture drawn = session.SettledPicture(chart, session.Folder() + "/drawn.png");
  ASSERT_FALSE(drawn.Empty()) << "the chart window did not settle";
  const auto [x, y] = PlotMiddle(drawn);
  ASSERT_GE(x, 0) << "no plot area";
  // A right click there, its menu closed with Escape (the menu holds the
  // keyboard while it is open); once it has gone, the window shows the
  // picture drawn again where the menu stood.
  auto rightClickAndEscape = [&] {
    session.Click(chart, x, y, 1, 3);
    ASSERT_FALSE(session.WaitPopUp().empty()) << "no popup menu on a right click";
    session.Key("Escape");
    ASSERT_TRUE(session.WaitNoPopUp()) << "Escape left the popup menu open";
  };
  auto showsDrawn = [&](const std::string& Png) {
    return WaitUntil(
        [&] { return session.WindowPicture(chart, session.Folder() + "/" + Png) == drawn; },
        kWaitMs);
  };
  ASSERT_NO_FATAL_FAILURE(rightClickAndEscape());
  EXPECT_TRUE(showsDrawn("after-menu.png")) << "the right click changed the chart";

  // The pointer wanders over the plot: nothing moves. The program has taken
  // every move once the menu of the next right click has come, which it
  // takes after them.
  for (int i = 1; i <= 6; ++i)
    session.MovePointer({"--window", chart, std::to_string(x - 10 * i), std::to_string(y + 7 * i)});
  ASSERT_NO_FATAL_FAILURE(rightClickAndEscape());
  EXPECT_TRUE(showsDrawn("after-escape.png"))
      << "the mouse scrolled the chart (drawn.png, after-escape.png)";

  // A drag towards the lower right zooms in; one towards the upper left
  // undoes it, back to the picture drawn.
  session.Drag(chart, x - 40, y - 30, chart, x + 40, y + 30);
  TPicture zoomed;
  EXPECT_TRUE(WaitUntil(
      [&] {
        zoomed = session.WindowPicture(chart, session.Folder() + "/zoomed.png");
        return !zoomed.Empty() && !(zoomed == drawn);
      },
      kWaitMs))
      << "the drag did not zoom";
  session.Drag(chart, x + 40, y + 30, chart, x - 40, y - 30);
  EXPECT_TRUE(showsDrawn("unzoomed.png"))
      << "the reverse drag did not undo the zoom (drawn.png, unzoomed.png)";
}

}  // namespace
}  // namespace qv::desktop
