/*
 * Computes a frame rectangle for a secondary window beside Main, trying its right side, then its
 * left side, then the top left of its central widget, and clips the size to the screen's available
 * area. Without a screen, an area of 1024 by 768 is used.
 */
#include "platform/gui/QtWindowPlace.h"

#include <QScreen>
#include <algorithm>

namespace qv {

QRect PlaceBeside(const QMainWindow& Main, QSize Size) {
  QScreen* screen = Main.screen();
  const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  const QRect frame = Main.frameGeometry();
  QRect r(QPoint(0, 0), Size.boundedTo(avail.size()));
  // QRect's right() is inclusive, so right() + 1 is the first column past the frame.
  if (frame.right() + 1 + r.width() <= avail.right() + 1) {
    r.moveTopLeft(QPoint(frame.right() + 1, std::max(frame.top(), avail.top())));
  } else if (frame.left() - r.width() >= avail.left()) {
    r.moveTopLeft(QPoint(frame.left() - r.width(), std::max(frame.top(), avail.top())));
  } else {
    const QWidget* central = Main.centralWidget();
    const QPoint below = central ? central->mapToGlobal(QPoint(0, 0)) : Main.geometry().topLeft();
    r.moveTopLeft(QPoint(std::max(below.x(), avail.left()), below.y()));
    r.setBottom(std::min(r.bottom(), avail.bottom()));
  }
  return r;
}

}  // namespace qv
