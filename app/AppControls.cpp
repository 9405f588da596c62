/*
 * Implements the control helpers declared beside it: a group box that makes one radio button per
 * item and reports the checked one through a button group, a Tag and Caption for any QObject
 * (Caption goes to the text or title of labels, buttons, group boxes, actions and menus, and to a
 * dynamic property otherwise), lookup of a named object, native-window naming kept current by an
 * event filter, and a number-box key filter that leaves the accept or refuse decision to
 * SettingKey.
 */
#include "app/AppControls.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolTip>
#include <QVBoxLayout>
#include <QVariant>
#include <QWindow>

#include "app/SettingKeys.h"
#include "platform/core/SysUtils.h"

namespace qv {

TRadioGroupBox::TRadioGroupBox(const std::string& caption, const std::vector<std::string>& items,
                               QWidget* parent)
    : QGroupBox(QStr(caption), parent), group_(new QButtonGroup(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(2);
  // The top margin is smaller when the caption is empty, because no title takes room above the
  // first button.
  layout->setContentsMargins(8, caption.empty() ? 4 : 8, 8, 4);
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(QStr(items[i]), this);
    layout->addWidget(b);
    // Each button's id is its item index, so checkedId in ItemIndex gives the index directly, or
    // -1 when none is checked.
    group_->addButton(b, int(i));
    buttons_.push_back(b);
  }
  // Only idClicked is forwarded, and it comes from clicks, so the setChecked calls in SetItemIndex
  // emit no Click.
  connect(group_, &QButtonGroup::idClicked, this, [this](int) { emit Click(); });
}

int TRadioGroupBox::ItemIndex() const { return group_->checkedId(); }

void TRadioGroupBox::SetItemIndex(int index) {
  if (index >= 0 && index < Count()) {
    buttons_[std::size_t(index)]->setChecked(true);
    return;
  }
  // An exclusive group keeps one button checked, so exclusivity is switched off while every button
  // is cleared and then restored; SetItemIndex(-1) or SetItemIndex(Count()) both land here.
  group_->setExclusive(false);
  for (auto* b : buttons_) b->setChecked(false);
  group_->setExclusive(true);
}

int ComponentTag(const QObject* object) { return object ? object->property("Tag").toInt() : 0; }

void SetComponentTag(QObject* object, int tag) {
  if (object) object->setProperty("Tag", tag);
}

std::string ComponentCaption(const QObject* object) {
  if (!object) return {};
  // The casts are tried in the same order as in SetComponentCaption, so a caption set there reads
  // back unchanged here.
  if (auto* l = qobject_cast<const QLabel*>(object)) return StdStr(l->text());
  if (auto* b = qobject_cast<const QAbstractButton*>(object)) return StdStr(b->text());
  if (auto* g = qobject_cast<const QGroupBox*>(object)) return StdStr(g->title());
  if (auto* a = qobject_cast<const QAction*>(object)) return StdStr(a->text());
  if (auto* m = qobject_cast<const QMenu*>(object)) return StdStr(m->title());
  return StdStr(object->property("Caption").toString());
}

void SetComponentCaption(QObject* object, const std::string& caption) {
  if (!object) return;
  if (auto* l = qobject_cast<QLabel*>(object))
    l->setText(QStr(caption));
  else if (auto* b = qobject_cast<QAbstractButton*>(object))
    b->setText(QStr(caption));
  else if (auto* g = qobject_cast<QGroupBox*>(object))
    g->setTitle(QStr(caption));
  else if (auto* a = qobject_cast<QAction*>(object))
    a->setText(QStr(caption));
  else if (auto* m = qobject_cast<QMenu*>(object))
    m->setTitle(QStr(caption));
  else
    object->setProperty("Caption", QStr(caption));
}

namespace {

// Keeps a native window's name equal to its widget's window title, through
// every re-creation of the window (floating and docking make new ones).
class TWindowNamer : public QObject {
 public:
  explicit TWindowNamer(QWidget* widget) : QObject(widget), widget_(widget) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    // WinIdChange comes with each new native window, so the title is applied again after every
    // re-creation; WindowTitleChange follows later title changes.
    if (watched == widget_ &&
        (e->type() == QEvent::WinIdChange || e->type() == QEvent::WindowTitleChange))
      if (QWindow* w = widget_->windowHandle()) w->setTitle(widget_->windowTitle());
    return QObject::eventFilter(watched, e);
  }

 private:
  QWidget* widget_;
};

}  // namespace

void NameNativeWindow(QWidget* widget) {
  // Its siblings stay without windows of their own.
  QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
  // The filter is parented to the widget and dies with it; it is installed before the window is
  // made native so it sees the id change that follows.
  widget->installEventFilter(new TWindowNamer(widget));
  widget->setAttribute(Qt::WA_NativeWindow);
  // A window that already exists is named at once, since no change event may come for it.
  if (QWindow* w = widget->windowHandle()) w->setTitle(widget->windowTitle());
}

QObject* FindNamedObject(const QObject* root, const std::string& name) {
  if (!root) return nullptr;
  const QString n = QStr(name);
  if (root->objectName() == n) return const_cast<QObject*>(root);
  return root->findChild<QObject*>(n);
}

bool FilterNumberKey(QObject* Box, QKeyEvent* Key, bool Integer) {
  const QString t = Key->text();
  // Control characters (editing keys, Ctrl+V) pass; a typed character must
  // be one the box accepts.
  if (t.size() != 1 || t[0].unicode() < 32) return false;
  auto* edit = qobject_cast<QLineEdit*>(Box);
  // An editable combo box is checked through its line edit; a combo without one gives null and the
  // key is left to the box.
  if (auto* combo = qobject_cast<QComboBox*>(Box)) edit = combo->lineEdit();
  if (!edit) return false;
  const char16_t ch = t[0].unicode();
  const char key = ch < 128 ? char(ch) : '\x7f';
  // The key replaces the selected part (a completion proposed after "0" is
  // ".1", selected): the text it is checked against is the text without it.
  QString current = edit->text();
  if (edit->hasSelectedText()) current.remove(edit->selectionStart(), edit->selectedText().size());
  std::string text = StdStr(current);
  if (text.size() > 255) text.resize(255);
  const TSettingKey action =
      SettingKey(Integer, key, text, TFormatSettings::FromLocale().DecimalSeparator);
  // Take returns false so the line edit inserts the character itself; TakeAsPoint inserts "." and
  // consumes the key; Refuse consumes it and shows Word, when there is one, as a tooltip just
  // below the box.
  switch (action.Action) {
    case TSettingKeyAction::Take:
      return false;
    case TSettingKeyAction::TakeAsPoint:
      edit->insert(".");
      return true;
    case TSettingKeyAction::Refuse:
      if (!action.Word.empty()) {
        QWidget* box = static_cast<QWidget*>(Box);
        QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())), QStr(action.Word), box);
      }
      return true;
  }
  return true;
}

}  // namespace qv
