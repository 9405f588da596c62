// The Qt dialog service's real message boxes in a test (offscreen), each
// answered as a user answers it: one of its buttons pressed, Escape, or the
// box closed with its window's close (the title bar's close button, which
// reaches the box as a close event).
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Services.h"
#include "platform/gui/QtServices.h"

namespace qv::test {

// What the user does at a message box.
enum class TBoxAct { Yes, No, Cancel, Ok, Escape, Close };

inline const char* BoxActName(TBoxAct Act) {
  switch (Act) {
    case TBoxAct::Yes:
      return "Yes";
    case TBoxAct::No:
      return "No";
    case TBoxAct::Cancel:
      return "Cancel";
    case TBoxAct::Ok:
      return "OK";
    case TBoxAct::Escape:
      return "Escape";
    case TBoxAct::Close:
      return "the box's close";
  }
  return "?";
}

// Does Act at the box.
inline void ActOnBox(QMessageBox& Box, TBoxAct Act) {
  switch (Act) {
    case TBoxAct::Escape: {
      // To the control with the focus (a button), which leaves the key to
      // its window, as a key pressed by the user goes.
      QWidget* to = Box.focusWidget() ? Box.focusWidget() : &Box;
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(to, &press);
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(to, &release);
      return;
    }
    case TBoxAct::Close:
      Box.close();
      return;
    default:
      break;
  }
  const QMessageBox::StandardButton which = Act == TBoxAct::Yes      ? QMessageBox::Yes
                                            : Act == TBoxAct::No     ? QMessageBox::No
                                            : Act == TBoxAct::Cancel ? QMessageBox::Cancel
                                                                     : QMessageBox::Ok;
  if (QAbstractButton* button = Box.button(which)) {
    button->click();
    return;
  }
  ADD_FAILURE() << "the box \"" << Box.text().toStdString() << "\" has no button "
                << BoxActName(Act);
  Box.close();
}

// Does Act at the next message box that stands, met as soon as it is shown
// (the box's own event loop runs the wait); its text goes to *Text when
// Text is given.
inline void ActOnNextBox(TBoxAct Act, std::string* Text = nullptr) {
  auto* timer = new QTimer(QCoreApplication::instance());
  timer->setInterval(10);
  auto waited = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, waited, Act, Text] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) {
      if (++*waited < 1000) return;
      ADD_FAILURE() << "no message box for " << BoxActName(Act);
    } else {
      if (Text) *Text = box->text().toStdString();
      ActOnBox(*box, Act);
    }
    timer->stop();
    timer->deleteLater();
  });
  timer->start();
}

// A dialog service whose message boxes are the Qt service's real boxes,
// each answered by the next act pushed; every other dialog (file, input,
// print ...) answers from the script as TScriptedDialogs does. The texts
// of the boxes shown are kept in their order.
class TActedBoxes : public TScriptedDialogs {
 public:
  void PushAct(TBoxAct Act) { acts_.push_back(Act); }
  std::size_t ActsPending() const { return acts_.size(); }
  const std::vector<std::string>& Boxes() const { return boxes_; }
  void ClearBoxes() { boxes_.clear(); }

  int MessageBox(const std::string& text, const std::string& caption, TMsgDlgType type,
                 TMsgDlgButtons buttons) override {
    boxes_.push_back(text);
    if (acts_.empty()) {
      ADD_FAILURE() << "no act for the box \"" << text << "\"";
      return mrCancel;
    }
    ActOnNextBox(acts_.front());
    acts_.pop_front();
    return qt_.MessageBox(text, caption, type, buttons);
  }

 private:
  TQtDialogs qt_;
  std::deque<TBoxAct> acts_;
  std::vector<std::string> boxes_;
};

}  // namespace qv::test
