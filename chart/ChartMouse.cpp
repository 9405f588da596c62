// The chart's mouse: which part lies under the mouse, the click events,
// zoom by dragging a rectangle (animated when asked, undone by dragging
// towards the upper left), scrolling by dragging and by the wheel.
#include <algorithm>
#include <cmath>

#include "chart/Chart.h"

namespace qv {

namespace {
// The shift-state flag that tells that Button is held.
TShiftState HeldFlag(TMouseButton Button) {
  // Any button other than right or middle maps to ssLeft, and so does the left button itself.
  switch (Button) {
    case mbRight:
      return ssRight;
    case mbMiddle:
      return ssMiddle;
    default:
      return ssLeft;
  }
}
}  // namespace

// Hit-tests in a fixed order and returns the first match: legend items, active series from last to
// first with each series before its marks, axes, the four titles, then the chart rectangle. With
// onlyClickable, a series is skipped unless it has OnClick or OnDblClick, or the chart has
// OnClickSeries, so a click passes through it to whatever lies below.
TChartClickedPart TCustomChart::CalcClickedPart(int x, int y, bool onlyClickable) {
  TChartClickedPart part;
  if (legend_->Visible()) {
    const int item = legend_->ItemAtPoint(x, y);
    if (item != -1) {
      part.Part = cpLegend;
      part.PointIndex = item;
      return part;
    }
  }
  const std::vector<TChartSeries*>& list = SeriesList();
  // Walking the list backwards means a later series is hit before an earlier one at the same spot.
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    TChartSeries* s = *it;
    if (!s->Active()) continue;
    if (onlyClickable && !s->OnClick && !s->OnDblClick && !OnClickSeries) continue;
    int index = s->Clicked(x, y);
    if (index != -1) {
      part = {cpSeries, index, s, nullptr};
      return part;
    }
    if (s->Marks().Visible()) {
      index = s->Marks().Clicked(x, y);
      if (index != -1) {
        part = {cpSeriesMarks, index, s, nullptr};
        return part;
      }
    }
  }
  for (TChartAxis* a : Axes())
    if (a->Clicked(x, y)) {
      part.Part = cpAxis;
      part.AAxis = a;
      return part;
    }
  // Each title is paired with its part style, so one loop tests title, subtitle, foot and subfoot
  // in that order.
  const std::pair<TChartTitle*, TChartClickedPartStyle> titles[] = {{title_.get(), cpTitle},
                                                                    {subTitle_.get(), cpSubTitle},
                                                                    {foot_.get(), cpFoot},
                                                                    {subFoot_.get(), cpSubFoot}};
  for (const auto& [t, style] : titles)
    if (t->Clicked(x, y)) {
      part.Part = style;
      return part;
    }
  // The chart rectangle counts only while some series is active; otherwise the part keeps its
  // default value.
  if (ChartRect.Contains(x, y) && ActiveSeriesCount() > 0) part.Part = cpChartRect;
  return part;
}

// MouseTaken is set before the handler runs, so the handler claims the click by default and must
// clear MouseTaken to let it through. Without a handler, handled is left as the caller set it.
void TCustomChart::BackgroundClick(TMouseButton b, TShiftState s, int x, int y, bool& handled) {
  if (!OnClickBackground) return;
  MouseTaken = true;
  OnClickBackground(this, b, s, x, y);
  handled = MouseTaken;
}

// Zoom needs Allow, the zoom button and every KeyShift bit held. A vertical zoom spans the full
// width (x at ChartRect.Left, X1 at Right), and a horizontal zoom spans the full height. Zoom and
// panning can both start on one press when they share a button.
void TCustomChart::StartZoomOrScroll(TMouseButton b, TShiftState s, int x, int y) {
  if (!WallsAllowed()) return;
  bool started = false;
  TPlotZoom& zoom = Zoom();
  // Extra modifier bits do not block zooming: with KeyShift ssShift, a press with ssShift|ssCtrl
  // still passes.
  if (zoom.Allow && b == zoom.MouseButton && (s & zoom.KeyShift) == zoom.KeyShift) {
    if (zoom.Direction == tzdVertical) x = ChartRect.Left;
    if (zoom.Direction == tzdHorizontal) y = ChartRect.Top;
    zoom.Activate(x, y);
    if (zoom.Direction == tzdVertical) zoom.X1 = ChartRect.Right;
    if (zoom.Direction == tzdHorizontal) zoom.Y1 = ChartRect.Bottom;
    RedrawDragRect();
    started = true;
  }
  if (AllowPanning != pmNone && b == ScrollMouseButton) {
    DragRect.Activate(x, y);
    started = true;
  }
  if (started) SetCursor(crDefault);
}

void TCustomChart::RedrawDragRect() {
  // A window shows the rectangle over the buffered picture; a canvas being
  // drawn on directly gets it in not-XOR (twice restores the picture).
  if (Host())
    Host()->Invalidate();
  else if (canvas_.ReferenceCanvas())
    PaintDragRect();
}

// Painting the same not-XOR rectangle a second time restores the picture. The pen is then set back
// to copy mode so later drawing is not inverted.
void TCustomChart::EraseDragRect() {
  if (Host())
    Host()->Invalidate();
  else if (canvas_.ReferenceCanvas()) {
    PaintDragRect();  // erased
    canvas_.Ref().Pen.SetMode(pmCopy);
  }
}

void TCustomChart::EndReleasedDrags(TShiftState held) {
  // A drag lasts while its button is held. The release may never come
  // here: a popup menu opened by the press, or a dialog, takes the mouse
  // and with it the release. Such a drag ends without zooming or
  // scrolling any further.
  TPlotZoom& zoom = Zoom();
  // The zoom ends without zooming once its own button flag is missing from held. Its rectangle
  // must be erased.
  if (zoom.Active && !(held & HeldFlag(zoom.MouseButton))) {
    zoom.Active = false;
    EraseDragRect();
  }
  // Panning draws nothing, so it ends by clearing its flag alone.
  if (DragRect.Active && !(held & HeldFlag(ScrollMouseButton))) DragRect.Active = false;
}

void TCustomChart::MouseLeave() {
  TCustomPlotPanel::MouseLeave();
  // Passing no held buttons ends every drag.
  EndReleasedDrags(0);
}

void TCustomChart::FocusOut() {
  TCustomPlotPanel::FocusOut();
  // Losing focus also ends every drag, as no held buttons are passed.
  EndReleasedDrags(0);
}

void TCustomChart::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
  // The button pressed now was up before: a drag of its own has ended.
  EndReleasedDrags(s & ~HeldFlag(b));
  TCustomPlotPanel::MouseDown(b, s, x, y);
  // A press taken by the base class, or one that comes during an active zoom or pan, goes no
  // further.
  if (MouseTaken || Zoom().Active || DragRect.Active) return;
  MouseTaken = false;
  // Tools get the press first; a tool that sets MouseTaken consumes it.
  NotifyToolsMouse(cmeDown, b, s, x, y);
  if (MouseTaken) return;
  const TChartClickedPart part = CalcClickedPart(x, y, true);
  bool handled = false;
  bool backgroundClicked = false;
  switch (part.Part) {
    case cpLegend:
      // A toggled legend checkbox counts as handled even without OnClickLegend. When the handler
      // exists, its MouseTaken result replaces that.
      handled = legend_->ToggleCheckBox(x, y);
      if (OnClickLegend) {
        MouseTaken = true;
        OnClickLegend(this, b, s, x, y);
        handled = MouseTaken;
      }
      break;
    case cpAxis:
      if (OnClickAxis) {
        MouseTaken = true;
        OnClickAxis(this, part.AAxis, b, s, x, y);
        handled = MouseTaken;
      }
      // An axis click that no handler kept starts a zoom or pan.
      if (!handled) StartZoomOrScroll(b, s, x, y);
      break;
    case cpSeries: {
      // The series handler starts with MouseTaken false and must set it to claim the click. The
      // chart-level handlers below start true instead.
      MouseTaken = false;
      TChartSeries* series = part.ASeries;
      // A press with ssDouble goes to OnDblClick; any other goes to OnClick.
      const auto& event = (s & ssDouble) ? series->OnDblClick : series->OnClick;
      if (event) event(series, part.PointIndex, b, s, x, y);
      handled = MouseTaken;
      if (OnClickSeries) {
        MouseTaken = true;
        OnClickSeries(this, series, part.PointIndex, b, s, x, y);
        handled = MouseTaken;
      }
      if (!handled) StartZoomOrScroll(b, s, x, y);
      break;
    }
    case cpTitle:
    case cpSubTitle:
    case cpFoot:
    case cpSubFoot:
      if (OnClickTitle) {
        // Maps the clicked part back to the title object that OnClickTitle receives.
        TChartTitle* t = part.Part == cpTitle      ? title_.get()
                         : part.Part == cpSubTitle ? subTitle_.get()
                         : part.Part == cpFoot     ? foot_.get()
                                                   : subFoot_.get();
        MouseTaken = true;
        OnClickTitle(this, t, b, s, x, y);
        handled = MouseTaken;
      }
      if (!handled) StartZoomOrScroll(b, s, x, y);
      break;
    case cpChartRect:
      BackgroundClick(b, s, x, y, handled);
      // Records that the background already had its call, so the check after the switch does not
      // call it again.
      backgroundClicked = true;
      if (!handled) StartZoomOrScroll(b, s, x, y);
      break;
    default:
      break;
  }
  // A click that nothing handled reaches the background, once.
  if (!handled && !backgroundClicked) BackgroundClick(b, s, x, y, handled);
  // Cleared so the next mouse event starts without a claim.
  MouseTaken = false;
}

// Returns false when the pixel did not change or AllowPanning excludes this direction. Otherwise
// it shifts each non-depth axis of that orientation by the value between the two pixels. Example:
// axis 0..100 over pixels 0..500, drag from 300 to 250, delta = 60 - 50 = 10, new range 10..110.
// It returns true even if OnAllowScroll vetoed every axis.
bool TCustomChart::PanAxes(bool horizontal, int newPixel, int oldPixel) {
  const TPanningMode mode = horizontal ? pmHorizontal : pmVertical;
  if (newPixel == oldPixel || (AllowPanning != mode && AllowPanning != pmBoth)) return false;
  for (TChartAxis* a : std::vector<TChartAxis*>(Axes())) {
    if (a->IsDepthAxis() || a->Horizontal() != horizontal) continue;
    const double delta = a->PixelToValue(oldPixel) - a->PixelToValue(newPixel);
    double lo = a->Minimum() + delta, hi = a->Maximum() + delta;
    bool allow = true;
    if (OnAllowScroll) OnAllowScroll(a, lo, hi, allow);
    if (allow) a->SetRange(lo, hi);
  }
  return true;
}

void TCustomChart::MouseMove(TShiftState s, int x, int y) {
  // Passing the buttons actually held ends a drag whose release never arrived.
  EndReleasedDrags(s);
  TCustomPlotPanel::MouseMove(s, x, y);
  // Tools hear of moves unless designing; mbLeft only fills the button argument.
  if (!Designing) NotifyToolsMouse(cmeMove, mbLeft, s, x, y);
  if (MouseTaken) return;
  TPlotZoom& zoom = Zoom();
  if (zoom.Active) {
    if (zoom.Direction == tzdVertical) x = ChartRect.Right;
    if (zoom.Direction == tzdHorizontal) y = ChartRect.Bottom;
    // An unchanged corner needs no redraw.
    if (x == zoom.X1 && y == zoom.Y1) return;
    // Without a host, the old rectangle is drawn again in not-XOR to erase it before the corner
    // moves.
    if (!Host()) RedrawDragRect();  // erases the old one
    zoom.X1 = x;
    zoom.Y1 = y;
    RedrawDragRect();
    return;
  }
  if (DragRect.Active) {
    // Leaving the chart rectangle ends panning.
    if (!ChartRect.Contains(x, y)) {
      DragRect.Active = false;
      return;
    }
    if (x == DragRect.X1 && y == DragRect.Y1) return;
    // X1, Y1 hold the last position the axes followed.
    if (axesNotSaved_) SaveAxes();
    bool moved = PanAxes(true, x, DragRect.X1);
    // PanAxes is written first so it always runs; `moved || PanAxes(...)` would skip vertical
    // panning after a horizontal move.
    moved = PanAxes(false, y, DragRect.Y1) || moved;
    DragRect.X1 = x;
    DragRect.Y1 = y;
    // OnScroll and the repaint happen only when some direction actually panned.
    if (moved) {
      if (OnScroll) OnScroll(this);
      Invalidate();
    }
    return;
  }
  // The first active series that has its own cursor and lies under the mouse sets the cursor;
  // otherwise SavedCursor is used.
  TCursor cursor = SavedCursor;
  for (TChartSeries* series : SeriesList())
    if (series->Active() && series->Cursor != crDefault && series->Clicked(x, y) != -1) {
      cursor = series->Cursor;
      break;
    }
  if (cursor != Cursor()) SetCursor(cursor);
}

void TCustomChart::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
  MouseTaken = false;
  TCustomPlotPanel::MouseUp(b, s, x, y);
  TPlotZoom& zoom = Zoom();
  // Only a release of the zoom's own button ends the zoom.
  if (zoom.Active && b == zoom.MouseButton) {
    zoom.Active = false;
    EraseDragRect();
    if (zoom.Direction == tzdVertical) x = ChartRect.Right;
    if (zoom.Direction == tzdHorizontal) y = ChartRect.Bottom;
    zoom.X1 = x;
    zoom.Y1 = y;
    // Both sides must exceed MinimumPixels. With 16, a 20×10 drag only erases the rectangle.
    if (std::abs(zoom.X1 - zoom.X0) > zoom.MinimumPixels &&
        std::abs(zoom.Y1 - zoom.Y0) > zoom.MinimumPixels) {
      // A drag down and to the right zooms. Any other direction, such as up and to the left,
      // undoes the zoom.
      if (zoom.X0 < zoom.X1 && zoom.Y0 < zoom.Y1)
        ZoomRect(TRect(zoom.X0, zoom.Y0, zoom.X1, zoom.Y1));
      else
        UndoZoom();
      Invalidate();
    }
  }
  // Panning ends on the release of any button.
  DragRect.Active = false;
  NotifyToolsMouse(cmeUp, b, s, x, y);
}

bool TCustomChart::MouseWheel(TShiftState s, int delta, int x, int y) {
  if (delta == 0) return false;
  // Each 120 units of delta is one notch, with at least one. Delta -360 gives three down steps,
  // and 60 gives one up step.
  const int notches = std::max(1, std::abs(delta) / 120);
  bool handled = false;
  for (int i = 0; i < notches; ++i)
    handled = (delta < 0 ? DoMouseWheelDown(s, x, y) : DoMouseWheelUp(s, x, y)) || handled;
  return handled;
}

namespace {
// Scrolls each non-horizontal axis by 3% of its range without limit checks. Range 0..200 with sign
// 1 moves it by 6.
void WheelScrollAxes(TCustomAxisPanel& chart, double sign) {
  for (TChartAxis* a : std::vector<TChartAxis*>(chart.Axes()))
    if (!a->Horizontal()) a->ScrollBy(sign * (a->Maximum() - a->Minimum()) * 3 * 0.01, false);
}
}  // namespace

bool TCustomChart::DoMouseWheelDown(TShiftState /*s*/, int /*x*/, int /*y*/) {
  if (!WheelScroll) return false;
  // Wheel down scrolls by a positive offset.
  WheelScrollAxes(*this, 1);
  return true;
}

bool TCustomChart::DoMouseWheelUp(TShiftState /*s*/, int /*x*/, int /*y*/) {
  if (!WheelScroll) return false;
  // Wheel up scrolls by a negative offset.
  WheelScrollAxes(*this, -1);
  return true;
}

// ---- zoom -------------------------------------------------------------------------------------

void TCustomChart::SaveAxes() {
  // This order (top, left, right, bottom) indexes saved_, and UndoZoom must use the same order.
  TChartAxis* axes[4] = {&TopAxis(), &LeftAxis(), &RightAxis(), &BottomAxis()};
  for (int i = 0; i < 4; ++i) {
    saved_[i].Automatic = axes[i]->Automatic();
    saved_[i].AutomaticMinimum = axes[i]->AutomaticMinimum();
    saved_[i].AutomaticMaximum = axes[i]->AutomaticMaximum();
    saved_[i].Minimum = axes[i]->Minimum();
    saved_[i].Maximum = axes[i]->Maximum();
  }
  // Cleared so that later zooms and pans keep this first state until UndoZoom.
  axesNotSaved_ = false;
}

void TCustomChart::ZoomRect(const TRect& rect) {
  TPlotZoom& zoom = Zoom();
  zoom.X0 = rect.Left;
  zoom.Y0 = rect.Top;
  zoom.X1 = rect.Right;
  zoom.Y1 = rect.Bottom;
  // The corners are stored into the zoom and Check runs before the conversion.
  zoom.Check();
  // The vertical axes take pixel Y1 (the lower edge) as minimum and Y0 as maximum.
  ZoomValues(TopAxis().PixelToValue(zoom.X0), TopAxis().PixelToValue(zoom.X1),
             BottomAxis().PixelToValue(zoom.X0), BottomAxis().PixelToValue(zoom.X1),
             LeftAxis().PixelToValue(zoom.Y1), LeftAxis().PixelToValue(zoom.Y0),
             RightAxis().PixelToValue(zoom.Y1), RightAxis().PixelToValue(zoom.Y0));
}

void TCustomChart::ZoomValues(double topMin, double topMax, double bottomMin, double bottomMax,
                              double leftMin, double leftMax, double rightMin, double rightMax) {
  // Only the first zoom or pan after an undo saves the axes.
  if (axesNotSaved_) SaveAxes();
  // The order here differs from SaveAxes, but lo and hi follow this array.
  TChartAxis* axes[4] = {&LeftAxis(), &RightAxis(), &TopAxis(), &BottomAxis()};
  const double lo[4] = {leftMin, rightMin, topMin, bottomMin};
  const double hi[4] = {leftMax, rightMax, topMax, bottomMax};
  if (Zoom().Animated) {
    // Each step closes a third of the distance, and is shown at once.
    for (int step = 1; step < Zoom().AnimatedSteps; ++step) {
      for (int i = 0; i < 4; ++i) {
        TChartAxis& a = *axes[i];
        a.SetRange(a.Minimum() + (lo[i] - a.Minimum()) / 3,
                   a.Maximum() - (a.Maximum() - hi[i]) / 3);
      }
      Invalidate();
      // Update makes the host repaint now, so each step is seen.
      if (Host()) Host()->Update();
    }
  }
  for (int i = 0; i < 4; ++i) axes[i]->SetRange(lo[i], hi[i]);
  Zoomed = true;
  if (OnZoom) OnZoom(this);
}

void TCustomChart::UndoZoom() {
  // Without a saved state, only the event, repaint and flag reset happen.
  if (!axesNotSaved_) {
    TChartAxis* axes[4] = {&TopAxis(), &LeftAxis(), &RightAxis(), &BottomAxis()};
    for (int i = 0; i < 4; ++i) {
      TChartAxis& a = *axes[i];
      const TSavedAxis& s = saved_[i];
      // The range first: setting it clears the automatic flags, which are
      // then restored as they were.
      if (!s.Automatic) a.SetRange(s.Minimum, s.Maximum);
      a.SetAutomatic(s.Automatic);
      a.SetAutomaticMinimum(s.AutomaticMinimum);
      a.SetAutomaticMaximum(s.AutomaticMaximum);
    }
    // Set so the next zoom saves the state again.
    axesNotSaved_ = true;
  }
  if (OnUndoZoom) OnUndoZoom(this);
  Invalidate();
  Zoomed = false;
}

}  // namespace qv
