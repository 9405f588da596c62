// Where a window that belongs to the main window first opens: beside the
// main window, covering none of it, or, where the screen has no room
// beside it, over its left edge below its menu and tool bar, so that the
// main window's menu stays in reach.
#pragma once

#include <QMainWindow>
#include <QRect>

namespace qv {

// The frame rectangle for a window of frame size Size: to the right of
// Main when the screen has room there, else to its left, else at the top
// left of Main's central widget (below its menu and tool bar); the height
// no more than the screen's.
QRect PlaceBeside(const QMainWindow& Main, QSize Size);

}  // namespace qv
