/*
 * Builds the modal input tool window with two pages and runs their buttons. The input page binds
 * the one-column sheet XLS to the grid XLG; OK hands the sheet to StoreTestValues, which passes
 * each value to Store, and the dialog is accepted only when no row failed. The folder page mirrors
 * Folders in a check list: ShowFolders refills it, SyncChecks keeps a single tick, and Add and
 * Delete change Folders and then refill it. The filling_ flag keeps the list's own itemChanged
 * signals away from Folders while the code sets check states. ShowFolderPage swaps the visible
 * page and fills the list.
 */
#include "app/spread/qt/TestUnit.h"

#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "grid/qt/QtXLGrid.h"
#include "platform/core/Services.h"
#include "platform/gui/QtKeyPreview.h"

namespace qv {

TTestForm::TTestForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Quorvane Input");
  setWindowFlag(Qt::Tool, true);
  // The form previews the keys: Escape closes it with Cancel whichever
  // control has the focus (the grid and its cell editor included).
  new TKeyPreview(this, [this](QKeyEvent* e) {
    if (e->key() != Qt::Key_Escape) return false;
    reject();
    return true;
  });
  auto* layout = new QVBoxLayout(this);

  // The input page.
  Panel2 = new QWidget(this);
  Panel2->setObjectName("Panel2");
  auto* input = new QVBoxLayout(Panel2);
  input->setContentsMargins(0, 0, 0, 0);
  input->addWidget(new QLabel("Input VapParameter for test file:", Panel2));
  XLS.SetTitleRows(1);
  XLS.SetTitleCols(1);
  XLS.SetColCount(1);
  XLS.SetRowCount(5);
  XLS.SetColDefWidth(195);
  XLS.SetRowDefHeight(18);
  XLS.PrintLeftMargin = XLS.PrintTopMargin = XLS.PrintRightMargin = XLS.PrintBottomMargin = 0;
  XLG = new TQtXLGrid(Panel2);
  XLG->setObjectName("XLG");
  XLG->Grid().SetOptions(TXLOptions{oTitleCols, oTitleRows, oVertLines, oHorzLines, oDrawFocus,
                                    oRowSelect, oRangeSelect, oTracking});
  XLG->Grid().SetScrolls(TXLScrolls{sbVertical});
  XLG->Grid().SetSheet(&XLS);
  XLG->setMinimumSize(260, 130);
  input->addWidget(XLG, 1);
  auto* inputButtons = new QHBoxLayout;
  inputButtons->addStretch();
  OKBT = new QPushButton("&OK", Panel2);
  CancelBT = new QPushButton("&Cancel", Panel2);
  inputButtons->addWidget(OKBT);
  inputButtons->addWidget(CancelBT);
  input->addLayout(inputButtons);
  connect(OKBT, &QPushButton::clicked, this,
          [this] { GuardHostCall("TTestForm.OK", [&] { OKBTClick(); }); });
  connect(CancelBT, &QPushButton::clicked, this, &QDialog::reject);
  layout->addWidget(Panel2);

  // The folder page.
  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  auto* folders = new QVBoxLayout(Panel1);
  folders->setContentsMargins(0, 0, 0, 0);
  folders->addWidget(new QLabel("Favourite Folders:", Panel1));
  ListBox1 = new QListWidget(Panel1);
  ListBox1->setObjectName("ListBox1");
  folders->addWidget(ListBox1, 1);
  folders->addWidget(new QLabel("(Checked one for the most often used folder)", Panel1));
  auto* folderButtons = new QHBoxLayout;
  AddButton = new QPushButton("Add", Panel1);
  DeleteButton = new QPushButton("Delete", Panel1);
  DeleteButton->setEnabled(false);
  auto* ok = new QPushButton("OK", Panel1);
  auto* cancel = new QPushButton("Cancel", Panel1);
  for (QPushButton* b : {AddButton, DeleteButton, ok, cancel}) folderButtons->addWidget(b);
  folders->addLayout(folderButtons);
  connect(AddButton, &QPushButton::clicked, this, [this] { AddButtonClick(); });
  connect(DeleteButton, &QPushButton::clicked, this, [this] { DeleteButtonClick(); });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ListBox1, &QListWidget::itemClicked, this,
          [this](QListWidgetItem*) { DeleteButton->setEnabled(ListBox1->currentRow() >= 0); });
  connect(ListBox1, &QListWidget::itemChanged, this,
          [this](QListWidgetItem* item) { SyncChecks(item); });
  // The folder page starts hidden, so the form opens on the input page unless ShowFolderPage is
  // called.
  Panel1->hide();
  layout->addWidget(Panel1);

  // When SelectFolder returns false the result is an empty string, which AddButtonClick takes as
  // cancelled.
  BrowseFolder = [] {
    std::string folder = QDir::homePath().toStdString();
    return Dialogs().SelectFolder("Select folder", folder) ? folder : std::string();
  };
}

// XLS is destroyed before QDialog's destructor deletes the child grid, so the grid is detached
// here to hold no pointer to a destroyed sheet.
TTestForm::~TTestForm() { XLG->Grid().SetSheet(nullptr); }

void TTestForm::ShowFolderPage() {
  setWindowTitle("Folder Selection");
  Panel2->hide();
  Panel1->show();
  ShowFolders();
}

void TTestForm::OKBTClick() {
  // Leaving edit mode first ends any open cell edit before StoreTestValues reads XLS.
  XLG->Grid().SetEditMode(0);
  // A negative result means every row was valid; otherwise it is the first bad row. With Store
  // unset, the values are checked but kept nowhere.
  const int bad = StoreTestValues(XLS, TestFiles, First, Last, [this](int k, int j, double v) {
    if (Store) Store(k, j, v);
  });
  if (bad >= 0) {
    Dialogs().MessageBox("Wrong data input!", "Error", mtError, mbOK);
    // The row is held inside the sheet: bad row 7 with 5 rows goes to row 4, and with no rows
    // max(-1, 0) gives row 0.
    XLG->Grid().SetCurCell(0, std::min(bad, std::max(XLS.RowCount() - 1, 0)));
    return;
  }
  accept();
}

void TTestForm::ShowFolders() {
  // Set while items are added, because setCheckState raises itemChanged and SyncChecks must not
  // take that for a click.
  filling_ = true;
  ListBox1->clear();
  for (size_t i = 0; i < Folders.Items.size(); ++i) {
    auto* item = new QListWidgetItem(QString::fromStdString(Folders.Items[i]), ListBox1);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(static_cast<int>(i) == Folders.Checked ? Qt::Checked : Qt::Unchecked);
  }
  filling_ = false;
  DeleteButton->setEnabled(ListBox1->currentRow() >= 0);
}

void TTestForm::SyncChecks(QListWidgetItem* item) {
  // Changes the code makes itself (during a refill or the re-tick below) are ignored here.
  if (filling_) return;
  // A click on a check box leaves exactly that item ticked, also when it
  // was the ticked one (the click would untick it).
  Folders.Check(ListBox1->row(item));
  // The loop sets each item's state, which raises itemChanged again; filling_ makes those calls
  // return at once instead of recursing.
  filling_ = true;
  for (int i = 0; i < ListBox1->count(); ++i)
    ListBox1->item(i)->setCheckState(i == Folders.Checked ? Qt::Checked : Qt::Unchecked);
  filling_ = false;
}

void TTestForm::AddButtonClick() {
  const std::string folder = BrowseFolder ? BrowseFolder() : std::string();
  // An empty answer, or a folder Folders.Add refuses, leaves the list as it was.
  if (folder.empty() || !Folders.Add(folder)) return;
  ShowFolders();
}

void TTestForm::DeleteButtonClick() {
  const int row = ListBox1->currentRow();
  // With no current row there is nothing to delete.
  if (row < 0) return;
  Folders.Delete(row);
  ShowFolders();
}

}  // namespace qv
