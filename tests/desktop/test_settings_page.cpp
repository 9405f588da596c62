// The main window's settings with real input: the "Algorithms" group stays
// under the mouse while the user switches the algorithm with clicks (the
// checked item's dot is found in the window's picture), and an exclusive
// model's gene coding holds for its own runs only ("Ordering", then
// "Sensor Calibration" fits with real genes; the report is read back
// through the clipboard). Pictures are kept in the session folders.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "DesktopSession.h"
#include "MainWindowSupport.h"

namespace qv::desktop {
namespace {

struct TDot {
  int X = 0, Y = 0;
  bool operator==(const TDot& o) const { return X == o.X && Y == o.Y; }
};

// The topmost dot of a checked radio button in the picture: a small filled
// dark square (4 to 9 pixels wide and high, at least 3/5 of it dark) with
// light pixels all round, two pixels off; none when there is no such dot.
// The algorithm choice is the topmost radio group of the settings page.
// With Column, only dots whose middle lies within two pixels of it count
// (the group's buttons stand one above the other).
std::optional<TDot> TopRadioDot(const TPicture& P, std::optional<int> Column = std::nullopt) {
  constexpr int kDark = 300, kLight = 450;
  std::vector<char> seen(std::size_t(P.Width) * std::size_t(P.Height), 0);
  std::optional<TDot> top;
  for (int y = 0; y < P.Height; ++y)
    for (int x = 0; x < P.Width; ++x) {
      if (seen[std::size_t(y) * P.Width + x] || P.Brightness(x, y) >= kDark) continue;
      // The dark pixels joined to this one.
      int left = x, right = x, upper = y, lower = y, count = 0;
      std::vector<std::pair<int, int>> todo{{x, y}};
      seen[std::size_t(y) * P.Width + x] = 1;
      while (!todo.empty()) {
        const auto [cx, cy] = todo.back();
        todo.pop_back();
        ++count;
        left = std::min(left, cx);
        right = std::max(right, cx);
        upper = std::min(upper, cy);
        lower = std::max(lower, cy);
        for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
          const int nx = cx + dx, ny = cy + dy;
          if (!P.Contains(nx, ny) || seen[std::size_t(ny) * P.Width + nx] ||
              P.Brightness(nx, ny) >= kDark)
            continue;
          seen[std::size_t(ny) * P.Width + nx] = 1;
          todo.push_back({nx, ny});
        }
      }
      const int w = right - left + 1, h = lower - upper + 1;
      if (w < 4 || h < 4 || w > 9 || h > 9 || std::abs(w - h) > 2 || count * 5 < w * h * 3)
        continue;
      bool ring = true;
      for (int rx = left - 2; rx <= right + 2 && ring; ++rx)
        for (int ry : {upper - 2, lower + 2})
          ring = ring && P.Contains(rx, ry) && P.Brightness(rx, ry) > kLight;
      for (int ry = upper - 2; ry <= lower + 2 && ring; ++ry)
        for (int rx : {left - 2, right + 2})
          ring = ring && P.Contains(rx, ry) && P.Brightness(rx, ry) > kLight;
      if (!ring) continue;
      const TDot dot{(left + right) / 2, (upper + lower) / 2};
      if (Column && std::abs(dot.X - *Column) > 2) continue;
      if (!top || dot.Y < top->Y) top = dot;
    }
  return top;
}

// The middles of the unchecked radio buttons whose circles the picture's
// column X crosses, top to bottom: a run of 6 to 16 white pixels (the
// circle's inside) with a darker pixel (its rim) one or two pixels above
// and below it. A checked button's dot breaks its run.
std::vector<TDot> RadioCircles(const TPicture& P, int X) {
  std::vector<TDot> circles;
  if (X < 0 || X >= P.Width) return circles;
  auto white = [&](int y) { return P.Brightness(X, y) == 765; };
  auto rim = [&](int y) { return P.Contains(X, y) && P.Brightness(X, y) < 600; };
  for (int y = 0; y < P.Height;) {
    if (!white(y)) {
      ++y;
      continue;
    }
    int end = y;
    while (end < P.Height && white(end)) ++end;
    if (end - y >= 6 && end - y <= 16 && (rim(y - 1) || rim(y - 2)) && (rim(end) || rim(end + 1)))
      circles.push_back({X, (y + end - 1) / 2});
    y = end;
  }
  return circles;
}

// The settings file of the session: the keys of the main window's stored
// settings.
void WriteSettings(TDesktopSession& Session, const std::string& Lines) {
  const std::string folder = Session.Folder() + "/config/quorvane";
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/Quorvane.INI") << "[TFitForm]\n" << Lines;
}

// Switching the algorithm with the mouse leaves the "Algorithms" group
// where it was: clicking an item chooses the item under the mouse, and a
// second click at the same place chooses the same item. (The page centred
// each algorithm's panel anew, so the group moved under the mouse.)
TEST(SettingsPage, TheAlgorithmsGroupStaysUnderTheMouse) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-settings-layout");
  ASSERT_TRUE(session.Ok()) << session.Error();
  // A run refused for an empty population box shows the settings page, as
  // a user meets it.
  WriteSettings(session, "DESizeBox_Text=\n");
  const std::string model = ExamplesFolder() + "Regression Curve Fit/Linear Fit.mff";
  const std::string window = session.StartMainWindow({model}, ".*Linear Fit");
  ASSERT_FALSE(window.empty()) << session.Error();
  session.Key("F9");
  const std::string message = session.WaitWindow("^Information$");
  ASSERT_FALSE(message.empty()) << "the empty population box was not refused";
  ASSERT_TRUE(session.CloseWithReturn(message, "^Information$"));

  TPicture picture;
  std::optional<int> column;
  auto dot = [&] {
    std::optional<TDot> d;
    picture = session.WindowPicture(window);
    if (!picture.Empty()) d = TopRadioDot(picture, column);
    return d;
  };
  // The first dot the same in two pictures one after the other: a picture
  // taken while the window is still painted where the message stood, or
  // while the page is being drawn, can show something else. From then on
  // only the dots of the group's column count.
  std::optional<TDot> start, before;
  ASSERT_TRUE(WaitUntil(
      [&] {
        before = start;
        start = dot();
        return start && before && *start == *before;
      },
      kWaitMs))
      << "no checked algorithm on the settings page";
  column = start->X;
  EXPECT_TRUE(session.WindowScreenshot(window, session.Folder() + "/settings-de.png"));

  // Up the list from "Differential Evolution (DE)": the item above the
  // checked one (the nearest circle above its dot, in a picture that shows
  // the dot) is clicked, and must then be checked under the mouse.
  std::vector<TDot> dots{*start};
  for (int item = 0; item < 3; ++item) {
    const TDot from = dots.back();
    std::optional<TDot> now, click;
    ASSERT_TRUE(WaitUntil(
        [&] {
          click.reset();
          if (!((now = dot()) && *now == from)) return false;
          for (const TDot& circle : RadioCircles(picture, from.X))
            if (circle.Y < from.Y) click = circle;
          return click.has_value();
        },
        kWaitMs))
        << "no item above the one at " << from.Y;
    session.Click(window, click->X, click->Y);
    ASSERT_TRUE(WaitUntil([&] { return (now = dot()) && !(*now == from); }, kWaitMs))
        << "the click at " << click->Y << " checked no other item";
    EXPECT_EQ(now->X, from.X);
    EXPECT_LE(std::abs(now->Y - click->Y), 10) << "the item clicked moved away from the mouse";
    dots.push_back(*now);
  }
  EXPECT_TRUE(session.WindowScreenshot(window, session.Folder() + "/settings-zud.png"));
  // The four items lie at equal distances.
  EXPECT_EQ(dots[0].Y - dots[1].Y, dots[1].Y - dots[2].Y);
  EXPECT_EQ(dots[1].Y - dots[2].Y, dots[2].Y - dots[3].Y);

  // Back down, by clicking where each item was when it was chosen, twice:
  // the same item each time, at the same place.
  for (int item : {2, 1, 0, 3, 3, 1}) {
    SCOPED_TRACE(item);
    session.Click(window, dots[item].X, dots[item].Y);
    std::optional<TDot> now;
    EXPECT_TRUE(WaitUntil([&] { return (now = dot()).has_value() && *now == dots[item]; }, kWaitMs))
        << "a click on the item at " << dots[item].Y << " checked the one at "
        << (now ? now->Y : -1);
  }
  EXPECT_TRUE(session.WindowScreenshot(window, session.Folder() + "/settings-after.png"));
}

// "Ordering" (an exclusive model) runs the genetic algorithm on whole
// genes; "Sensor Calibration" opened next fits with the user's own choice,
// differential evolution on real values. (The switch stayed: the second
// model fitted whole numbers, c0 0 and c1 2.)
TEST(SettingsPage, AnExclusiveModelsCodingStaysWithItsModel) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-settings-exclusive");
  ASSERT_TRUE(session.Ok()) << session.Error();
  const std::string ordering = ExamplesFolder() + "Optimization/Ordering.mff";
  const std::string calibration = ExamplesFolder() + "Auto-calibration/Sensor Calibration.mff";
  const std::string window = session.StartMainWindow({ordering}, ".*Ordering");
  ASSERT_FALSE(window.empty()) << session.Error();
  session.Key("F9");
  // The report the results page shows, read through the clipboard.
  const std::string first = session.AreaText(window, {"====== Finished ======"});
  ASSERT_FALSE(first.empty()) << "the exclusive model's run did not report";
  EXPECT_NE(first.find("Algorithms: Genetic Algorithms"), std::string::npos) << first;
  EXPECT_EQ(ReportValue(first, "p1: "), 3) << first;

  // File, Open... (the second item), the model's name typed into the dialog.
  ASSERT_TRUE(session.OpenMenu(window, 0));
  session.Key("Down");
  session.Key("Return");
  const std::string open = session.WaitWindow("^Open$");
  ASSERT_FALSE(open.empty()) << "no open dialog";
  ASSERT_TRUE(session.Focus(open));
  session.Type(calibration);
  session.Key("Return");
  ASSERT_TRUE(session.WaitWindowGone("^Open$"));
  ASSERT_FALSE(session.WaitWindow("^Quorvane - .*Sensor Calibration").empty());
  ASSERT_TRUE(session.Focus(window));
  session.Key("F9");
  // The second model's report (its parameters c0 and c1): the first one's
  // may still stand when the run has not yet begun.
  const std::string second = session.AreaText(window, {"====== Output Results =====", "\nc1: "});
  ASSERT_FALSE(second.empty()) << "the second model's run did not report";
  EXPECT_TRUE(session.WindowScreenshot(window, session.Folder() + "/calibration.png"));
  EXPECT_NE(second.find("Algorithms: Differential Evoluation"), std::string::npos) << second;
  const double c1 = ReportValue(second, "c1: ");
  EXPECT_NEAR(c1, 2.1, 0.05) << second;
  EXPECT_NE(c1, std::round(c1)) << second;
}

}  // namespace
}  // namespace qv::desktop
