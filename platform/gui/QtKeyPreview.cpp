/*
 * Installs an application-wide event filter that passes each key press to the handler when it is
 * aimed at this window's focused control, or at the window itself when nothing has focus. A true
 * answer from the handler stops the event.
 */
#include "platform/gui/QtKeyPreview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "platform/gui/QtHost.h"

namespace qv {

TKeyPreview::TKeyPreview(QWidget* Window, std::function<bool(QKeyEvent*)> Handler)
    : QObject(Window), window_(Window), handler_(std::move(Handler)) {
  // A filter on the whole application sees the key before the focused control's own handling does.
  qApp->installEventFilter(this);
}

TKeyPreview::~TKeyPreview() { qApp->removeEventFilter(this); }

bool TKeyPreview::eventFilter(QObject* Watched, QEvent* E) {
  if (E->type() != QEvent::KeyPress || !handler_) return false;
  auto* w = qobject_cast<QWidget*>(Watched);
  if (!w || w->window() != window_ || QApplication::activePopupWidget()) return false;
  // A key the focused control leaves passes its parents too: only its
  // first receiver counts.
  QWidget* focus = QApplication::focusWidget();
  if (w != focus && !(focus == nullptr && w == window_)) return false;
  bool taken = false;
  GuardHostCall("KeyPreview", [&] { taken = handler_(static_cast<QKeyEvent*>(E)); });
  return taken;
}

}  // namespace qv
