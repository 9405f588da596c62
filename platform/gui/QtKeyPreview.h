// A window's key preview: every key pressed in one of the window's
// controls reaches the window's key handler first, whichever control has
// the focus; a key the handler takes goes no further. Keys of pop-ups and
// of other windows (dialogs the window opened) are not previewed.
//
//   new TKeyPreview(this, [this](QKeyEvent* e) { return FormKeyDown(e); });
//
// The preview is a child of the window and ends with it.
#pragma once

#include <QObject>
#include <functional>

class QKeyEvent;
class QWidget;

namespace qv {

class TKeyPreview : public QObject {
 public:
  // Handler answers whether it took the key.
  TKeyPreview(QWidget* Window, std::function<bool(QKeyEvent*)> Handler);
  ~TKeyPreview() override;
  TKeyPreview(const TKeyPreview&) = delete;
  TKeyPreview& operator=(const TKeyPreview&) = delete;

 protected:
  bool eventFilter(QObject* Watched, QEvent* E) override;

 private:
  QWidget* window_;
  std::function<bool(QKeyEvent*)> handler_;
};

}  // namespace qv
