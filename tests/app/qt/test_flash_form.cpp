// The splash and about window: the six surface formulas over the 51 x 51
// grid, a surface drawn at random each time, and closing by key or click.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <cmath>
#include <set>

#include "app/FlashUnit.h"
#include "chart/PlotSurfa.h"
#include "chart/qt/ChartWidget.h"
#include "platform/gui/QtServices.h"

namespace qv {
namespace {

// The suite only installs the Qt services, once, before any window is built; each test constructs
// its own TFlashForm.
class FlashFormTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InstallQtServices(); }
};

// Each case pins SurfaceValue at one point against the formula written out by hand, so the 1e-12
// tolerance leaves room only for rounding.
TEST_F(FlashFormTest, FormulasAtKnownPoints) {
  struct Case {
    int Formula;
    double A, X, Z, Y;
  } cases[] = {
      {0, 5, 1, 2, 1 + 1 + 5 * std::sin(2.0)},
      {1, 7, 1, 2, 1 + 1 + 7 * std::sin(3.0)},
      {2, 7, 1, 2, 1 + 9 + 7 * std::sin(3.0)},
      {3, 0, 0, 0, 0},  // sin(0)^2 - 0.5 over 1, plus 0.5
      {3, 0, 3, 0, (std::sin(3.0) * std::sin(3.0) - 0.5) / std::pow(1.009, 2) + 0.5},
      {4, 0, 1, 1, (std::pow(std::sin(std::sqrt(2.0)), 2) - 0.5) / std::pow(1.2, 2) + 0.5},
      {5, 0, 1, 0, (std::pow(std::sin(1.0), 2) - 0.5 * std::sin(1.0)) / std::pow(1.001, 2) + 0.5},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(TFlashForm::SurfaceValue(c.Formula, c.A, c.X, c.Z), c.Y, 1e-12) << c.Formula;
}

// Row i and column j of the grid stand for x = 0.12·i − 3 and z = 0.12·j − 3, so index 0 is −3,
// index 50 is 3 and index 25 is 0; for example, s[25][10] is the value at x = 0, z = −1.8.
TEST_F(FlashFormTest, SurfaceCoversTheGridFromMinusThreeToThree) {
  TFlashForm form(nullptr, false);
  const auto& s = form.Surface();
  ASSERT_EQ(s.size(), 51u);
  ASSERT_EQ(s[0].size(), 51u);
  // The random draw must stay within its range: formula 0 to 5, amplitude from 5 up to but not
  // including 15.
  EXPECT_GE(form.Formula(), 0);
  EXPECT_LE(form.Formula(), 5);
  EXPECT_GE(form.Amplitude(), 5);
  EXPECT_LT(form.Amplitude(), 15);
  EXPECT_DOUBLE_EQ(s[0][50], TFlashForm::SurfaceValue(form.Formula(), form.Amplitude(), -3, 3));
  EXPECT_DOUBLE_EQ(
      s[25][10],
      TFlashForm::SurfaceValue(
          form.Formula(), form.Amplitude(), 0.12 * 25 - 3,
          0.12 * 10 - 3));  // The chart holds it as one surface series: X = i, Y = y, Z = j.
  const TCustomChart& chart = form.findChild<TChartWidget*>("FlashChart")->Chart();
  ASSERT_EQ(chart.SeriesCount(), 1);
  const auto* surface = dynamic_cast<const TSurfaceSeries*>(&chart.GetSeries(0));
  ASSERT_NE(surface, nullptr);
  ASSERT_EQ(surface->Count(), 51 * 51);
  // The series is flattened row by row, 51 points a row, so the point for s[25][10] sits at 25·51
  // + 10 = 1285.
  const int k = 25 * 51 + 10;
  EXPECT_EQ(surface->GetXValue(k), 25);
  EXPECT_EQ(surface->GetYValue(k), s[25][10]);
  EXPECT_FALSE(surface->Pen().Visible());
}

// The draws are random, so six windows are only required to show more than one distinct formula
// and amplitude pair, not six different ones.
TEST_F(FlashFormTest, SurfacesDifferFromWindowToWindow) {
  std::set<std::pair<int, double>> drawn;
  for (int i = 0; i < 6; ++i) {
    TFlashForm form(nullptr, false);
    drawn.insert({form.Formula(), form.Amplitude()});
  }
  EXPECT_GT(drawn.size(), 1u);
}

// The second constructor argument picks the splash: false gives the titled about box with Shape1
// hidden, true shows Shape1 and drops the frame.
TEST_F(FlashFormTest, AboutBoxAndSplashLook) {
  TFlashForm about(nullptr, false);
  EXPECT_EQ(about.windowTitle().toStdString(), "About Quorvane");
  EXPECT_EQ(about.size(), QSize(352, 412));
  EXPECT_TRUE(about.findChild<QWidget*>("Shape1")->isHidden());
  auto* name = about.findChild<QLabel*>("Label1");
  auto* shadow = about.findChild<QLabel*>("Label2");
  EXPECT_EQ(name->text().toStdString(), "Quorvane");
  // The shadow label sits 5 pixels to the right of the name label.
  EXPECT_EQ(shadow->x(), name->x() + 5);
  TFlashForm splash(nullptr, true);
  EXPECT_FALSE(splash.findChild<QWidget*>("Shape1")->isHidden());
  EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
}

// Esc and Enter close the window whether they reach the window or its
// picture (the chart, which takes the focus); a click on a text or on the
// picture closes it too.
TEST_F(FlashFormTest, EnterEscapeAndClickClose) {
  // An empty target sends the key to the form itself, since *target is false for "".
  for (const char* target : {"", "FlashChart"}) {
    for (int key : {int(Qt::Key_Escape), int(Qt::Key_Return), int(Qt::Key_Enter)}) {
      TFlashForm form(nullptr, false);
      form.show();
      QApplication::processEvents();
      ASSERT_TRUE(form.isVisible());
      QWidget* to = *target ? form.findChild<QWidget*>(target) : &form;
      ASSERT_NE(to, nullptr);
      QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
      // sendEvent delivers at once, so the visibility check needs no pass of the event loop.
      QApplication::sendEvent(to, &e);
      EXPECT_FALSE(form.isVisible()) << key << " to " << target;
    }
  }
  for (const char* target : {"Label9", "FlashChart"}) {
    TFlashForm form(nullptr, false);
    form.show();
    QApplication::processEvents();
    QWidget* to = form.findChild<QWidget*>(target);
    ASSERT_NE(to, nullptr);
    // Mouse presses on a scroll area such as the chart land in its viewport, so the press goes
    // there.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(to)) to = area->viewport();
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(to, &e);
    EXPECT_FALSE(form.isVisible()) << target;
  }
}

}  // namespace
}  // namespace qv
