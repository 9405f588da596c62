/*
 * The range dialog for one chart parameter: From and To boxes, an editable Steps box offering
 * common counts, and a "Both Items" check box shown only when the caller asks. SetValues fills the
 * boxes before the dialog runs. OK and Enter both go through Confirm, which parses and checks the
 * three values and stores them only when all pass, so the dialog stays open on bad input. An event
 * filter lets only number keys into the boxes.
 */
#include "app/EditUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cmath>

#include "app/AppControls.h"
#include "app/ChartGrid.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"

namespace qv {

TEditForm::TEditForm(QWidget* parent) : QDialog(parent) {
  setObjectName("EditForm");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  Edit2 = new QLineEdit(this);
  Edit2->setObjectName("Edit2");
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->setEditable(true);
  for (const char* s : {"10", "20", "30", "40", "50", "80", "100", "150"}) ComboBox1->addItem(s);
  ComboBox1->setCurrentText("20");
  form->addRow("From:", Edit1);
  form->addRow("To:", Edit2);
  form->addRow("Steps:", ComboBox1);
  layout->addLayout(form);
  CheckBox1 = new QCheckBox("Both Items", this);
  CheckBox1->setObjectName("CheckBox1");
  // Hidden until SetValues is called with ShowBoth true.
  CheckBox1->setVisible(false);
  layout->addWidget(CheckBox1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &TEditForm::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &TEditForm::reject);
  layout->addWidget(buttons);
  // Typed keys reach an editable combo box before its line edit: both are
  // watched.
  for (QObject* o :
       {static_cast<QObject*>(Edit1), static_cast<QObject*>(Edit2),
        static_cast<QObject*>(ComboBox1), static_cast<QObject*>(ComboBox1->lineEdit())})
    o->installEventFilter(this);
}

void TEditForm::SetValues(const std::string& From, const std::string& To, const std::string& Steps,
                          bool ShowBoth) {
  Edit1->setText(QStr(From));
  Edit2->setText(QStr(To));
  ComboBox1->setCurrentText(QStr(Steps));
  showBoth_ = ShowBoth;
  CheckBox1->setVisible(ShowBoth);
  // A hidden box is cleared so it is unticked the next time it is shown; BothItems also ignores it
  // while hidden.
  if (!ShowBoth) CheckBox1->setChecked(false);
}

bool TEditForm::BothItems() const { return showBoth_ && CheckBox1->isChecked(); }

// Checks run in order and report only the first failure, for example "2.5" or "0" steps, or From 3
// with To 3. On failure, from_, to_ and steps_ keep their earlier values.
bool TEditForm::Confirm() {
  double from = 0, to = 0, steps = 0;
  const std::string fromText = Trim(StdStr(Edit1->text())), toText = Trim(StdStr(Edit2->text())),
                    stepsText = Trim(StdStr(ComboBox1->currentText()));
  std::string error;
  // isfinite rejects infinite or NaN results that parse as numbers.
  if (!ParseChartNumber(fromText, from) || !std::isfinite(from))
    error = "\"" + fromText + "\" is not a valid From value.";
  else if (!ParseChartNumber(toText, to) || !std::isfinite(to))
    error = "\"" + toText + "\" is not a valid To value.";
  else if (!ParseChartNumber(stepsText, steps) || steps != std::floor(steps) || steps < 1 ||
           steps > 2000)
    error = "The steps must be a whole number from 1 to 2000.";
  else if (from == to)
    error = "From and To must differ.";
  if (!error.empty()) {
    Dialogs().MessageBox(error, "Error", mtError, mbOK);
    return false;
  }
  from_ = from;
  to_ = to;
  steps_ = int(steps);
  return true;
}

// Both the OK button and Enter lead here, so nothing closes the dialog as accepted without passing
// Confirm.
void TEditForm::accept() {
  if (Confirm()) QDialog::accept();
}

void TEditForm::keyPressEvent(QKeyEvent* e) {
  // Enter in any box accepts through Confirm.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    accept();
    return;
  }
  QDialog::keyPressEvent(e);  // Esc rejects
}

// The third argument selects whole numbers for the Steps box and its line edit. Returning true
// drops the key.
bool TEditForm::eventFilter(QObject* watched, QEvent* e) {
  // The range boxes take real numbers, the steps box whole numbers.
  if (e->type() == QEvent::KeyPress &&
      FilterNumberKey(watched, static_cast<QKeyEvent*>(e),
                      watched == ComboBox1 || watched == ComboBox1->lineEdit()))
    return true;
  return QDialog::eventFilter(watched, e);
}

}  // namespace qv
