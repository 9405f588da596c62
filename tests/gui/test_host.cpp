// The widget host: event translation, exceptions kept out of Qt's loop,
// posted messages, timers, scroll bars and the caret.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <stdexcept>

#include "platform/gui/QtCanvas.h"
#include "platform/gui/QtHost.h"
#include "platform/gui/QtKeyPreview.h"

using namespace qv;

namespace {

// Records each call it gets as one line of text, so a test can compare Log with the exact order it
// expects; ThrowInPaint and ThrowInKey make Paint or KeyDown fail after logging.
class TProbeCore : public TControlCore {
 public:
  std::vector<std::string> Log;
  bool ThrowInPaint = false;
  bool ThrowInKey = false;
  // Keys the core uses (marks handled in KeyDown).
  std::vector<int> Takes;
  // Logs before it can throw, so a failed paint still shows in Log. Otherwise it fills the
  // rectangle blue, which the caret test reads back as 0x0000FF.
  void Paint(TCanvas& c, const TRect& r) override {
    Log.push_back("Paint");
    if (ThrowInPaint) throw std::runtime_error("paint failed");
    c.Brush.SetColor(clBlue);
    c.FillRect(r);
  }
  // Setting key to 0 is how the core marks a key handled. With VK_RETURN or VK_ESCAPE in Takes,
  // that key stays with the control and never reaches the dialog.
  void KeyDown(int& key, TShiftState s) override {
    Log.push_back("KeyDown " + std::to_string(key) + " " + std::to_string(s));
    if (ThrowInKey) throw std::runtime_error("key failed");
    for (int k : Takes)
      if (k == key) key = 0;
  }
  void KeyPress(char32_t& ch) override { Log.push_back("KeyPress " + std::to_string(int(ch))); }
  void MouseDown(TMouseButton b, TShiftState s, int x, int y) override {
    Log.push_back("MouseDown " + std::to_string(b) + " " + std::to_string(s) + " " +
                  std::to_string(x) + "," + std::to_string(y));
  }
  void Posted(int msg, std::intptr_t w, std::intptr_t) override {
    Log.push_back("Posted " + std::to_string(msg) + " " + std::to_string(w));
  }
  // Kills its own timer on the first tick, so a running timer adds one entry and not a stream of
  // them.
  void Timer(int id) override {
    Log.push_back("Timer " + std::to_string(id));
    Host()->KillTimer(id);
  }
  void Scroll(TScrollBarKind bar, TScrollCode code, int pos) override {
    Log.push_back("Scroll " + std::to_string(bar) + " " + std::to_string(code) + " " +
                  std::to_string(pos));
  }
};

// SetUp routes every exception the host catches into reports. TearDown removes the reporter so
// that later code cannot write into a fixture that is gone.
class HostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InstallQtGraphics(); }
  void SetUp() override {
    SetHostExceptionReporter([this](const std::string& m) { reports.push_back(m); });
  }
  void TearDown() override { SetHostExceptionReporter(nullptr); }
  std::vector<std::string> reports;
};

}  // namespace

TEST_F(HostTest, KeysBecomeVirtualKeysWithShiftBits) {
  struct Case {
    int qtKey;
    Qt::KeyboardModifiers mods;
    int vk;
    TShiftState shift;
  };
  // F5 is expected as VK_F1 + 4. With KeypadModifier, Enter gives the same VK_RETURN as Return,
  // and digit 5 gives VK_NUMPAD0 + 5. The Control key pressed alone still carries ssCtrl.
  const Case cases[] = {
      {Qt::Key_A, Qt::NoModifier, 'A', 0},
      {Qt::Key_A, Qt::ShiftModifier | Qt::ControlModifier, 'A', ssShift | ssCtrl},
      {Qt::Key_7, Qt::AltModifier, '7', ssAlt},
      {Qt::Key_F5, Qt::NoModifier, VK_F1 + 4, 0},
      {Qt::Key_PageDown, Qt::NoModifier, VK_NEXT, 0},
      {Qt::Key_Left, Qt::ShiftModifier, VK_LEFT, ssShift},
      {Qt::Key_Return, Qt::NoModifier, VK_RETURN, 0},
      {Qt::Key_Enter, Qt::KeypadModifier, VK_RETURN, 0},
      {Qt::Key_Delete, Qt::NoModifier, VK_DELETE, 0},
      {Qt::Key_5, Qt::KeypadModifier, VK_NUMPAD0 + 5, 0},
      {Qt::Key_Semicolon, Qt::NoModifier, VK_OEM_1, 0},
      {Qt::Key_BraceLeft, Qt::ShiftModifier, VK_OEM_4, ssShift},
      {Qt::Key_Control, Qt::ControlModifier, VK_CONTROL, ssCtrl},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(QtKeyToVirtualKey(k.qtKey, k.mods), k.vk) << k.qtKey;
    EXPECT_EQ(QtShiftState(k.mods), k.shift) << k.qtKey;
  }
  // Mouse buttons add their own bits with no key modifier, so LeftButton plus RightButton gives
  // ssLeft | ssRight.
  EXPECT_EQ(QtShiftState(Qt::NoModifier, Qt::LeftButton | Qt::RightButton), ssLeft | ssRight);
}

TEST_F(HostTest, KeyEventsReachTheCoreWithTypedCharacters) {
  TProbeCore core;
  TControlWidget w(&core);
  QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QApplication::sendEvent(&w, &a);
  QKeyEvent ctrlA(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, "");
  QApplication::sendEvent(&w, &ctrlA);
  QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  QApplication::sendEvent(&w, &ret);
  // Each press logs KeyDown and then KeyPress. Ctrl+A carries empty text yet yields KeyPress 1,
  // and its shift state logs as 4. Return's "\r" gives KeyPress 13.
  EXPECT_EQ(core.Log, (std::vector<std::string>{"KeyDown 65 0", "KeyPress 97", "KeyDown 65 4",
                                                "KeyPress 1", "KeyDown 13 0", "KeyPress 13"}));
}

// Escape and Enter that the focused control leaves reach its dialog: the
// cancel and the default button work whichever control has the focus; a
// control that uses the key keeps it.
TEST_F(HostTest, DialogKeysTheControlLeavesReachTheDialog) {
  struct TCase {
    int Key;
    std::vector<int> Takes;
    const char* Outcome;  // "default", "rejected" or "stays"
  };
  const TCase cases[] = {{Qt::Key_Return, {}, "default"},
                         {Qt::Key_Enter, {}, "default"},
                         {Qt::Key_Escape, {}, "rejected"},
                         {Qt::Key_Return, {VK_RETURN}, "stays"},
                         {Qt::Key_Escape, {VK_ESCAPE}, "stays"}};
  for (const TCase& c : cases) {
    QDialog dialog;
    TProbeCore core;
    core.Takes = c.Takes;
    auto* control = new TControlWidget(&core, &dialog);
    auto* ok = new QPushButton("OK", &dialog);
    ok->setDefault(true);
    // Starts as "stays", so a key that neither clicks OK nor rejects the dialog leaves this value.
    std::string outcome = "stays";
    QObject::connect(ok, &QPushButton::clicked, [&] { outcome = "default"; });
    QObject::connect(&dialog, &QDialog::rejected, [&] { outcome = "rejected"; });
    dialog.show();
    control->setFocus();
    QKeyEvent key(QEvent::KeyPress, c.Key,
                  c.Key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QApplication::sendEvent(control, &key);
    EXPECT_EQ(outcome, c.Outcome) << c.Key << " taken " << c.Takes.size();
    // core is declared after dialog and is destroyed first, while control, a child of dialog,
    // lives on. Detaching here keeps the widget from reaching a core that is gone.
    control->SetCore(nullptr);
  }
}

// A window's key preview sees every key of its controls first, once per
// key, and a key it takes never reaches the control; another window's keys
// pass it by.
TEST_F(HostTest, KeyPreviewSeesTheKeysOfTheWindowsControlsFirst) {
  QWidget window;
  auto* edit = new QLineEdit(&window);
  std::vector<int> seen;
  // The preview returns true to take a key. Only F2 is taken, so X still reaches the line edit and
  // types "x".
  new TKeyPreview(&window, [&](QKeyEvent* e) {
    seen.push_back(e->key());
    return e->key() == Qt::Key_F2;
  });
  QWidget other;
  auto* otherEdit = new QLineEdit(&other);
  window.show();
  other.show();
  edit->setFocus();
  QApplication::setActiveWindow(&window);
  for (auto [key, text] : {std::pair{Qt::Key_X, "x"}, {Qt::Key_F2, ""}}) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(QApplication::focusWidget(), &e);
  }
  EXPECT_EQ(seen, (std::vector<int>{Qt::Key_X, Qt::Key_F2}));
  EXPECT_EQ(edit->text(), "x");
  // F2 was taken: a line edit would have ignored it and passed it to the
  // window, which the preview would have seen a second time.
  otherEdit->setFocus();
  QApplication::setActiveWindow(&other);
  QKeyEvent y(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, "y");
  QApplication::sendEvent(otherEdit, &y);
  // Still two entries: the first window's preview never sees a key sent to the other window's
  // control.
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(otherEdit->text(), "y");
}

TEST_F(HostTest, ExceptionsAreCaughtAndReported) {
  TProbeCore core;
  core.ThrowInPaint = true;
  core.ThrowInKey = true;
  TControlWidget w(&core);
  w.resize(100, 80);
  w.show();
  QKeyEvent a(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
  // The exception thrown in KeyDown must not escape into Qt's event dispatch. The host catches it
  // and reports it as "KeyDown: key failed".
  EXPECT_NO_THROW(QApplication::sendEvent(&w, &a));
  // grab forces a paint, whose failure is reported last. Showing the widget may paint more than
  // once, so the count is only bounded below and the test checks back().
  w.viewport()->grab();
  ASSERT_GE(reports.size(), 2u);
  EXPECT_EQ(reports[0], "KeyDown: key failed");
  EXPECT_EQ(reports.back(), "Paint: paint failed");
}

TEST_F(HostTest, PaintsThroughTheCanvasAndDrawsTheCaret) {
  TProbeCore core;
  TControlWidget w(&core);
  w.resize(60, 40);
  w.show();
  w.SetFocus();
  w.CreateCaret(2, 10);
  w.SetCaretPos(5, 5);
  w.ShowCaret();
  EXPECT_TRUE(w.CaretVisible());
  QImage shot = w.viewport()->grab().toImage();
  // The mask drops the alpha byte.
  EXPECT_EQ(shot.pixel(30, 30) & 0xFFFFFF, 0x0000FFu);  // the core filled blue
  // The caret is drawn only while the widget has focus, which offscreen runs may not grant.
  // Inverting blue gives 0x0000FF XOR 0xFFFFFF = 0xFFFF00.
  if (w.hasFocus()) {
    EXPECT_EQ(shot.pixel(5, 5) & 0xFFFFFF, 0xFFFF00u);  // the caret inverts the blue
  }
  w.HideCaret();
  EXPECT_FALSE(w.CaretVisible());
}

TEST_F(HostTest, PostedMessagesArriveLaterInOrder) {
  TProbeCore core;
  TControlWidget w(&core);
  w.PostToSelf(1024, 1, 0);
  w.PostToSelf(1025, 2, 0);
  // PostToSelf only queues. Nothing is delivered until the event loop runs.
  EXPECT_TRUE(core.Log.empty());
  QCoreApplication::processEvents();
  EXPECT_EQ(core.Log, (std::vector<std::string>{"Posted 1024 1", "Posted 1025 2"}));
  // A message posted to a widget that is gone is dropped.
  TProbeCore other;
  {
    TControlWidget gone(&other);
    // Queued and then destroyed before the loop runs; the later processEvents must deliver nothing
    // to other.
    gone.PostToSelf(7, 0, 0);
  }
  QCoreApplication::processEvents();
  EXPECT_TRUE(other.Log.empty());
}

TEST_F(HostTest, TimersAndScrollBars) {
  TProbeCore core;
  TControlWidget w(&core);
  w.resize(100, 100);
  w.SetTimer(3, 5);
  QEventLoop loop;
  // Runs the loop for 100 ms so the 5 ms timer fires at least once.
  QTimer::singleShot(100, &loop, &QEventLoop::quit);
  loop.exec();
  ASSERT_FALSE(core.Log.empty());
  EXPECT_EQ(core.Log[0], "Timer 3");

  TScrollInfo si;
  si.Min = 1;
  si.Max = 100;
  si.Page = 20;
  si.Pos = 95;  // beyond the last position, 100 - 20 + 1
  w.SetScrollInfo(sbVertical, si);
  // Pos is clamped to Max - Page + 1 = 100 - 20 + 1 = 81, and the Qt bar's maximum is set to that
  // same value.
  EXPECT_EQ(w.GetScrollInfo(sbVertical).Pos, 81);
  EXPECT_EQ(w.verticalScrollBar()->maximum(), 81);
  core.Log.clear();
  // A line step asks the core; the bar only moves when the core says so.
  w.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
  // The vertical bar logs as 1 and a line up as code 0, with the proposed position 80, one below
  // 81.
  EXPECT_EQ(core.Log, (std::vector<std::string>{"Scroll 1 0 80"}));
  // The probe core never sets the position, so the bar stays at 81.
  EXPECT_EQ(w.verticalScrollBar()->value(), 81);
}
