/*
 * Builds the settings page from the control descriptions in defaults_ and registers every widget
 * by name in controls_, so handlers and stored properties can find it later. The "Main" and
 * "Options" views share one place beside the two switch buttons. Handlers hide panels and grey
 * boxes from the current choices; the constructor runs them once after building, so the page
 * starts consistent with the defaults. Values leave through ReadInto, which calls ReadControls,
 * and come back through ShowChanges, ShowSetting and ShowUserCoding. userCoding_ holds the user's
 * algorithm, gene coding and decimals while a model's coding is shown in their place.
 */
#include "app/SettingsPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/AppControls.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/QtCanvas.h"

namespace qv {

namespace {

// The list combo boxes that keep their index in their Tag.
const TSettingName kIndexKeepers[] = {TSettingName::SelectionType,     TSettingName::CrossoverType,
                                      TSettingName::GeneCrossoverType, TSettingName::DeScheme,
                                      TSettingName::VelocityFormula,   TSettingName::ZudScheme,
                                      TSettingName::GeneBase};

// The population size boxes of the four families.
const TSettingName kPopulationBoxes[] = {
    TSettingName::ZudPopulationSize, TSettingName::GaPopulationSize,
    TSettingName::PsoPopulationSize, TSettingName::DePopulationSize};

// The stop criteria and the box each one uses (auto-detection uses none).
const TSettingName kCriteria[] = {TSettingName::StopByAutoDetect, TSettingName::StopByMaxIterations,
                                  TSettingName::StopByRMSE, TSettingName::StopByDC};
// Indexed by criterion minus one. Criterion 0 (auto-detect) has no box; criterion 2 uses
// TargetRMSE, for example.
const TSettingName kCriterionBoxes[] = {TSettingName::MaxIterations, TSettingName::TargetRMSE,
                                        TSettingName::TargetDC};

// Indexed by the VelocityFormula box's index; ComboBox3Change reads entries 0..5 only.
const char* const kPsoVariants[] = {"(Standard PSO - [PSO])",
                                    "(Modified Standard PSO - [PSO 1])",
                                    "(Modified Standard PSO - [PSO 2])",
                                    "(Modified Standard PSO - [PSO 3])",
                                    "(Constriction Factor PSO - [CFPSO])",
                                    "(Modified CFPSO - [CFPSO 1])"};

// Labels go in column 0 and controls in column 1; only column 1 stretches, so the boxes take the
// spare width. GridOf and AddRow depend on this grid.
QWidget* MakePanel(const char* name, QWidget* parent) {
  auto* w = new QWidget(parent);
  w->setObjectName(name);
  auto* grid = new QGridLayout(w);
  grid->setContentsMargins(4, 4, 4, 4);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(4);
  grid->setColumnStretch(1, 1);
  return w;
}

// Only for widgets whose layout is a QGridLayout, as MakePanel gives them; the cast checks
// nothing.
QGridLayout* GridOf(QWidget* w) { return static_cast<QGridLayout*>(w->layout()); }

// The number in a box, read as every settings box is ("." before the
// fraction, whatever the locale); 0 for anything else.
double NumberIn(const QComboBox* box) {
  // A null box or text that ReadSettingNumber cannot read both give 0. For example, "2.05" gives
  // 2.05 and "abc" gives 0.
  double v = 0;
  return box && ReadSettingNumber(StdStr(box->currentText()), v) ? v : 0;
}

}  // namespace

// A null Control is ignored. The colours go into all three palette groups, so they hold whether
// the window is active or not and also while the widget is disabled.
void EditEnabledColor(QWidget* Control, bool Enabled) {
  if (!Control) return;
  Control->setEnabled(Enabled);
  // A disabled box takes the face colour of the window it stands on and
  // grey text that stays readable on it.
  QPalette p = Control->palette();
  const QColor back =
      Enabled ? ToQColor(clWindow) : QApplication::palette().color(QPalette::Window);
  const QColor text = ToQColor(Enabled ? clWindowText : clGrayText);
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(group, QPalette::Base, back);
    p.setColor(group, QPalette::Text, text);
    p.setColor(group, QPalette::WindowText, text);
  }
  Control->setPalette(p);
}

TSettingsPage::TSettingsPage(QWidget* parent) : QScrollArea(parent) {
  setObjectName("ScrollBox1");
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  // Every control is created under content, which the scroll area resizes to its viewport
  // (widgetResizable).
  auto* content = new QWidget(this);
  content->setObjectName("ScrollContent");
  setWidget(content);

  // TB2 (the "Main" / "Options" switch) stands left of the panel, which is
  // centred horizontally and put at a third of the free height.
  auto* outer = new QVBoxLayout(content);
  auto* row = new QHBoxLayout;
  outer->addStretch(1);
  outer->addLayout(row);
  outer->addStretch(2);

  auto* tb2 = new QWidget(content);
  tb2->setObjectName("TB2");
  auto* tbLayout = new QVBoxLayout(tb2);
  tbLayout->setContentsMargins(0, 0, 0, 0);
  tbLayout->setSpacing(2);
  auto* mainBt = new QToolButton(tb2);
  mainBt->setObjectName("MainBT");
  mainBt->setText("Main");
  auto* optionBt = new QToolButton(tb2);
  optionBt->setObjectName("OptionBT");
  optionBt->setText("Options");
  // The buttons are autoExclusive, so checking one unchecks the other. Each toggle of either
  // button runs MainBTClick, which reads both buttons, so the last call leaves the views matching
  // the final states.
  for (QToolButton* b : {mainBt, optionBt}) {
    b->setCheckable(true);
    b->setAutoExclusive(true);
    b->setMinimumWidth(64);
    tbLayout->addWidget(b);
    // Registered under their objectName, so Get<QToolButton>("MainBT") in MainBTClick finds them.
    controls_[StdStr(b->objectName())] = b;
    connect(b, &QToolButton::toggled, this, [this](bool) { MainBTClick(); });
  }
  tbLayout->addStretch(1);
  controls_["TB2"] = tb2;

  // The "Main" and "Options" views share one place at the right of TB2, as
  // large as the larger of them, each at its top left: TB2 stays put when
  // the user switches the view.
  auto* views = new QWidget(content);
  auto* viewsGrid = new QGridLayout(views);
  viewsGrid->setContentsMargins(0, 0, 0, 0);
  auto* mainPanel = new QWidget(views);
  mainPanel->setObjectName("MainPanel");
  controls_["MainPanel"] = mainPanel;
  auto* optionPanel = new QWidget(views);
  optionPanel->setObjectName("OptionPanel");
  controls_["OptionPanel"] = optionPanel;
  for (QWidget* view : {mainPanel, optionPanel}) {
    // A hidden view keeps its size in the shared grid cell, so the cell stays as large as the
    // larger view and nothing moves when the user switches views.
    QSizePolicy keep = view->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    view->setSizePolicy(keep);
    viewsGrid->addWidget(view, 0, 0, Qt::AlignLeft | Qt::AlignTop);
  }

  row->addStretch(1);
  row->addWidget(tb2, 0, Qt::AlignTop);
  row->addWidget(views, 0, Qt::AlignTop);
  row->addStretch(1);

  // The panels must be built before the loops below, which look controls up by name and use the
  // results without a null check.
  BuildMain(mainPanel);
  BuildOptions(optionPanel);
  // One size for every algorithm's panel (the largest, every row of it
  // shown), so that the page stands still when the algorithm changes: the
  // "Algorithms" group and the Main/Options buttons stay under the mouse.
  // A smaller panel keeps its rows at the top.
  QSize most;
  for (const char* n : {"ZUDPanel", "GAPanel", "PSOPanel", "DEPanel"})
    most = most.expandedTo(Control(n)->sizeHint());
  for (const char* n : {"ZUDPanel", "GAPanel", "PSOPanel", "DEPanel"}) {
    Control(n)->setMinimumSize(most);
    // The stretch goes on an empty row past the last one, so that row takes the extra height of a
    // smaller panel.
    GridOf(Control(n))->setRowStretch(GridOf(Control(n))->rowCount(), 1);
  }

  // The key filter watches each number box: a combo box and its line edit
  // (typed keys reach the combo box first, which hands them on to the line
  // edit past its filters).
  for (TSettingName n : defaults_.Names()) {
    // Text settings get no filter. A svWhole box takes whole numbers; every other number kind is
    // filtered as real.
    const TSettingValue value = defaults_.Control(n).Value;
    if (value == TSettingValue::svText) continue;
    QWidget* w = Control(n);
    std::vector<QWidget*> watched{w};
    // An editable combo box also gets its line edit watched. A list box has no line edit, and the
    // null entry is skipped below.
    if (auto* c = qobject_cast<QComboBox*>(w)) watched.push_back(c->lineEdit());
    for (QWidget* box : watched) {
      if (!box) continue;
      // FilterKey looks the watched object up here. Objects missing from this map let every key
      // through.
      integerBoxes_[box] = value == TSettingValue::svWhole;
      box->installEventFilter(this);
    }
  }
  // The user's own change of the gene coding's controls.
  connect(Get<TRadioGroupBox>(TSettingName::Algorithm), &TRadioGroupBox::Click, this,
          [this] { UserChangedCoding(); });
  connect(Get<TRadioGroupBox>(TSettingName::GeneCoding), &TRadioGroupBox::Click, this,
          [this] { UserChangedCoding(); });
  // activated and textEdited come only from the user's own actions. setEditText calls from
  // ShowSetting therefore leave userCoding_ alone.
  connect(Combo(TSettingName::GeneDecimals), &QComboBox::activated, this,
          [this] { UserChangedCoding(); });
  connect(Combo(TSettingName::GeneDecimals)->lineEdit(), &QLineEdit::textEdited, this,
          [this] { UserChangedCoding(); });
  // Each Tag starts at the current index and follows every later index change, whether from the
  // user or from code, so the stored properties always save the shown index.
  for (TSettingName n : kIndexKeepers) {
    QComboBox* box = Combo(n);
    SetComponentTag(box, box->currentIndex());
    connect(box, &QComboBox::currentIndexChanged, box, [box](int i) { SetComponentTag(box, i); });
  }
  for (TSettingName n : kPopulationBoxes) {
    QComboBox* box = Combo(n);
    // editTextChanged also fires on text set from code, so ShowSetting updates the range labels
    // too.
    connect(box, &QComboBox::editTextChanged, this, [this, box] { PopulationBox2Change(box); });
  }

  // The handlers below bring visibility, greying and labels into line with the default values
  // before the page is first shown.
  mainBt->setChecked(true);
  RadioGroup2Click();
  BinCheckBoxClick();
  ComboBox3Change();
  VmaCheckBoxClick();
  TSBox2Click();
  // Criterion 3 enables only the TargetDC box and greys MaxIterations and TargetRMSE.
  StopCriterionClick(3);
  // Fills Label23 and Label24 with "[2, n]" from the initial population texts.
  PopulationBox2Change(Combo(TSettingName::PsoPopulationSize));
  PopulationBox2Change(Combo(TSettingName::ZudPopulationSize));
  MainBTClick();
}

// Null for a name never registered. Handlers that look controls up here call them directly, so the
// names they use must all be registered during construction.
QWidget* TSettingsPage::Control(const std::string& name) const {
  auto it = controls_.find(name);
  return it == controls_.end() ? nullptr : it->second;
}

// Setting controls are stored under their key string, in the same map as the page's own named
// widgets.
QWidget* TSettingsPage::Control(TSettingName name) const { return Control(name.KeyString()); }

QComboBox* TSettingsPage::Combo(TSettingName name) const { return Get<QComboBox>(name); }

// Creates the widget for the control's kind, sets the setting's key as its objectName and
// registers it in controls_.
QWidget* TSettingsPage::Build(const TSettingControl& c, QWidget* parent) {
  QWidget* w = nullptr;
  switch (c.Kind) {
    case TSettingKind::skEdit: {
      auto* e = new QLineEdit(QStr(c.Text), parent);
      e->setMinimumWidth(120);
      w = e;
      break;
    }
    case TSettingKind::skComboBox:
    case TSettingKind::skListBox: {
      auto* box = new QComboBox(parent);
      for (const auto& item : c.Items) box->addItem(QStr(item));
      if (c.Kind == TSettingKind::skComboBox) {
        // NoInsert keeps typed text out of the item list. Setting the index first and then the
        // edit text makes the box show c.Text, not the chosen item's text.
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setCurrentIndex(c.ItemIndex);
        box->setEditText(QStr(c.Text));
      } else {
        box->setCurrentIndex(c.ItemIndex);
      }
      // Lists show their longest item; typed boxes hold a number.
      if (c.Kind == TSettingKind::skListBox) {
        // A list box widens to its longest item; a typed box is at least 10 characters wide.
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
      } else {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(10);
      }
      w = box;
      break;
    }
    case TSettingKind::skRadioGroup: {
      auto* g = new TRadioGroupBox(c.Caption, c.Items, parent);
      g->SetItemIndex(c.ItemIndex);
      w = g;
      break;
    }
    case TSettingKind::skCheckBox: {
      auto* b = new QCheckBox(QStr(c.Caption), parent);
      b->setChecked(c.Checked);
      w = b;
      break;
    }
    case TSettingKind::skRadioButton: {
      auto* b = new QRadioButton(QStr(c.Caption), parent);
      b->setChecked(c.Checked);
      w = b;
      break;
    }
  }
  w->setObjectName(QStr(c.Name.KeyString()));
  controls_[c.Name.KeyString()] = w;
  return w;
}

QWidget* TSettingsPage::AddRow(QWidget* panel, TSettingName control, const std::string& labelName) {
  QGridLayout* grid = GridOf(panel);
  // The new row goes below every row placed so far in the panel's grid.
  const int r = grid->rowCount();
  const TSettingControl& c = defaults_.Control(control);
  QWidget* w = Build(c, panel);
  // Radio groups and check boxes carry their own caption.
  const bool captioned = c.Kind == TSettingKind::skRadioGroup || c.Kind == TSettingKind::skCheckBox;
  const std::string label = captioned ? std::string() : c.Label;
  if (!label.empty()) {
    auto* l = new QLabel(QStr(label), panel);
    if (!labelName.empty()) {
      l->setObjectName(QStr(labelName));
      controls_[labelName] = l;
    }
    // The buddy sends the label's shortcut focus to the control.
    l->setBuddy(w);
    grid->addWidget(l, r, 0);
    grid->addWidget(w, r, 1);
  } else {
    // Captioned or unlabelled controls span both columns.
    grid->addWidget(w, r, 0, 1, 2);
  }
  return w;
}

void TSettingsPage::BuildMain(QWidget* main) {
  auto* layout = new QVBoxLayout(main);
  layout->setContentsMargins(0, 0, 0, 0);
  // The algorithm group stands above GroupBox4, outside the four panels; RadioGroup2Click shows
  // one panel from its index.
  QWidget* algorithms = Build(defaults_.Control(TSettingName::Algorithm), main);
  layout->addWidget(algorithms);
  connect(static_cast<TRadioGroupBox*>(algorithms), &TRadioGroupBox::Click, this,
          [this] { RadioGroup2Click(); });

  auto* group4 = new QGroupBox(main);
  group4->setObjectName("GroupBox4");
  controls_["GroupBox4"] = group4;
  layout->addWidget(group4);
  auto* panels = new QVBoxLayout(group4);

  // Zedovev Avedezo Rezividorodo.
  QWidget* zud = MakePanel("ZUDPanel", group4);
  controls_["ZUDPanel"] = zud;
  AddRow(zud, TSettingName::ZudPopulationSize);
  AddRow(zud, TSettingName::ZudScheme);
  AddRow(zud, TSettingName::ZudSearchOption);
  // AddRow returns the control, so the control and, on the next line, its registered label Label22
  // are both hidden.
  AddRow(zud, TSettingName::ZudSubPopulationSize, "Label22")->setVisible(false);
  Control("Label22")->setVisible(false);
  auto* label24 = new QLabel("[2, 20]", zud);
  label24->setObjectName("Label24");
  label24->setVisible(false);
  controls_["Label24"] = label24;
  // Column 1 of a new row under the sub-population row. PopulationBox2Change rewrites its text
  // from the ZUD population size.
  GridOf(zud)->addWidget(label24, GridOf(zud)->rowCount(), 1);
  panels->addWidget(zud);

  // Genetic algorithm.
  QWidget* ga = MakePanel("GAPanel", group4);
  controls_["GAPanel"] = ga;
  AddRow(ga, TSettingName::GaPopulationSize);
  AddRow(ga, TSettingName::GaCrossoverRate);
  AddRow(ga, TSettingName::GaMutationRate);
  // The GeneCoding default is a radio group, so Build made a TRadioGroupBox. Its clicks swap the
  // crossover boxes and grey the gene boxes.
  auto* bin = static_cast<TRadioGroupBox*>(AddRow(ga, TSettingName::GeneCoding));
  connect(bin, &TRadioGroupBox::Click, this, [this] { BinCheckBoxClick(); });
  AddRow(ga, TSettingName::CrossoverType, "Label16");
  {
    // CTGroup3 shares the row of CTGroup2; one of them is visible.
    QWidget* ct3 = Build(defaults_.Control(TSettingName::GeneCrossoverType), ga);
    // rowCount() - 1 is the CrossoverType row just added; GeneCrossoverType has no label and
    // shares Label16.
    GridOf(ga)->addWidget(ct3, GridOf(ga)->rowCount() - 1, 1);
  }
  AddRow(ga, TSettingName::GeneDecimals, "Label18");
  AddRow(ga, TSettingName::GeneBase, "Label19");
  AddRow(ga, TSettingName::SelectionType);
  {
    QGridLayout* g = GridOf(ga);
    const int r = g->rowCount();
    // The check box spans both columns of row r. The threshold box and TSLabel take row r + 1, and
    // TSBox2Click greys both.
    QWidget* ts = Build(defaults_.Control(TSettingName::Truncation), ga);
    connect(static_cast<QCheckBox*>(ts), &QCheckBox::clicked, this, [this] { TSBox2Click(); });
    g->addWidget(ts, r, 0, 1, 2);
    auto* tsLabel = new QLabel("Truncation Threshold", ga);
    tsLabel->setObjectName("TSLabel");
    controls_["TSLabel"] = tsLabel;
    g->addWidget(tsLabel, r + 1, 0);
    g->addWidget(Build(defaults_.Control(TSettingName::TruncationThreshold), ga), r + 1, 1);
  }
  AddRow(ga, TSettingName::GaVariantMga);
  panels->addWidget(ga);

  // Particle swarm optimisation.
  QWidget* pso = MakePanel("PSOPanel", group4);
  controls_["PSOPanel"] = pso;
  AddRow(pso, TSettingName::PsoPopulationSize);
  auto* formula = static_cast<QComboBox*>(AddRow(pso, TSettingName::VelocityFormula));
  // activated fires only on the user's choice. The constructor and RestoreIndexesFromTags call
  // ComboBox3Change themselves.
  connect(formula, &QComboBox::activated, this, [this](int) { ComboBox3Change(); });
  {
    // Starts empty; ComboBox3Change writes the variant name, under the formula box in column 1.
    auto* label21 = new QLabel(pso);
    label21->setObjectName("Label21");
    controls_["Label21"] = label21;
    GridOf(pso)->addWidget(label21, GridOf(pso)->rowCount(), 1);
  }
  AddRow(pso, TSettingName::InertiaWeight, "Label14");
  AddRow(pso, TSettingName::LearningFactorC1, "Label12");
  AddRow(pso, TSettingName::LearningFactorC2, "Label13");
  AddRow(pso, TSettingName::NeighbourhoodSize);
  {
    auto* label23 = new QLabel("[2, 20]", pso);
    label23->setObjectName("Label23");
    controls_["Label23"] = label23;
    GridOf(pso)->addWidget(label23, GridOf(pso)->rowCount(), 1);
  }
  {
    // A nested grid: the UseVmax check box spans row 0, and the Vmax label and box share row 1.
    // The whole group spans both columns of a new PSO row.
    auto* vmax = new QGroupBox(pso);
    vmax->setObjectName("VmaxGroup");
    controls_["VmaxGroup"] = vmax;
    auto* g = new QGridLayout(vmax);
    g->setContentsMargins(4, 4, 4, 4);
    QWidget* check = Build(defaults_.Control(TSettingName::UseVmax), vmax);
    connect(static_cast<QCheckBox*>(check), &QCheckBox::clicked, this,
            [this] { VmaCheckBoxClick(); });
    g->addWidget(check, 0, 0, 1, 2);
    auto* label10 = new QLabel("Vmax", vmax);
    label10->setObjectName("Label10");
    controls_["Label10"] = label10;
    g->addWidget(label10, 1, 0);
    g->addWidget(Build(defaults_.Control(TSettingName::Vmax), vmax), 1, 1);
    GridOf(pso)->addWidget(vmax, GridOf(pso)->rowCount(), 0, 1, 2);
  }
  panels->addWidget(pso);

  // Differential evolution.
  QWidget* de = MakePanel("DEPanel", group4);
  controls_["DEPanel"] = de;
  AddRow(de, TSettingName::DePopulationSize);
  AddRow(de, TSettingName::DeFactorF);
  AddRow(de, TSettingName::DeCrossoverRate);
  AddRow(de, TSettingName::DeScheme);
  AddRow(de, TSettingName::DeRoute);
  AddRow(de, TSettingName::DeMutationOption);
  panels->addWidget(de);
  panels->addStretch(1);
}

void TSettingsPage::BuildOptions(QWidget* options) {
  auto* layout = new QVBoxLayout(options);
  layout->setContentsMargins(0, 0, 0, 0);

  auto* stop = new QGroupBox("Stop Criterion", options);
  stop->setObjectName("StopGroup");
  auto* g = new QGridLayout(stop);
  // Row i holds criterion i's radio button. Rows 1..3 also hold box kCriterionBoxes[i - 1] in
  // column 1. Each lambda captures its own i.
  for (int i = 0; i < 4; ++i) {
    QWidget* rb = Build(defaults_.Control(kCriteria[i]), stop);
    g->addWidget(rb, i, 0);
    connect(static_cast<QRadioButton*>(rb), &QRadioButton::clicked, this,
            [this, i] { StopCriterionClick(i); });
    if (i > 0) g->addWidget(Build(defaults_.Control(kCriterionBoxes[i - 1]), stop), i, 1);
  }
  g->setColumnStretch(1, 1);
  layout->addWidget(stop);

  auto* display = MakePanel("DisplayPanel", options);
  AddRow(display, TSettingName::UpdateRate);
  layout->addWidget(display);

  auto* logs = new QGroupBox("Save Results", options);
  logs->setObjectName("SaveGroup");
  auto* lg = new QGridLayout(logs);
  const TSettingName edits[] = {TSettingName::ResultsFile, TSettingName::ParametersFile};
  const TSettingName rates[] = {TSettingName::ResultsSaveRate, TSettingName::ParametersSaveRate};
  const char* const captions[] = {"Results File", "Parameters File"};
  // Each log takes two rows: the file name with its "File" button on row 2i, and its save rate on
  // row 2i + 1.
  for (int i = 0; i < 2; ++i) {
    lg->addWidget(new QLabel(captions[i], logs), i * 2, 0);
    lg->addWidget(Build(defaults_.Control(edits[i]), logs), i * 2, 1);
    auto* file = new QToolButton(logs);
    file->setObjectName(i == 0 ? "SpeedButton1" : "SpeedButton2");
    file->setText("File");
    // The Tag matches the index the click lambda passes to SpeedButton1Click.
    SetComponentTag(file, i);
    controls_[StdStr(file->objectName())] = file;
    connect(file, &QToolButton::clicked, this, [this, i] { SpeedButton1Click(i); });
    lg->addWidget(file, i * 2, 2);
    lg->addWidget(new QLabel("Save Rate", logs), i * 2 + 1, 0);
    lg->addWidget(Build(defaults_.Control(rates[i]), logs), i * 2 + 1, 1);
  }
  lg->setColumnStretch(1, 1);
  layout->addWidget(logs);
  layout->addStretch(1);
}

// Reads every control first, then overwrites the three coding values with the kept user choice
// when there is one. Runs and the settings file therefore get the user's coding, not the model's.
void TSettingsPage::ReadInto(TFitSettings& Settings) const {
  ReadControls(Settings);
  if (userCoding_) {
    Settings.SetItemIndex(TSettingName::Algorithm, userCoding_->Algorithm);
    Settings.SetItemIndex(TSettingName::GeneCoding, userCoding_->GeneCoding);
    Settings.SetText(TSettingName::GeneDecimals, userCoding_->GeneDecimals);
  }
}

// The values shown come from a default TFitSettings with the changes applied, and only the names
// ApplyTo returns are shown; every other control keeps the user's entry.
void TSettingsPage::ShowChanges(const TSettingChanges& Changes) {
  if (Changes.ExclusiveCoding)
    ShowModelCoding();
  else
    ShowUserCoding();
  TSettingChanges run = Changes;
  // ShowModelCoding has already applied ExclusiveCoding on its own, and clearing it in the copy
  // keeps it from being applied again here.
  run.ExclusiveCoding = false;
  TFitSettings shown;
  for (TSettingName name : run.ApplyTo(shown)) ShowSetting(shown, name);
}

void TSettingsPage::ShowModelCoding() {
  // The user's choice is saved only while none is kept, so a second model run keeps the first
  // saved choice and does not save the model's shown coding over it.
  if (!userCoding_) {
    TFitSettings user;
    ReadControls(user);
    userCoding_ = TUserCoding{user.ItemIndex(TSettingName::Algorithm),
                              user.ItemIndex(TSettingName::GeneCoding),
                              user.Text(TSettingName::GeneDecimals)};
  }
  TSettingChanges model;
  model.ExclusiveCoding = true;
  TFitSettings shown;
  for (TSettingName name : model.ApplyTo(shown)) ShowSetting(shown, name);
}

void TSettingsPage::ShowUserCoding() {
  if (!userCoding_) return;
  // The copy is taken before reset() destroys the kept value; afterwards ShowsModelCoding is
  // false.
  const TUserCoding user = *userCoding_;
  userCoding_.reset();
  TFitSettings shown;
  shown.SetItemIndex(TSettingName::Algorithm, user.Algorithm);
  shown.SetItemIndex(TSettingName::GeneCoding, user.GeneCoding);
  shown.SetText(TSettingName::GeneDecimals, user.GeneDecimals);
  for (TSettingName name :
       {TSettingName::Algorithm, TSettingName::GeneCoding, TSettingName::GeneDecimals})
    ShowSetting(shown, name);
}

void TSettingsPage::ReadControls(TFitSettings& Settings) const {
  // Names without a control are skipped, and their values in Settings stay as they were. Each cast
  // follows the kind in Settings, which must match the widget Build made from defaults_.
  for (TSettingName name : Settings.Names()) {
    QWidget* w = Control(name);
    if (!w) continue;
    switch (Settings.Control(name).Kind) {
      case TSettingKind::skEdit:
        Settings.SetText(name, StdStr(static_cast<QLineEdit*>(w)->text()));
        break;
      case TSettingKind::skComboBox:
        Settings.SetText(name, StdStr(static_cast<QComboBox*>(w)->currentText()));
        break;
      case TSettingKind::skListBox:
        Settings.SetItemIndex(name, static_cast<QComboBox*>(w)->currentIndex());
        break;
      case TSettingKind::skRadioGroup:
        Settings.SetItemIndex(name, static_cast<TRadioGroupBox*>(w)->ItemIndex());
        break;
      case TSettingKind::skCheckBox:
        Settings.SetChecked(name, static_cast<QCheckBox*>(w)->isChecked());
        break;
      case TSettingKind::skRadioButton:
        // This first pass sets only the checked buttons.
        if (static_cast<QRadioButton*>(w)->isChecked()) Settings.SetChecked(name, true);
        break;
    }
  }
  // Radio buttons that are all unchecked (the window allows it after a
  // restore of four False values) leave none checked.
  for (TSettingName name : Settings.Names())
    if (Settings.Control(name).Kind == TSettingKind::skRadioButton)
      if (auto* rb = Get<QRadioButton>(name); rb && !rb->isChecked())
        Settings.SetChecked(name, false);
}

// Writes a single control. For the algorithm and gene coding groups, it then runs the matching
// handler, so panels and greying follow the new index.
void TSettingsPage::ShowSetting(const TFitSettings& Settings, TSettingName Name) {
  QWidget* w = Control(Name);
  if (!w) return;
  const TSettingControl& c = Settings.Control(Name);
  switch (c.Kind) {
    case TSettingKind::skEdit:
      static_cast<QLineEdit*>(w)->setText(QStr(c.Text));
      break;
    case TSettingKind::skComboBox:
      static_cast<QComboBox*>(w)->setEditText(QStr(c.Text));
      break;
    case TSettingKind::skListBox:
      static_cast<QComboBox*>(w)->setCurrentIndex(c.ItemIndex);
      break;
    case TSettingKind::skRadioGroup:
      static_cast<TRadioGroupBox*>(w)->SetItemIndex(c.ItemIndex);
      if (Name == TSettingName::Algorithm) RadioGroup2Click();
      if (Name == TSettingName::GeneCoding) BinCheckBoxClick();
      break;
    case TSettingKind::skCheckBox:
      static_cast<QCheckBox*>(w)->setChecked(c.Checked);
      break;
    case TSettingKind::skRadioButton:
      static_cast<QRadioButton*>(w)->setChecked(c.Checked);
      // A button set unchecked runs nothing. A checked stop criterion updates the boxes through
      // its index in kCriteria.
      if (c.Checked)
        for (int i = 0; i < 4; ++i)
          if (Name == kCriteria[i]) StopCriterionClick(i);
      break;
  }
}

void TSettingsPage::RestoreIndexesFromTags() {
  // Shows the panel of the restored algorithm before the other handlers run.
  RadioGroup2Click();
  for (TSettingName n : kIndexKeepers) {
    QComboBox* box = Combo(n);
    const int tag = ComponentTag(box);
    // A Tag outside 0..count-1 gives -1, no item. For example, Tag 5 in a three-item box gives -1.
    // The index change then writes -1 back into the Tag through the constructor's connection.
    box->setCurrentIndex(tag >= 0 && tag < box->count() ? tag : -1);
    if (n == TSettingName::VelocityFormula) ComboBox3Change();
  }
  BinCheckBoxClick();
  VmaCheckBoxClick();
  TSBox2Click();
  for (int i = 0; i < 4; ++i)
    if (auto* rb = Get<QRadioButton>(kCriteria[i]); rb && rb->isChecked()) StopCriterionClick(i);
  MainBTClick();
}

void TSettingsPage::RadioGroup2Click() {
  // Index 0..3 picks the one visible panel. Any other index, such as -1, hides all four and leaves
  // the title with no code; for example, index 2 shows PSOPanel and the title ends in "(PSO)".
  const int algorithm = Get<TRadioGroupBox>(TSettingName::Algorithm)->ItemIndex();
  const char* const panels[] = {"ZUDPanel", "GAPanel", "PSOPanel", "DEPanel"};
  for (int i = 0; i < 4; ++i) Control(panels[i])->setVisible(i == algorithm);
  const bool pso = algorithm == 2;
  for (TSettingName n :
       {TSettingName::PsoPopulationSize, TSettingName::InertiaWeight,
        TSettingName::LearningFactorC1, TSettingName::LearningFactorC2, TSettingName::UseVmax})
    Control(n)->setVisible(pso);
  for (const char* n : {"Label12", "Label13", "VmaxGroup"}) Control(n)->setVisible(pso);
  for (TSettingName n : {TSettingName::Vmax, TSettingName::InertiaWeight,
                         TSettingName::LearningFactorC1, TSettingName::LearningFactorC2})
    EditEnabledColor(Control(n), Control(n)->isEnabled());
  const char* const codes[] = {"(ZUD)", "(GA)", "(PSO)", "(DE)"};
  Get<QGroupBox>("GroupBox4")
      ->setTitle(QStr(std::string("Settlements of Algorithms ") +
                      (algorithm >= 0 && algorithm < 4 ? codes[algorithm] : "")));
}

void TSettingsPage::BinCheckBoxClick() {
  // Index 1 shows GeneCrossoverType and enables decimals and base with their labels. Any other
  // index shows CrossoverType and greys them.
  const bool encode = Get<TRadioGroupBox>(TSettingName::GeneCoding)->ItemIndex() == 1;
  Control(TSettingName::CrossoverType)->setVisible(!encode);
  Control(TSettingName::GeneCrossoverType)->setVisible(encode);
  for (QWidget* w : {Control("Label18"), Control("Label19"), Control(TSettingName::GeneDecimals),
                     Control(TSettingName::GeneBase)})
    EditEnabledColor(w, encode);
}

void TSettingsPage::ComboBox3Change() {
  QComboBox* box = Combo(TSettingName::VelocityFormula);
  const int index = box->currentIndex();
  SetComponentTag(box, index);
  // The inertia weight is enabled only for formulas 0 and 2.
  const bool inertia = index == 0 || index == 2;
  EditEnabledColor(Control("Label14"), inertia);
  EditEnabledColor(Control(TSettingName::InertiaWeight), inertia);
  if (index >= 0 && index < 6) Get<QLabel>("Label21")->setText(kPsoVariants[index]);
  // For formulas 1 and 3, a sum of C1 + C2 under 4 sets both to 2.05 (sum 4.1). For example, 2 and
  // 1.5 sum to 3.5, so both are replaced. Unreadable text counts as 0 and also leads to the
  // replacement.
  if (index == 1 || index == 3) {
    if (NumberIn(Combo(TSettingName::LearningFactorC1)) +
            NumberIn(Combo(TSettingName::LearningFactorC2)) <
        4) {
      Combo(TSettingName::LearningFactorC1)->setEditText("2.05");
      Combo(TSettingName::LearningFactorC2)->setEditText("2.05");
    }
  }
}

void TSettingsPage::VmaCheckBoxClick() {
  const bool on = Get<QCheckBox>(TSettingName::UseVmax)->isChecked();
  EditEnabledColor(Control("Label10"), on);
  EditEnabledColor(Control(TSettingName::Vmax), on);
}

void TSettingsPage::TSBox2Click() {
  const bool on = Get<QCheckBox>(TSettingName::Truncation)->isChecked();
  EditEnabledColor(Control(TSettingName::TruncationThreshold), on);
  EditEnabledColor(Control("TSLabel"), on);
}

void TSettingsPage::StopCriterionClick(int Criterion) {
  // Box i is enabled only when Criterion is i + 1, so criterion 0 greys all three boxes.
  for (int i = 0; i < 3; ++i) EditEnabledColor(Control(kCriterionBoxes[i]), Criterion == i + 1);
  // Focus moves only when IsActivePage is set and returns true.
  if (Criterion >= 1 && Criterion <= 3 && IsActivePage && IsActivePage())
    Control(kCriterionBoxes[Criterion - 1])->setFocus();
}

void TSettingsPage::PopulationBox2Change(QComboBox* Changed) {
  // Blank or all-space text leaves the label as it was. "50" gives "[2, 50]". The callback runs
  // for every text change of all four boxes, even blank ones.
  const std::string text = Trim(StdStr(Changed->currentText()));
  if (!text.empty()) {
    if (Changed == Combo(TSettingName::PsoPopulationSize))
      Get<QLabel>("Label23")->setText(QStr("[2, " + text + "]"));
    if (Changed == Combo(TSettingName::ZudPopulationSize))
      Get<QLabel>("Label24")->setText(QStr("[2, " + text + "]"));
  }
  if (OnPopulationChanged) OnPopulationChanged();
}

void TSettingsPage::MainBTClick() {
  const bool main = Get<QToolButton>("MainBT")->isChecked();
  // Each view follows its own button; two unchecked buttons hide both views.
  Control("MainPanel")->setVisible(main);
  Control("OptionPanel")->setVisible(Get<QToolButton>("OptionBT")->isChecked());
}

void TSettingsPage::SpeedButton1Click(int Tag) {
  TFileDialogOptions o;
  o.Title = Tag == 0 ? "File name for result save" : "File name for parameters save";
  o.Filter = "Result Files (*.csv)|*.csv";
  o.DefaultExt = "csv";
  if (DialogFolder) o.InitialDir = *DialogFolder;
  const TFileDialogResult r = Dialogs().SaveDialog(o);
  // A cancelled dialog changes nothing, not even DialogFolder.
  if (!r.Ok) return;
  const std::string name = r.FileName();
  // The folder follows the chosen file even when the name is refused below.
  if (DialogFolder) *DialogFolder = ExtractFileDir(name);
  QLineEdit* own =
      Get<QLineEdit>(Tag == 0 ? TSettingName::ResultsFile : TSettingName::ParametersFile);
  QLineEdit* other =
      Get<QLineEdit>(Tag == 0 ? TSettingName::ParametersFile : TSettingName::ResultsFile);
  // SameText compares the chosen name with the other log's file name; a match warns and leaves
  // this log's box unchanged.
  if (SameText(name, StdStr(other->text()))) {
    Dialogs().MessageBox("The file name of \"" + name + "\" has been used for" + "\n" +
                             (Tag == 0 ? " parameters file save, try another name please!"
                                       : " results file save, try another name please!"),
                         "Warning", mtWarning, mbOK);
    return;
  }
  own->setText(QStr(name));
}

bool TSettingsPage::FilterKey(QObject* Watched, QKeyEvent* Key) {
  const auto it = integerBoxes_.find(Watched);
  // An object not in integerBoxes_ returns false, so its keys go on unfiltered.
  if (it == integerBoxes_.end()) return false;
  return FilterNumberKey(Watched, Key, it->second);
}

bool TSettingsPage::eventFilter(QObject* watched, QEvent* e) {
  // Only key presses are filtered; true consumes the event, so the box never gets the key.
  if (e->type() == QEvent::KeyPress && FilterKey(watched, static_cast<QKeyEvent*>(e))) return true;
  return QScrollArea::eventFilter(watched, e);
}

}  // namespace qv
