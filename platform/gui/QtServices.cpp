/*
 * Implements the clipboard, printer and dialog services on Qt, and InstallQtServices registers one
 * instance of each. The clipboard writes every format in one QMimeData and reads named formats
 * back from MIME types of the kFormatPrefix form. The printer keeps one QPrinter; between BeginDoc
 * and EndDoc or Abort it also holds a QPainter and a TQtCanvas that draws through it. The dialogs
 * run modally over DialogOwner and translate Qt's answers into the host's mr results and option
 * values.
 */
#include "platform/gui/QtServices.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinterInfo>

#include "platform/gui/QtCanvas.h"
#include "platform/gui/QtCustomForm.h"
#include "platform/gui/QtThreadPost.h"

namespace qv {

namespace {

// A named format is read back only from a MIME type made of this prefix, the name and a closing
// quote; GetData strips the prefix and the quote to recover the name.
const QString kFormatPrefix = QStringLiteral("application/x-qt-windows-mime;value=\"");

// Wraps img's pixels with a row stride of Width * 4, that is rows without padding, then copy()
// detaches the QImage so it no longer points into img.
QImage ToQImage(const TImage& img) {
  return QImage(reinterpret_cast<const uchar*>(img.Bits()), img.Width(), img.Height(),
                img.Width() * 4, QImage::Format_RGB32)
      .copy();
}

}  // namespace

// ---- clipboard -----------------------------------------------------------

void TQtClipboard::SetData(const TClipboardData& data) {
  // The clipboard takes ownership of mime at setMimeData, so it is not deleted here.
  auto* mime = new QMimeData;
  if (data.Text) mime->setText(QString::fromStdString(*data.Text));
  // An empty image is left off the clipboard rather than written as a zero-sized picture.
  if (data.Image && !data.Image->Empty()) mime->setImageData(ToQImage(*data.Image));
  for (const auto& [name, bytes] : data.Formats)
    mime->setData(QString::fromStdString(ClipboardFormatMime(name)),
                  QByteArray(bytes.data(), qsizetype(bytes.size())));
  QGuiApplication::clipboard()->setMimeData(mime);  // one write: every format at once
}

TClipboardData TQtClipboard::GetData() {
  TClipboardData d;
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  // With no clipboard data the result stays empty: no text, no image and no formats.
  if (!mime) return d;
  if (mime->hasText()) d.Text = mime->text().toStdString();
  if (mime->hasImage()) {
    // Converted to RGB32 so each source row holds Width * 4 bytes of pixels; constScanLine follows
    // Qt's own stride, so the rows are copied one by one.
    QImage q = qvariant_cast<QImage>(mime->imageData()).convertToFormat(QImage::Format_RGB32);
    auto img = std::make_shared<TImage>(q.width(), q.height());
    for (int y = 0; y < q.height(); ++y)
      std::memcpy(img->ScanLine(y), q.constScanLine(y), std::size_t(q.width()) * 4);
    d.Image = img;
  }
  for (const QString& f : mime->formats()) {
    if (!f.startsWith(kFormatPrefix) || !f.endsWith('"')) continue;
    // With prefix length P, the format prefix + "Foo" + quote has size P + 4, and mid(P, P + 4 - P
    // - 1) gives the 3 characters "Foo".
    QString name = f.mid(kFormatPrefix.size(), f.size() - kFormatPrefix.size() - 1);
    QByteArray b = mime->data(f);
    d.Formats[name.toStdString()] = std::string(b.constData(), std::size_t(b.size()));
  }
  return d;
}

bool TQtClipboard::HasText() {
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  return mime && mime->hasText();
}

bool TQtClipboard::HasFormat(const std::string& name) {
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  return mime && mime->hasFormat(QString::fromStdString(ClipboardFormatMime(name)));
}

// ---- printer -------------------------------------------------------------

TQtPrinter::TQtPrinter() : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
  // The resolution is set explicitly so every page metric below is in 300-dpi pixels.
  printer_->setResolution(300);
  printer_->setPageSize(QPageSize(QPageSize::A4));
}

TQtPrinter::~TQtPrinter() {
  // Destroying the printer mid-job aborts rather than ends the job, so a PDF being written is
  // deleted.
  if (printing_) Abort();
}

bool TQtPrinter::Available() const {
  // A PDF target counts as available even when no printer is installed.
  return !outputFile_.empty() || !QPrinterInfo::availablePrinterNames().isEmpty();
}

std::string TQtPrinter::PrinterName() const {
  if (!outputFile_.empty()) return "PDF";
  return printer_->printerName().toStdString();
}

int TQtPrinter::PageWidth() const {
  // Paint rectangles exclude the margins, and full rectangles cover the whole sheet; for A4 at 300
  // dpi the full rectangle is 2480 by 3508 pixels.
  return printer_->pageLayout().paintRectPixels(printer_->resolution()).width();
}
int TQtPrinter::PageHeight() const {
  return printer_->pageLayout().paintRectPixels(printer_->resolution()).height();
}
int TQtPrinter::PhysicalWidth() const {
  return printer_->pageLayout().fullRectPixels(printer_->resolution()).width();
}
int TQtPrinter::PhysicalHeight() const {
  return printer_->pageLayout().fullRectPixels(printer_->resolution()).height();
}
int TQtPrinter::OffsetX() const {
  // The offset is the margin from the paper's edge to the printable area, in printer pixels.
  return printer_->pageLayout().paintRectPixels(printer_->resolution()).left();
}
int TQtPrinter::OffsetY() const {
  return printer_->pageLayout().paintRectPixels(printer_->resolution()).top();
}
int TQtPrinter::DpiX() const { return printer_->resolution(); }
int TQtPrinter::DpiY() const { return printer_->resolution(); }

void TQtPrinter::SetTitle(const std::string& title) {
  printer_->setDocName(QString::fromStdString(title));
}
// Counts below 1 become 1.
void TQtPrinter::SetCopies(int n) { printer_->setCopyCount(std::max(1, n)); }
void TQtPrinter::SetLandscape(bool v) {
  printer_->setPageOrientation(v ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void TQtPrinter::SetOutputFile(const std::string& path) {
  outputFile_ = path;
  // An empty path returns output to the native printer; any other path switches output to a PDF
  // file.
  printer_->setOutputFormat(path.empty() ? QPrinter::NativeFormat : QPrinter::PdfFormat);
  printer_->setOutputFileName(QString::fromStdString(path));
}

// Called after the print dialog: keeps outputFile_ equal to the PDF file chosen there, and clears
// it when a real printer was picked.
void TQtPrinter::TakeDialogChoice() {
  if (printer_->outputFormat() == QPrinter::PdfFormat && !printer_->outputFileName().isEmpty())
    outputFile_ = printer_->outputFileName().toStdString();
  else
    outputFile_.clear();
}

bool TQtPrinter::BeginDoc() {
  // A BeginDoc while already printing fails instead of restarting the job.
  if (printing_ || !Available()) return false;
  painter_ = std::make_unique<QPainter>();
  // If the painter cannot start, it is released and the printer's state stays as before.
  if (!painter_->begin(printer_.get())) {
    painter_.reset();
    return false;
  }
  // Printer pixels are drawn from the printable area's corner, as on Windows.
  canvas_ = std::make_unique<TQtCanvas>(*painter_, QRect(0, 0, PageWidth(), PageHeight()), nullptr,
                                        DpiX(), DpiY());
  printing_ = true;
  aborted_ = false;
  // Pages count from 1; NewPage adds one, and EndDoc and Abort reset the count to 0.
  page_ = 1;
  return true;
}

void TQtPrinter::NewPage() {
  if (!printing_) return;
  printer_->newPage();
  ++page_;
}

void TQtPrinter::EndDoc() {
  if (!printing_) return;
  // The canvas is built on the painter, so it is released first; the painter's end() finishes the
  // job.
  canvas_.reset();
  painter_->end();
  painter_.reset();
  printing_ = false;
  page_ = 0;
}

void TQtPrinter::Abort() {
  if (!printing_) return;
  canvas_.reset();
  printer_->abort();
  // After the printer's abort the painter may already be inactive, so end() is called only if it
  // is still active.
  if (painter_->isActive()) painter_->end();
  painter_.reset();
  // A PDF being written is not a print job that can be cancelled: remove it.
  if (!outputFile_.empty()) QFile::remove(QString::fromStdString(outputFile_));
  printing_ = false;
  aborted_ = true;
  page_ = 0;
}

TCanvas& TQtPrinter::Canvas() {
  // A canvas exists only between BeginDoc and EndDoc or Abort.
  if (!canvas_) throw std::logic_error("Printer is not printing");
  return *canvas_;
}

// ---- dialogs -------------------------------------------------------------

QString QtFileFilter(const std::string& filter) {
  QStringList parts;
  // Example: description "Text files" with patterns *.txt and *.log gives "Text files (*.txt
  // *.log)"; a description "Text (*.txt)" is cut before its parenthesis and rebuilt from the
  // parsed patterns.
  for (const auto& [desc, patterns] : ParseFileFilter(filter)) {
    QString d = QString::fromStdString(desc);
    QString pats;
    for (const auto& p : patterns) pats += (pats.isEmpty() ? "" : " ") + QString::fromStdString(p);
    // Qt reads the patterns from the parentheses of the description.
    if (!d.contains('('))
      d += " (" + pats + ")";
    else
      d = d.left(d.indexOf('(')).trimmed() + " (" + pats + ")";
    parts << d;
  }
  // Qt separates filters with ";;", and RunFileDialog splits the result on it again.
  return parts.join(";;");
}

namespace {

// The window a dialog belongs to, which it is centred on: the modal dialog
// in front, else the window the user works in (none: the screen's centre).
QWidget* DialogOwner() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

// A message box that tells an answer from a box left without one. Qt
// takes Escape and the window's close (the title bar's close button) as
// the box's escape button: No of a box with Yes and No, OK of a box with
// OK alone. Here they close the box without an answer.
class TMessageBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;
  bool Unanswered() const { return unanswered_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    // Cancel is the Escape key in the usual key bindings.
    if (e->matches(QKeySequence::Cancel)) {
      unanswered_ = true;
      reject();
      return;
    }
    QMessageBox::keyPressEvent(e);
  }
  void closeEvent(QCloseEvent* e) override {
    // A button's click closes the box without a close event; this one
    // comes from outside the box.
    unanswered_ = true;
    QDialog::closeEvent(e);
  }

 private:
  bool unanswered_ = false;
};

}  // namespace

int TQtDialogs::MessageBox(const std::string& text, const std::string& caption, TMsgDlgType type,
                           TMsgDlgButtons buttons) {
  // The box lives on the stack so that Unanswered can still be read after exec returns.
  TMessageBox box(DialogOwner());
  box.setWindowTitle(QString::fromStdString(caption));
  box.setText(QString::fromStdString(text));
  switch (type) {
    case mtWarning:
      box.setIcon(QMessageBox::Warning);
      break;
    case mtError:
      box.setIcon(QMessageBox::Critical);
      break;
    case mtInformation:
      box.setIcon(QMessageBox::Information);
      break;
    case mtConfirmation:
      box.setIcon(QMessageBox::Question);
      break;
    default:
      break;
  }
  QMessageBox::StandardButtons b;
  switch (buttons) {
    case mbOK:
      b = QMessageBox::Ok;
      break;
    case mbOKCancel:
      b = QMessageBox::Ok | QMessageBox::Cancel;
      break;
    case mbYesNo:
      b = QMessageBox::Yes | QMessageBox::No;
      break;
    case mbYesNoCancel:
      b = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
      break;
    case mbRetryCancel:
      b = QMessageBox::Retry | QMessageBox::Cancel;
      break;
    case mbAbortRetryIgnore:
      b = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
      break;
  }
  box.setStandardButtons(b);
  const int pressed = box.exec();
  // Escape or a close from outside gives mrCancel, even for a box that has no Cancel button,
  // before the pressed button is looked at.
  if (box.Unanswered()) return mrCancel;
  switch (pressed) {
    case QMessageBox::Ok:
      return mrOk;
    case QMessageBox::Yes:
      return mrYes;
    case QMessageBox::No:
      return mrNo;
    case QMessageBox::Retry:
      return mrRetry;
    case QMessageBox::Abort:
      return mrAbort;
    case QMessageBox::Ignore:
      return mrIgnore;
    default:
      // Cancel and any code not listed above end here.
      return mrCancel;
  }
}

namespace {

TFileDialogResult RunFileDialog(const TFileDialogOptions& o, bool save) {
  QFileDialog dlg(DialogOwner(), QString::fromStdString(o.Title),
                  QString::fromStdString(o.InitialDir));
  dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Save accepts any name; open accepts several existing files with MultiSelect, one existing file
  // with FileMustExist, and otherwise any name.
  dlg.setFileMode(save              ? QFileDialog::AnyFile
                  : o.MultiSelect   ? QFileDialog::ExistingFiles
                  : o.FileMustExist ? QFileDialog::ExistingFile
                                    : QFileDialog::AnyFile);
  // The option is set for open dialogs and for saves without a prompt; a save with OverwritePrompt
  // keeps Qt's default, which asks before overwriting.
  if (!save || !o.OverwritePrompt)
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !o.OverwritePrompt);
  QStringList filters = QtFileFilter(o.Filter).split(";;", Qt::SkipEmptyParts);
  dlg.setNameFilters(filters);
  // FilterIndex is 1-based; 0 or a value past the last filter leaves Qt's own choice of filter.
  if (o.FilterIndex >= 1 && o.FilterIndex <= filters.size())
    dlg.selectNameFilter(filters[o.FilterIndex - 1]);
  // A name typed without an extension takes the chosen type's (the default
  // extension only for types without one of their own), so that the name,
  // the overwrite question and the format written agree.
  auto suffixFor = [&](const QString& chosen) {
    // indexOf gives -1 for an unknown filter, which becomes 0; otherwise the index is 1-based, so
    // the second filter gives 2.
    const int index = int(filters.indexOf(chosen)) + 1;
    return QString::fromStdString(save ? SaveDialogExtension(o.Filter, index, o.DefaultExt)
                                       : o.DefaultExt);
  };
  dlg.setDefaultSuffix(suffixFor(dlg.selectedNameFilter()));
  // Recomputes the default suffix whenever the user switches filter. The lambda captures dlg and
  // the locals by reference, which holds because the connection ends with dlg when this function
  // returns.
  QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg,
                   [&](const QString& chosen) { dlg.setDefaultSuffix(suffixFor(chosen)); });
  if (!o.FileName.empty()) dlg.selectFile(QString::fromStdString(o.FileName));
  TFileDialogResult r;
  if (dlg.exec() != QDialog::Accepted) return r;
  // The filter in use when the dialog was accepted, 1-based in the same way as suffixFor.
  r.FilterIndex = int(filters.indexOf(dlg.selectedNameFilter())) + 1;
  const std::string ext =
      save ? SaveDialogExtension(o.Filter, r.FilterIndex, o.DefaultExt) : std::string();
  for (const QString& f : dlg.selectedFiles())
    r.Files.push_back(save ? WithExtension(f.toStdString(), ext) : f.toStdString());
  // Ok is true only when at least one file came back.
  r.Ok = !r.Files.empty();
  return r;
}

}  // namespace

TFileDialogResult TQtDialogs::OpenDialog(const TFileDialogOptions& o) {
  return RunFileDialog(o, false);
}
TFileDialogResult TQtDialogs::SaveDialog(const TFileDialogOptions& o) {
  return RunFileDialog(o, true);
}

bool TQtDialogs::InputQuery(const std::string& caption, const std::string& prompt,
                            std::string& value) {
  QInputDialog dialog(DialogOwner());
  dialog.setWindowTitle(QString::fromStdString(caption));
  dialog.setLabelText(QString::fromStdString(prompt));
  dialog.setTextValue(QString::fromStdString(value));
  // Laid out at its full size first, so that it is centred as shown.
  dialog.adjustSize();
  // On cancel, value keeps what the caller passed in.
  if (dialog.exec() != QDialog::Accepted) return false;
  value = dialog.textValue().toStdString();
  return true;
}

bool TQtDialogs::PrintDialog(const std::string& title) {
  auto* qt = dynamic_cast<TQtPrinter*>(Printer());
  // With a printer service that is not TQtPrinter there is no dialog, and the caller goes on to
  // print.
  if (!qt) return true;
  QPrinter& p = qt->QPrinterObject();
  p.setDocName(QString::fromStdString(title));
  // Copies start at 1 each time, so the dialog does not show the previous job's count.
  p.setCopyCount(1);
  QPrintDialog dialog(&p, DialogOwner());
  dialog.setWindowTitle("Print");
  if (dialog.exec() != QDialog::Accepted) return false;
  // Carries the dialog's choice of PDF file or printer into outputFile_, which Available,
  // PrinterName and Abort read.
  qt->TakeDialogChoice();
  return true;
}

bool TQtDialogs::SelectFolder(const std::string& caption, std::string& folder) {
  const QString chosen =
      QFileDialog::getExistingDirectory(DialogOwner(), QString::fromStdString(caption),
                                        QString::fromStdString(folder), QFileDialog::ShowDirsOnly);
  // An empty result means the user cancelled, and folder is left unchanged.
  if (chosen.isEmpty()) return false;
  folder = chosen.toStdString();
  return true;
}

bool TQtDialogs::ColorDialog(TColor& color) {
  // Cancelling the dialog gives an invalid colour.
  QColor c = QColorDialog::getColor(ToQColor(color), DialogOwner());
  if (!c.isValid()) return false;
  color = RGB(c.red(), c.green(), c.blue());
  return true;
}

bool TQtDialogs::FontDialog(TFont& font) {
  bool ok = false;
  QFont f = QFontDialog::getFont(&ok, ToQFont(font), DialogOwner());
  if (!ok) return false;
  font.SetName(f.family().toStdString());
  // A pixel-sized font is stored as a negative height; a point size is rounded to whole points, so
  // 10.5 becomes 11.
  if (f.pixelSize() > 0)
    font.SetHeight(-f.pixelSize());
  else
    font.SetSize(int(std::lround(f.pointSizeF())));
  // The styles are rebuilt from the dialog's font, so a style switched off there is also cleared
  // in font.
  TFontStyles s;
  if (f.bold()) s.Include(fsBold);
  if (f.italic()) s.Include(fsItalic);
  if (f.underline()) s.Include(fsUnderline);
  if (f.strikeOut()) s.Include(fsStrikeOut);
  font.SetStyle(s);
  return true;
}

int TQtDialogs::ShowForm(TFormSpec& form) { return ShowQtForm(form); }

void InstallQtServices() {
  InstallQtGraphics();
  // Function-local statics are created on the first call only; a later call registers the same
  // objects again.
  static TQtClipboard clipboard;
  static TQtPrinter* printer = new TQtPrinter;  // lives to program end
  static TQtDialogs dialogs;
  SetClipboardService(&clipboard);
  SetPrinterService(printer);
  SetDialogService(&dialogs);
  // The message pump runs all pending Qt events whenever host code asks for messages to be
  // processed.
  SetMessagePump([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
  InstallQtUiQueue();
}

}  // namespace qv
