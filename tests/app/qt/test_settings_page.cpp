// The settings page: its controls carry the settings' keys and defaults,
// the user's entries go to a run and what the run changes comes back (an
// exclusive model's gene coding for its own runs only), and the handlers
// keep the controls consistent (algorithm panels that keep the page still,
// PSO formulas, stop criteria, key filters with the locale's decimal
// separator, list indexes kept in Tags, log file names).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QToolTip>
#include <optional>

#include "../LocaleTestSupport.h"
#include "app/AppControls.h"
#include "app/SettingsPage.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/QtServices.h"

namespace qv {
namespace {

class SettingsPageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InstallQtServices(); }
  void SetUp() override {
    SetDialogService(&dialogs);
    page = std::make_unique<TSettingsPage>();
    page->resize(700, 800);
  }
  void TearDown() override { SetDialogService(nullptr); }

  // Types one character into a box; true when the box took it.
  bool Type(const std::string& name, char ch) {
    QWidget* w = page->Control(name);
    if (auto* c = qobject_cast<QComboBox*>(w)) w = c->lineEdit();
    auto* edit = qobject_cast<QLineEdit*>(w);
    const QString before = edit->text();
    QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(ch)));
    QApplication::sendEvent(w, &e);
    return edit->text() != before;
  }
  // Types Text as a user does: the keys go to the box itself (an editable
  // combo box hands them on to its line edit); the box's text afterwards.
  std::string TypeKeys(const std::string& name, const std::string& Text) {
    QWidget* w = page->Control(name);
    for (char ch : Text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(ch)));
      QApplication::sendEvent(w, &press);
    }
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText().toStdString();
    return qobject_cast<QLineEdit*>(w)->text().toStdString();
  }
  void Clear(const std::string& name) {
    QWidget* w = page->Control(name);
    if (auto* c = qobject_cast<QComboBox*>(w))
      c->setEditText("");
    else
      qobject_cast<QLineEdit*>(w)->setText("");
  }

  TScriptedDialogs dialogs;
  std::unique_ptr<TSettingsPage> page;
};

TEST_F(SettingsPageTest, EveryEngineSettingHasItsControlWithTheWindowsDefault) {
  // The window's initial values, key by key: a text, a list index or a
  // check state. Every key the engine reads has its control.
  struct TDefault {
    const char* Key;
    const char* Text;  // nullptr: not a text box
    int ItemIndex;     // -2: not a list
    int Checked;       // -1: not a check box or radio button
  };
  const TDefault defaults[] = {
      {"RadioGroup2", nullptr, 3, -1},   {"SizeBox1", "20", -2, -1},
      {"ZUDSchemeBox", nullptr, 2, -1},  {"SearchOption", nullptr, 0, -1},
      {"PopulationBox2", "20", -2, -1},  {"PCBox2", "0.85", -2, -1},
      {"PMBox2", "0.01", -2, -1},        {"BinCheckBox", nullptr, 0, -1},
      {"CTGroup3", nullptr, 0, -1},      {"ComboBox2", "4", -2, -1},
      {"BinBox", nullptr, 8, -1},        {"TSBox2", nullptr, -2, 0},
      {"TSEdit2", "0.2", -2, -1},        {"SizeBox", "20", -2, -1},
      {"InterBox", "0.1", -2, -1},       {"C1Box", "2.05", -2, -1},
      {"C2Box", "2.05", -2, -1},         {"NSizeBox", "20", -2, -1},
      {"VmaCheckBox", nullptr, -2, 0},   {"ComboBox6", "2", -2, -1},
      {"DESizeBox", "20", -2, -1},       {"PMBox3", "0.85", -2, -1},
      {"PCBox3", "0.7", -2, -1},         {"DEGroup", nullptr, 0, -1},
      {"DEOptionGroup", nullptr, 0, -1}, {"RB1", nullptr, -2, 0},
      {"RB2", nullptr, -2, 0},           {"ComboBox1", "100000", -2, -1},
      {"RB3", nullptr, -2, 0},           {"SSEEdit", "0.001", -2, -1},
      {"RB4", nullptr, -2, 1},           {"REdit", "0.99", -2, -1},
      {"CBB2", "100", -2, -1},           {"FileEdit", "", -2, -1},
      {"SREdit", "100", -2, -1},         {"FileEdit1", "", -2, -1},
      {"SREdit1", "100", -2, -1},
  };
  TFitSettings read;
  page->ReadInto(read);
  for (const TDefault& d : defaults) {
    SCOPED_TRACE(d.Key);
    const std::optional<TSettingName> name = TSettingName::Find(d.Key);
    ASSERT_TRUE(name.has_value());
    ASSERT_NE(page->Control(d.Key), nullptr);
    EXPECT_EQ(page->Control(d.Key)->objectName().toStdString(), d.Key);
    const TSettingControl& got = read.Control(*name);
    if (d.Text) {
      EXPECT_EQ(got.Text, d.Text);
    }
    if (d.ItemIndex != -2) {
      EXPECT_EQ(got.ItemIndex, d.ItemIndex);
    }
    if (d.Checked != -1) {
      EXPECT_EQ(got.Checked, d.Checked == 1);
    }
  }
  // And every setting the engine reads is on the page.
  for (TSettingName name : read.Names())
    EXPECT_NE(page->Control(name.KeyString()), nullptr) << name.KeyString();
}

TEST_F(SettingsPageTest, ValuesTheEngineWritesBackAreShown) {
  TFitSettings s;
  s.SetText(TSettingName::NeighbourhoodSize, "7");
  s.SetItemIndex(TSettingName::Algorithm, 1);
  s.SetText(TSettingName::UpdateRate, "100");
  s.SetChecked(TSettingName::StopByAutoDetect, true);
  s.SetItemIndex(TSettingName::GeneCoding, 1);
  s.SetText(TSettingName::GeneDecimals, "0");
  for (const char* n : {"NSizeBox", "RadioGroup2", "CBB2", "RB1", "BinCheckBox", "ComboBox2"})
    page->ShowSetting(s, TFitSettings::Find(n));
  TFitSettings back;
  page->ReadInto(back);
  EXPECT_EQ(back.Text(TSettingName::NeighbourhoodSize), "7");
  EXPECT_EQ(back.ItemIndex(TSettingName::Algorithm), 1);
  EXPECT_TRUE(back.Checked(TSettingName::StopByAutoDetect));
  EXPECT_FALSE(back.Checked(TSettingName::StopByDC));
  EXPECT_EQ(back.ItemIndex(TSettingName::GeneCoding), 1);
  EXPECT_EQ(back.Text(TSettingName::GeneDecimals), "0");
  // The shown algorithm and coding follow.
  EXPECT_FALSE(page->Control("GAPanel")->isHidden());
  EXPECT_TRUE(page->Control("CTGroup2")->isHidden());
  EXPECT_FALSE(page->Control("CTGroup3")->isHidden());
  EXPECT_TRUE(page->Control("BinBox")->isEnabled());
}

TEST_F(SettingsPageTest, AlgorithmChoiceShowsItsPanelAndCaption) {
  const char* const panels[] = {"ZUDPanel", "GAPanel", "PSOPanel", "DEPanel"};
  const char* const captions[] = {"(ZUD)", "(GA)", "(PSO)", "(DE)"};
  auto* group = page->Get<TRadioGroupBox>("RadioGroup2");
  for (int a = 0; a < 4; ++a) {
    group->SetItemIndex(a);
    page->RadioGroup2Click();
    for (int p = 0; p < 4; ++p) EXPECT_EQ(!page->Control(panels[p])->isHidden(), p == a);
    EXPECT_EQ(page->Get<QGroupBox>("GroupBox4")->title().toStdString(),
              std::string("Settlements of Algorithms ") + captions[a]);
    EXPECT_EQ(!page->Control("C1Box")->isHidden(), a == 2);
  }
}

TEST_F(SettingsPageTest, SwarmFormulasResetLearningFactorsOnlyWhereTheyMust) {
  auto* formula = page->Get<QComboBox>("ComboBox3");
  auto* c1 = page->Get<QComboBox>("C1Box");
  auto* c2 = page->Get<QComboBox>("C2Box");
  struct Case {
    int Index;
    const char* C1;
    const char* C2;
    const char* WantC1;
    bool Inertia;
    const char* Variant;
  } cases[] = {
      {1, "1", "2", "2.05", false, "(Modified Standard PSO - [PSO 1])"},
      {3, "1", "2", "2.05", false, "(Modified Standard PSO - [PSO 3])"},
      {4, "1", "2", "1", false, "(Constriction Factor PSO - [CFPSO])"},
      {2, "1", "2", "1", true, "(Modified Standard PSO - [PSO 2])"},
      {1, "2.5", "2", "2.5", false, "(Modified Standard PSO - [PSO 1])"},
  };
  for (const Case& c : cases) {
    c1->setEditText(c.C1);
    c2->setEditText(c.C2);
    formula->setCurrentIndex(c.Index);
    page->ComboBox3Change();
    EXPECT_EQ(c1->currentText().toStdString(), c.WantC1) << c.Index;
    EXPECT_EQ(page->Control("InterBox")->isEnabled(), c.Inertia) << c.Index;
    EXPECT_EQ(page->Get<QLabel>("Label21")->text().toStdString(), c.Variant);
    EXPECT_EQ(ComponentTag(formula), c.Index);
  }
}

// The page reads and takes numbers as the run does, with "." whatever the
// locale: under a locale that writes "," the learning factors 2.5 and 2 add
// up to 4.5 and stay, and "." is the key of a fraction.
TEST_F(SettingsPageTest, NumbersHaveOneFormUnderACommaLocale) {
  struct TCommaLocale {
    TCommaLocale() {
      FormatSettings().DecimalSeparator = ',';
      FormatSettings().ThousandSeparator = '.';
    }
    ~TCommaLocale() { FormatSettings() = TFormatSettings::Invariant(); }
  } locale;
  page->Get<QComboBox>("C1Box")->setEditText("2.5");
  page->Get<QComboBox>("C2Box")->setEditText("2");
  page->Get<QComboBox>("ComboBox3")->setCurrentIndex(1);
  page->ComboBox3Change();
  EXPECT_EQ(page->Get<QComboBox>("C1Box")->currentText().toStdString(), "2.5");
  EXPECT_EQ(page->Get<QComboBox>("C2Box")->currentText().toStdString(), "2");
  page->Get<QLineEdit>("REdit")->setText("0");
  EXPECT_FALSE(Type("REdit", ','));
  EXPECT_TRUE(Type("REdit", '.'));
  EXPECT_TRUE(Type("REdit", '5'));
  TFitSettings read;
  page->ReadInto(read);
  EXPECT_EQ(read.Text(TSettingName::TargetDC), "0.5");
}

// Under a locale that writes "," before a fraction, its decimal separator
// key types the "." that numbers are kept with; a separator that a box
// cannot take is refused with a word under the box, never dropped
// silently. (The comma was dropped: "0,995" became "0995".)
TEST_F(SettingsPageTest, TheLocalesDecimalSeparatorKeyTypesThePoint) {
  test::TUserLocaleScope locale("de_DE.UTF-8");
  ASSERT_TRUE(locale.Ready) << locale.Why;
  page->show();
  Clear("REdit");
  EXPECT_EQ(TypeKeys("REdit", "0,995"), "0.995");
  QToolTip::hideText();
  EXPECT_EQ(TypeKeys("REdit", ","), "0.995");
  EXPECT_EQ(QToolTip::text().toStdString(), "The number has its decimal point already.");
  Clear("C1Box");
  EXPECT_EQ(TypeKeys("C1Box", "2,5"), "2.5");
  QToolTip::hideText();
  Clear("SizeBox1");
  EXPECT_EQ(TypeKeys("SizeBox1", "3,"), "3");
  EXPECT_EQ(QToolTip::text().toStdString(), "A whole number has no decimal point.");
  TFitSettings read;
  page->ReadInto(read);
  EXPECT_EQ(read.Text(TSettingName::TargetDC), "0.995");
  EXPECT_EQ(read.Text(TSettingName::LearningFactorC1), "2.5");
  QToolTip::hideText();
}

// The keys a user types reach an editable combo box, which hands them on to
// its line edit: every number box filters them there too (the population
// boxes took "ab5x", shown as "[2, ab5x]").
TEST_F(SettingsPageTest, NumberComboBoxesFilterTheKeysTheyReceive) {
  for (const char* box : {"SizeBox1", "PopulationBox2", "SizeBox", "DESizeBox", "NSizeBox"}) {
    Clear(box);
    EXPECT_EQ(TypeKeys(box, "ab7x"), "7") << box;
  }
  EXPECT_EQ(page->Get<QLabel>("Label23")->text().toStdString(), "[2, 7]");
  Clear("PCBox2");
  EXPECT_EQ(TypeKeys("PCBox2", "0.e5x"), "0.5");
  // A typed key replaces the selection, so a point in the selected part
  // does not count (the box completes "0" to "0.1" with ".1" selected).
  page->Get<QComboBox>("PCBox2")->setEditText("0.1");
  page->Get<QComboBox>("PCBox2")->lineEdit()->setSelection(1, 2);
  EXPECT_EQ(TypeKeys("PCBox2", ".5"), "0.5");
  Clear("InterBox");
  EXPECT_EQ(TypeKeys("InterBox", "-w0.1"), "-0.1");
}

// Switching the algorithm leaves the "Algorithms" group and the Main /
// Options buttons where they were, so that a second click at the same place
// hits the same item (the page centred the panel of each algorithm anew).
TEST_F(SettingsPageTest, TheAlgorithmsGroupStaysPutWhenTheAlgorithmChanges) {
  page->show();
  // Nested layouts settle over several rounds of posted events.
  auto settle = [] {
    for (int i = 0; i < 4; ++i) {
      QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      QApplication::processEvents();
    }
  };
  settle();
  auto* group = page->Get<TRadioGroupBox>("RadioGroup2");
  auto where = [&](const char* name) {
    return page->Control(name)->mapTo(page.get(), QPoint(0, 0));
  };
  const QPoint algorithms = where("RadioGroup2");
  const QPoint main = where("MainBT");
  const QPoint zudItem = group->Button(0)->mapTo(page.get(), QPoint(0, 0));
  for (int a : {0, 1, 2, 3, 2, 0}) {
    SCOPED_TRACE(a);
    group->Button(a)->click();
    settle();
    EXPECT_EQ(group->ItemIndex(), a);
    EXPECT_EQ(where("RadioGroup2"), algorithms);
    EXPECT_EQ(where("MainBT"), main);
    EXPECT_EQ(group->Button(0)->mapTo(page.get(), QPoint(0, 0)), zudItem);
  }
  // Nor does the switch to the "Options" view and back move the buttons.
  for (const char* view : {"OptionBT", "MainBT", "OptionBT"}) {
    SCOPED_TRACE(view);
    page->Get<QToolButton>(view)->click();
    settle();
    EXPECT_EQ(where("MainBT"), main);
  }
  EXPECT_FALSE(page->Control("OptionPanel")->isHidden());
  EXPECT_TRUE(page->Control("MainPanel")->isHidden());
}

// An exclusive model's gene coding (the genetic algorithm, encoded genes,
// 0 decimal digits) is shown for its runs, while the user's own choice is
// what the page gives the next run and what comes back once a model without
// the statement runs. A change the user makes meanwhile is the user's.
TEST_F(SettingsPageTest, AnExclusiveModelsCodingIsShownForItsRunsOnly) {
  auto* algorithm = page->Get<TRadioGroupBox>("RadioGroup2");
  auto* coding = page->Get<TRadioGroupBox>("BinCheckBox");
  auto* decimals = page->Get<QComboBox>("ComboBox2");
  TSettingChanges exclusive;
  exclusive.ExclusiveCoding = true;
  page->ShowChanges(exclusive);
  EXPECT_TRUE(page->ShowsModelCoding());
  EXPECT_EQ(algorithm->ItemIndex(), 1);
  EXPECT_EQ(coding->ItemIndex(), 1);
  EXPECT_EQ(decimals->currentText().toStdString(), "0");
  EXPECT_FALSE(page->Control("GAPanel")->isHidden());
  TFitSettings read;
  page->ReadInto(read);
  EXPECT_EQ(read.ItemIndex(TSettingName::Algorithm), 3);
  EXPECT_EQ(read.ItemIndex(TSettingName::GeneCoding), 0);
  EXPECT_EQ(read.Text(TSettingName::GeneDecimals), "4");
  // The model's coding again (its next run), then a model without it.
  page->ShowChanges(exclusive);
  page->ShowChanges(TSettingChanges());
  EXPECT_FALSE(page->ShowsModelCoding());
  EXPECT_EQ(algorithm->ItemIndex(), 3);
  EXPECT_EQ(coding->ItemIndex(), 0);
  EXPECT_EQ(decimals->currentText().toStdString(), "4");
  EXPECT_FALSE(page->Control("DEPanel")->isHidden());

  // The user picks real values while the model's coding is shown: the
  // genetic algorithm with real values is the user's choice now.
  page->ShowChanges(exclusive);
  coding->Button(0)->click();
  EXPECT_FALSE(page->ShowsModelCoding());
  page->ShowChanges(TSettingChanges());
  page->ReadInto(read);
  EXPECT_EQ(read.ItemIndex(TSettingName::Algorithm), 1);
  EXPECT_EQ(read.ItemIndex(TSettingName::GeneCoding), 0);
  EXPECT_EQ(read.Text(TSettingName::GeneDecimals), "0");
}

TEST_F(SettingsPageTest, StopCriterionEnablesItsOwnBox) {
  const char* const boxes[] = {"ComboBox1", "SSEEdit", "REdit"};
  for (int criterion = 0; criterion < 4; ++criterion) {
    page->StopCriterionClick(criterion);
    for (int b = 0; b < 3; ++b)
      EXPECT_EQ(page->Control(boxes[b])->isEnabled(), criterion == b + 1) << criterion;
  }
}

TEST_F(SettingsPageTest, BoxesTakeOnlyTheKeysOfTheirNumbers) {
  auto* pop = page->Get<QComboBox>("SizeBox1");
  pop->setEditText("");
  EXPECT_TRUE(Type("SizeBox1", '4'));
  EXPECT_FALSE(Type("SizeBox1", 'a'));
  EXPECT_FALSE(Type("SizeBox1", '.'));
  page->Get<QLineEdit>("REdit")->setText("");
  EXPECT_TRUE(Type("REdit", '0'));
  EXPECT_TRUE(Type("REdit", '.'));
  EXPECT_FALSE(Type("REdit", '.'));  // one point only
  EXPECT_TRUE(Type("REdit", '5'));
  EXPECT_FALSE(Type("REdit", 'e'));
  EXPECT_EQ(page->Get<QLineEdit>("REdit")->text().toStdString(), "0.5");
}

TEST_F(SettingsPageTest, PopulationChangeUpdatesRangeAndForbidsResume) {
  int changes = 0;
  page->OnPopulationChanged = [&] { ++changes; };
  page->Get<QComboBox>("SizeBox")->setEditText("30");
  EXPECT_EQ(page->Get<QLabel>("Label23")->text().toStdString(), "[2, 30]");
  page->Get<QComboBox>("SizeBox1")->setEditText("40");
  EXPECT_EQ(page->Get<QLabel>("Label24")->text().toStdString(), "[2, 40]");
  page->Get<QComboBox>("DESizeBox")->setEditText("50");
  EXPECT_EQ(changes, 3);
}

TEST_F(SettingsPageTest, ListIndexesLiveInTagsAndComeBackFromThem) {
  auto* st = page->Get<QComboBox>("STGroup2");
  EXPECT_EQ(ComponentTag(st), 6);
  st->setCurrentIndex(2);
  EXPECT_EQ(ComponentTag(st), 2);
  SetComponentTag(st, 4);
  SetComponentTag(page->Get<QComboBox>("ZUDSchemeBox"), 1);
  page->RestoreIndexesFromTags();
  EXPECT_EQ(st->currentIndex(), 4);
  EXPECT_EQ(page->Get<QComboBox>("ZUDSchemeBox")->currentIndex(), 1);
}

TEST_F(SettingsPageTest, LogFileButtonsRefuseTheOtherLogsName) {
  page->Get<QLineEdit>("FileEdit1")->setText("/tmp/Params.csv");
  dialogs.PushFile("/tmp/params.CSV");
  page->SpeedButton1Click(0);
  ASSERT_EQ(dialogs.Log().size(), 2u);
  EXPECT_EQ(dialogs.Log()[0].Caption, "File name for result save");
  EXPECT_EQ(dialogs.Log()[1].Text,
            "The file name of \"/tmp/params.CSV\" has been used for\n parameters file save, try "
            "another name please!");
  EXPECT_EQ(page->Get<QLineEdit>("FileEdit")->text().toStdString(), "");
  dialogs.PushFile("/tmp/results.csv");
  page->SpeedButton1Click(0);
  EXPECT_EQ(page->Get<QLineEdit>("FileEdit")->text().toStdString(), "/tmp/results.csv");
}

}  // namespace
}  // namespace qv
