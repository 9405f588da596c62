// Axis labels and drawing: the automatic label style, label texts and
// sizes, the room an axis takes in the chart rectangle, and drawing the
// title, the labels (with the overlap rule of text labels), the axis line,
// ticks, grid and minor marks.
#include <algorithm>
#include <cmath>

#include "chart/Chart.h"
#include "chart/VeZazera.h"

namespace qv {

namespace {
// Half the width of the band around the axis line that takes clicks.
constexpr int kAxisClickTolerance = 3;
// More labels than this are never drawn.
constexpr double kMaxValueLabels = 10000;
// OnGetNextAxisLabel is asked for at most this many labels.
constexpr int kMaxCustomLabels = 2000;

// Only exactly 90 and 270 count as turned; -90 does not.
bool Turned(int angle) { return angle == 90 || angle == 270; }

// Text alignment of labels by [horizontal axis][other side].
constexpr unsigned kLabelAlign[2][2] = {{TA_RIGHT, TA_LEFT}, {TA_CENTER, TA_CENTER | TA_BOTTOM}};

int LineCount(const std::string& text) {
  // Empty text has no lines; otherwise there is one line more than there are separators, so two
  // separators give three lines.
  return text.empty() ? 0 : int(std::count(text.begin(), text.end(), ChartLineSeparator)) + 1;
}

// Makes the text of a value for comparisons, as the platform formats floats.
std::string PlainText(double v) { return FloatToStr(v); }
}  // namespace

// ---- label style ------------------------------------------------------------------------

TAxisLabelStyle TChartAxis::AutoLabelStyle() const {
  // Without a panel the labels show values. With no active series on the axis there are no labels.
  // Any such series makes them values, unless a series has labels along this axis (a horizontal
  // axis with a Y-mandatory series, or the reverse) and a non-empty first label, which makes them
  // text at once.
  if (!panel_) return talValue;
  TAxisLabelStyle result = talNone;
  for (TChartSeries* s : panel_->SeriesList()) {
    if (!s->Active() || !s->AssociatedToAxis(this)) continue;
    result = talValue;
    if (horizontal_ == s->YMandatory() && s->HasLabels() && !s->GetLabel(0).empty()) return talText;
  }
  return result;
}

TAxisLabelStyle TChartDepthAxis::AutoLabelStyle() const {
  // The depth axis shows values when any active series has Z values or a Z range; otherwise it
  // shows series titles as text.
  if (!ParentChart()) return talText;
  for (TChartSeries* s : ParentChart()->SeriesList())
    if (s->Active() && (s->HasZValues() || s->MinZValue() != s->MaxZValue())) return talValue;
  return talText;
}

int TChartAxis::AxisDepth() const {
  // Only axes on the other side stand at the back of a 3D view, Width3D deep; all other axes, and
  // the depth axis, stand at depth 0.
  if (!panel_ || !panel_->View3D() || isDepthAxis_) return 0;
  return otherSide_ ? panel_->Width3D : 0;
}

// ---- sizes ----------------------------------------------------------------------------------

int TChartAxis::LabelWidth(double value) {
  // This is the size along a horizontal axis: the text width, or the height of all lines when the
  // label is turned. The text comes from FormatLabel, so the label handler can change what is
  // measured.
  if (!panel_ || !panel_->Canvas().ReferenceCanvas()) return 0;
  TPlotCanvas3D& canvas = panel_->Canvas();
  canvas.ApplyFont(LabelsFont);
  const std::string text = FormatLabel(value);
  if (Turned(labelsAngle_)) return canvas.FontHeight() * LineCount(text);
  int lines = 0;
  return panel_->MultiLineTextWidth(text, lines);
}

// This is the counterpart of LabelWidth across the text: the height of its lines, or the width
// when turned.
int TChartAxis::LabelHeight(double value) {
  if (!panel_ || !panel_->Canvas().ReferenceCanvas()) return 0;
  TPlotCanvas3D& canvas = panel_->Canvas();
  canvas.ApplyFont(LabelsFont);
  const std::string text = FormatLabel(value);
  if (Turned(labelsAngle_)) {
    int lines = 0;
    return panel_->MultiLineTextWidth(text, lines);
  }
  return canvas.FontHeight() * LineCount(text);
}

int TChartAxis::MaxLabelsWidth() {
  if (!panel_ || !panel_->Canvas().ReferenceCanvas()) return 0;
  panel_->Canvas().ApplyFont(LabelsFont);
  // The value style measures only the two range ends and adds the width of a space; the panel
  // supplies the widths for the mark and text styles.
  switch (EffectiveLabelStyle()) {
    case talValue: {
      // Measured as the values are, without the chart's label handler.
      auto handler = std::move(panel_->OnGetAxisLabel);
      panel_->OnGetAxisLabel = nullptr;
      const int w = std::max(LabelWidth(RangeMinimum), LabelWidth(RangeMaximum));
      panel_->OnGetAxisLabel = std::move(handler);
      return w + panel_->Canvas().TextWidth(" ");
    }
    case talMark:
      return panel_->MaxMarkWidth();
    case talText:
      return panel_->MaxTextWidth();
    default:
      return 0;
  }
}

int TChartAxis::OuterLength() const {
  // This is the room taken beyond the axis line: the pen width plus one, plus the tick length.
  // Minor ticks only raise it to their own length, so width 1, ticks 4 and minor ticks 3 give 6.
  int n = AxisPen.Visible() ? AxisPen.Width() + 1 : 0;
  if (Ticks.Visible()) n += TickLength;
  if (MinorTicks.Visible()) n = std::max(n, MinorTickLength);
  return n;
}

int TChartAxis::TitleSizeAcross() {
  // A fixed TitleSize wins. This method is reached only from ReserveSpace, after its panel check.
  if (TitleSize > 0) return TitleSize;
  TPlotCanvas3D& canvas = panel_->Canvas();
  canvas.ApplyFont(Title.Font());
  // Across a horizontal axis a level title takes its height; across a
  // vertical one a turned title does.
  const bool level = !Turned(Title.Angle());
  // A horizontal axis with a level title, or a vertical axis with a turned title, takes the font
  // height; the other two cases take the caption width.
  if (horizontal_ == level) return canvas.FontHeight();
  return canvas.TextWidth(Title.Caption());
}

int TChartAxis::LabelsSizeAcross() {
  // A fixed LabelsSize wins. Vertical axes, and turned labels on a horizontal axis, take
  // MaxLabelsWidth. Level horizontal labels take the font height times the largest line count of
  // the two range ends.
  if (LabelsSize > 0) return LabelsSize;
  if (!horizontal_) return MaxLabelsWidth();
  panel_->Canvas().ApplyFont(LabelsFont);
  // Lines of the widest label of the range ends.
  const int lines =
      std::max({1, LineCount(FormatLabel(RangeMinimum)), LineCount(FormatLabel(RangeMaximum))});
  if (Turned(labelsAngle_)) return MaxLabelsWidth();
  return panel_->Canvas().FontHeight() * lines;
}

bool TChartAxis::FirstSeriesIsDateTime() const {
  if (!panel_) return false;
  // Only the first active series on the axis decides; the others are not examined.
  for (TChartSeries* s : panel_->SeriesList()) {
    if (!s->Active() || !s->AssociatedToAxis(this)) continue;
    // Along a horizontal axis a Y-mandatory series shows its X values.
    const bool xAlong = horizontal_ == s->YMandatory();
    return xAlong ? s->XValues().DateTime() : s->YValues().DateTime();
  }
  return false;
}

// ---- layout ---------------------------------------------------------------------------------

namespace {
// The edge of Rect an axis stands on, and the direction that points out of
// the rectangle there (+1 right or down, -1 left or up).
int& Edge(TRect& r, bool horizontal, bool otherSide) {
  // The edge is returned by reference so that ReserveSpace can move it inward.
  if (horizontal) return otherSide ? r.Top : r.Bottom;
  return otherSide ? r.Right : r.Left;
}
int Outward(bool horizontal, bool otherSide) {
  if (horizontal) return otherSide ? -1 : 1;
  return otherSide ? 1 : -1;
}
}  // namespace

void TChartAxis::ReserveSpace(TRect& rect, bool inflate) {
  // ShowsDateTime is refreshed before the canvas check, so it follows the series even when nothing
  // is measured.
  ShowsDateTime = FirstSeriesIsDateTime();
  if (!panel_ || !panel_->Canvas().ReferenceCanvas()) return;
  const int out = Outward(horizontal_, otherSide_);
  int& edge = Edge(rect, horizontal_, otherSide_);
  // Without inflate the rectangle is left alone, and positions are laid out outward from its edge:
  // the axis line, then the labels beyond the tick marks, then the title beyond the labels.
  if (!inflate) {
    AxisPosition = OffsetByPercent(edge, rect);
    LabelsPosition = AxisPosition + out * OuterLength();
    TitlePosition = LabelsPosition + out * (Labels ? LabelsSizeAcross() : 0);
    return;
  }
  // With inflate the edge moves inward by each band in turn, outermost first: the title, the
  // labels, then the ticks together with the wall. A left axis at 0 with a 12-pixel title,
  // 30-pixel labels, 6 pixels of ticks and no percentage offset ends at 48, with TitlePosition 12
  // and LabelsPosition 42.
  if (!isDepthAxis_ && Title.Visible() && !Title.Caption().empty()) {
    edge -= out * TitleSizeAcross();
    TitlePosition = edge;
  }
  if (Labels) {
    edge -= out * LabelsSizeAcross();
    LabelsPosition = edge;
  }
  const int n = OuterLength() + panel_->CalcWallSize(*this);
  if (n > 0) edge -= out * n;
  // The title and labels follow the axis' percentage offset too.
  TitlePosition = OffsetByPercent(TitlePosition, rect);
  LabelsPosition = OffsetByPercent(LabelsPosition, rect);
}

bool TChartAxis::Clicked(int x, int y) {
  if (!panel_ || !panel_->IsAxisVisible(*this)) return false;
  // The point is tested after ScreenToWorld at the axis' depth. It must lie inside the pixel ends
  // along the axis and within 3 pixels across it, so an axis at 100 takes clicks from 97 to 103.
  panel_->Canvas().ScreenToWorld(x, y, AxisDepth());
  const int lo = std::min(StartPixel, EndPixel), hi = std::max(StartPixel, EndPixel);
  const int along = horizontal_ ? x : y, across = horizontal_ ? y : x;
  return along >= lo && along <= hi && across >= AxisPosition - kAxisClickTolerance &&
         across <= AxisPosition + kAxisClickTolerance;
}

// ---- drawing --------------------------------------------------------------------------------

void TChartAxis::AddTick(int pixel, double value) {
  // ticks_ and tickValues_ stay parallel, so the same index holds a tick's pixel and its value.
  ticks_.push_back(pixel);
  tickValues_.push_back(value);
}

void TChartAxis::Draw(bool calcPosition) {
  if (!panel_ || !panel_->Canvas().ReferenceCanvas()) return;
  TPlotCanvas3D& canvas = panel_->Canvas();
  ShowsDateTime = FirstSeriesIsDateTime();
  canvas.ApplyFont(LabelsFont);
  if (calcPosition) {
    TRect r = panel_->ChartRect;
    // The depth axis stands at the chart's right edge.
    if (isDepthAxis_)
      AxisPosition = r.Right;
    else
      AxisPosition = OffsetByPercent(Edge(r, horizontal_, otherSide_), r);
  }
  // The tick and label lists restart on every draw and are filled by the label pass, so DrawLines,
  // which runs last, sees only this draw's ticks.
  ticks_.clear();
  tickValues_.clear();
  drawnLabels_.clear();
  if (Title.Visible() && !Title.Caption().empty()) DrawTitle();
  // A reversed range draws no labels, but the axis lines are still drawn.
  if (RangeMaximum >= RangeMinimum) {
    switch (EffectiveLabelStyle()) {
      case talValue:
        if (panel_->OnGetNextAxisLabel)
          DrawCustomValueLabels();
        else
          DrawValueLabels();
        break;
      case talMark:
        DrawTextLabels(true);
        break;
      case talText:
        if (isDepthAxis_)
          DrawDepthTitleLabels();
        else
          DrawTextLabels(false);
        break;
      default:
        break;
    }
  }
  DrawLines();
}

void TChartAxis::DrawTitle() {
  // This leaves the labels font and top-left alignment in place, which the label drawing expects.
  TPlotCanvas3D& canvas = panel_->Canvas();
  // The depth axis' title stands beyond its labels, which stand at the
  // same place along the axis (half the depth), so that neither hides the
  // other.
  const int labels = isDepthAxis_ && Labels ? MaxLabelsWidth() : 0;
  canvas.ApplyFont(Title.Font());
  canvas.Ref().Brush.SetStyle(bsClear);
  canvas.SetBackMode(TRANSPARENT);
  if (isDepthAxis_) {
    canvas.SetTextAlign(TA_LEFT);
    canvas.TextAtDepth(AxisPosition + OuterLength() + labels, panel_->ChartRect.Bottom,
                       panel_->Width3D / 2, Title.Caption());
  } else {
    const int x = horizontal_ ? CenterPixel : TitlePosition;
    const int y = horizontal_ ? TitlePosition : CenterPixel;
    // The title stands in its band like a label: the side nearest the
    // axis at TitlePosition, centred on the axis.
    const int a = Title.Angle();
    unsigned align = TA_CENTER;
    if (horizontal_)
      align = (a == 180) != otherSide_ ? TA_CENTER | TA_BOTTOM : TA_CENTER | TA_TOP;
    else if (a == 90)
      align = otherSide_ ? TA_CENTER | TA_TOP : TA_CENTER | TA_BOTTOM;
    else if (a == 270)
      align = otherSide_ ? TA_CENTER | TA_BOTTOM : TA_CENTER | TA_TOP;
    else
      align = otherSide_ ? TA_LEFT : TA_RIGHT;
    canvas.SetTextAlign(align);
    // A level title on a vertical axis has no vertical centring in its alignment, so it is raised
    // by half the font height. A bottom axis at angle 0 gets TA_CENTER | TA_TOP and hangs below
    // TitlePosition.
    DrawLabelText(x, !horizontal_ && !Turned(a) ? y - canvas.FontHeight() / 2 : y, AxisDepth(),
                  Title.Caption(), a);
  }
  canvas.SetTextAlign(TA_LEFT | TA_TOP);
  canvas.ApplyFont(LabelsFont);
}

void TChartAxis::DrawLabelText(int x, int y, int z, const std::string& text, int angle) {
  TPlotCanvas3D& canvas = panel_->Canvas();
  const bool depth = panel_->View3D();
  // Angles 0 and 360 draw plain text; any other angle rotates. In a 3D view either kind is drawn
  // at depth z.
  if (angle == 0 || angle == 360) {
    if (depth)
      canvas.TextAtDepth(x, y, z, text);
    else
      canvas.TextOut(x, y, text);
  } else if (depth) {
    canvas.TextOutRotated3D(x, y, z, text, angle);
  } else {
    canvas.TextOutRotated(x, y, text, angle);
  }
}

void TChartAxis::DrawLabel(int pixel, const std::string& text, double value) {
  TPlotCanvas3D& canvas = panel_->Canvas();
  // The tick is added here only with TickOnLabelsOnly; otherwise the caller has already added it.
  // The text is recorded in drawnLabels_ whether or not it is visible.
  if (TickOnLabelsOnly) AddTick(pixel, value);
  drawnLabels_.push_back(text);
  canvas.ApplyFont(LabelsFont);
  canvas.Ref().Brush.SetStyle(bsClear);
  canvas.SetBackMode(TRANSPARENT);
  const int fh = canvas.FontHeight();
  const int h = fh / 2;
  // Depth axis labels stand beside the axis at the chart bottom, starting half a font height up,
  // at depth pixel, with lines stacked downwards.
  if (isDepthAxis_) {
    canvas.SetTextAlign(TA_LEFT);
    const std::vector<std::string> lines = SplitChartText(text);
    int y = panel_->ChartRect.Bottom - h;
    for (const std::string& line : lines) {
      canvas.TextAtDepth(AxisPosition + OuterLength(), y, pixel, line);
      y += fh;
    }
    canvas.SetTextAlign(TA_LEFT | TA_TOP);
    return;
  }
  int x = horizontal_ ? pixel : LabelsPosition;
  int y = horizontal_ ? LabelsPosition : pixel;
  const int a = labelsAngle_;
  const int hz = horizontal_ ? 1 : 0, os = otherSide_ ? 1 : 0;
  unsigned align;
  if (a == 0 || a == 360) {
    // Level labels on a vertical axis with a non-default alignment are anchored at the far side of
    // their band with the opposite alignment: a left axis with LabelsPosition 40 and a 30-pixel
    // band puts left-aligned text at 10.
    if (horizontal_ || labelsAlign_ == alDefault) {
      align = kLabelAlign[hz][os];
    } else if (otherSide_) {
      align = TA_RIGHT;
      x += LabelsSizeAcross();
    } else {
      align = TA_LEFT;
      x -= LabelsSizeAcross();
    }
    // On vertical axes level labels are raised by half a font height to centre them on pixel.
    if (!horizontal_) y -= h;
  } else if (a == 90) {
    if (horizontal_) {
      align = kLabelAlign[0][os];
      x -= h;
    } else {
      align = kLabelAlign[1][1 - os];
    }
  } else if (a == 180) {
    align = kLabelAlign[hz][1 - os];
    if (!horizontal_) y += h;
  } else if (a == 270) {
    if (horizontal_) {
      align = kLabelAlign[0][1 - os];
      x += h;
    } else {
      align = kLabelAlign[1][os];
    }
  } else {
    // Any other angle is drawn top-left aligned with no shift.
    align = TA_LEFT | TA_TOP;
  }
  canvas.SetTextAlign(align);
  const std::vector<std::string> lines = SplitChartText(text);
  const int n = int(lines.size());
  // Lines follow each other downwards (level labels) or sideways (turned
  // labels); several lines stay centred on their pixel along the axis.
  const bool sideways = Turned(a);
  int dx = 0, dy = 0;
  if (sideways)
    dx = a == 90 ? fh : -fh;
  else
    dy = a == 180 ? -fh : fh;
  if (n > 1) {
    // On a vertical axis, three level lines of font height 12 start 12 pixels up, so the middle
    // line sits on pixel.
    const int half = (n - 1) * fh / 2;
    if (!horizontal_ && !sideways) y -= (a == 180 ? -half : half);
    if (horizontal_ && sideways) x -= (a == 90 ? half : -half);
  }
  const int z = AxisDepth();
  for (const std::string& line : lines) {
    // Only level labels split at the exponent, and the 'E' is found in either case: "1.5E3" draws
    // "1.5" followed by a raised "3", without the E.
    const std::size_t e = LabelsExponent ? UpperCase(line).find('E') : std::string::npos;
    if (e != std::string::npos && !sideways && (a == 0 || a == 360)) {
      // Mantissa, then the exponent in a smaller font, raised.
      const std::string mantissa = line.substr(0, e), exponent = line.substr(e + 1);
      const int mw = canvas.TextWidth(mantissa);
      TFont& font = canvas.Ref().Font;
      const int size = font.Size();
      // The exponent size is three quarters of the font through integer division, so 12 becomes 9.
      // The size is restored before the mantissa is drawn.
      font.SetSize(size - size / 4);
      const int ew = canvas.TextWidth(exponent);
      font.SetSize(size);
      // The pair is placed as one text of the given alignment.
      int left = x;
      // The width of the pair shifts the left edge, so centred or right alignment still holds for
      // both parts together.
      const unsigned horiz = align & (TA_CENTER | TA_RIGHT);
      if (horiz == TA_CENTER)
        left = x - (mw + ew) / 2;
      else if (horiz == TA_RIGHT)
        left = x - (mw + ew);
      canvas.SetTextAlign((align & ~(TA_CENTER | TA_RIGHT)) | TA_LEFT);
      DrawLabelText(left, y, z, mantissa, 0);
      font.SetSize(size - size / 4);
      // The exponent is raised by a quarter of the font height.
      DrawLabelText(left + mw, y - fh / 4, z, exponent, 0);
      font.SetSize(size);
      canvas.SetTextAlign(align);
    } else {
      DrawLabelText(x, y, z, line, a);
    }
    x += dx;
    y += dy;
  }
  canvas.SetTextAlign(TA_LEFT | TA_TOP);
}

void TChartAxis::AddValueLabel(double value) {
  const int p = ValueToPixel(value);
  const bool inside = p > std::min(StartPixel, EndPixel) && p < std::max(StartPixel, EndPixel);
  // Labels exactly on either pixel end, or beyond it, are dropped unless LabelsOnAxis is set.
  if (!LabelsOnAxis && !inside) return;
  // The tick comes before the label, so it exists even when Labels is off.
  if (!TickOnLabelsOnly) AddTick(p, value);
  if (Labels) DrawLabel(p, FormatLabel(value), value);
}

void TChartAxis::DrawValueLabels() {
  // The increment that lets the range ends' labels fit.
  const int size = horizontal_ ? std::max(LabelWidth(RangeMinimum), LabelWidth(RangeMaximum))
                               : std::max(LabelHeight(RangeMinimum), LabelHeight(RangeMaximum));
  // Automatic logarithmic axes label powers of the base. With base 10 and range 3..5000, the first
  // power is 10^round(0.48) = 1, and labels go to 10, 100 and 1000 (1 lies below the minimum).
  // With a minor grid, extra ticks at 1 and 10000 frame them.
  if (logarithmic_ && increment_ == 0) {
    if (RangeMinimum == RangeMaximum) return;
    double first;
    if (RangeMinimum <= 0) {
      // A non-positive minimum has no logarithm, so it is replaced in RangeMinimum itself, 0 by
      // 0.1 and negatives by 1e-10, and the scale is rebuilt.
      RangeMinimum = RangeMinimum == 0 ? 0.1 : 1e-10;
      RecalculateScale();
      first = RangeMinimum;
    } else {
      first = std::pow(double(logarithmicBase_),
                       std::nearbyint(std::log(RangeMinimum) / std::log(double(logarithmicBase_))));
    }
    const double base = logarithmicBase_;
    // Powers of the base from the first candidate up to the maximum.
    std::vector<double> values;
    double v = first;
    for (int guard = 0; v <= RangeMaximum && guard < 2000; ++guard, v *= base)
      if (v >= RangeMinimum) values.push_back(v);
    if (MinorGrid.Visible()) {
      // One more power at each end, so minor marks cover the whole range.
      const double below = first >= RangeMinimum ? first / base : first;
      AddTick(ValueToPixel(below), below);
    }
    for (double value : values) AddValueLabel(value);
    if (MinorGrid.Visible()) AddTick(ValueToPixel(v), v);
    return;
  }
  const double inc = LabelsIncrement(size);
  // No labels are drawn when the increment is unusable or would give 10000 labels or more.
  if (!(inc > 0) || std::fabs(RangeSpan / inc) >= kMaxValueLabels) return;
  // The calendar step of a date-time axis: with ExactDateTime and an
  // increment of its own, the first table step not below it; else the
  // step the increment equals (none for other increments).
  int step = ShowsDateTime ? DateStepIndex(inc) : NoDateStep;
  if (ShowsDateTime && ExactDateTime && increment_ != 0) {
    step = NoDateStep;
    for (int k = 0; k < DateStepCount && step == NoDateStep; ++k)
      if (DateStepTable[k] >= increment_) step = k;
  }
  double value;
  // With ExactDateTime and a step index of 15 or more, the first label is the maximum rounded by
  // RoundDateToStep. Otherwise, with RoundFirstLabel and distinct range ends, the maximum is
  // truncated to a multiple of the increment: range 0..100 with increment 20 starts at 100 and
  // labels down to 0.
  if (ShowsDateTime && ExactDateTime && step != NoDateStep && step >= 15) {
    value = RoundDateToStep(RangeMaximum, step);
  } else if (PlainText(RangeMinimum) != PlainText(RangeMaximum) && RoundFirstLabel) {
    value = std::trunc(RangeMaximum / inc) * inc;
  } else {
    value = RangeMaximum;
  }
  auto stepDown = [&](double& v) { StepDateTime(ShowsDateTime, false, v, inc, step); };
  // The first label is stepped down until it no longer exceeds the maximum, at most 1000 times.
  for (int guard = 0; value > RangeMaximum && guard < 1000; ++guard) stepDown(value);
  double below = value;
  stepDown(below);
  // When the span is zero or below 1e-10, or one step does not change the text, only the first
  // label is drawn.
  if (RangeSpan != 0 && std::fabs(RangeSpan) >= 1e-10 && PlainText(value) != PlainText(below)) {
    // Down to the minimum, allowing for the rounding of repeated steps on
    // either side of zero.
    const double limit = RangeMinimum - 1e-12 * (1 + std::fabs(RangeMinimum));
    for (int guard = 0; value >= limit && guard <= kMaxValueLabels; ++guard) {
      AddValueLabel(value);
      const double before = value;
      stepDown(value);
      // The loop stops when a step no longer lowers the value, so a loss of precision cannot loop
      // forever.
      if (!(value < before)) break;
    }
  } else {
    AddValueLabel(value);
  }
}

void TChartAxis::DrawCustomValueLabels() {
  double value = RangeMinimum;
  for (int index = 0; index <= kMaxCustomLabels; ++index) {
    bool stop = true;
    // The handler receives the index and the previous value, starting from RangeMinimum, and
    // returns the next value or asks to stop. Stopping at once falls back to automatic labels, and
    // a value more than 1e-7 outside the range ends the list; there are at most 2001 calls.
    panel_->OnGetNextAxisLabel(this, index, value, stop);
    if (stop) {
      if (index == 0) DrawValueLabels();
      return;
    }
    if (value < RangeMinimum - 1e-7 || value > RangeMaximum + 1e-7) return;
    AddValueLabel(value);
  }
}

void TChartAxis::DrawTextLabels(bool marks) {
  std::vector<TChartSeries*> series;
  int first = -1, last = -1;
  // The visible indices of all active series on the axis are merged into one run. Each index takes
  // its text and value from the first series, in list order, whose text is non-empty after the
  // handler.
  for (TChartSeries* s : panel_->SeriesList()) {
    if (!s->Active() || !s->AssociatedToAxis(this)) continue;
    s->CalcFirstLastVisible();
    series.push_back(s);
    if (s->FirstVisibleIndex() < 0) continue;
    first = first < 0 ? s->FirstVisibleIndex() : std::min(first, s->FirstVisibleIndex());
    last = std::max(last, s->LastVisibleIndex());
  }
  if (first < 0) return;
  TPlotCanvas3D& canvas = panel_->Canvas();
  bool haveLast = false;
  int lastPixel = 0, lastExtent = 0;
  for (int i = first; i <= last; ++i) {
    std::string text;
    double value = 0;
    bool found = false;
    for (TChartSeries* s : series) {
      if (i < s->FirstVisibleIndex() || i > s->LastVisibleIndex()) continue;
      text = marks ? s->GetMarkText(i) : s->GetLabel(i);
      if (panel_->OnGetAxisLabel) panel_->OnGetAxisLabel(this, s, i, text);
      if (text.empty()) continue;
      value = horizontal_ ? s->GetXValue(i) : s->GetYValue(i);
      found = true;
      break;
    }
    // Labels whose value lies outside the range are skipped. The tick is added before the overlap
    // test, so hidden labels keep their ticks.
    if (!found || value < RangeMinimum || value > RangeMaximum) continue;
    const int p = ValueToPixel(value);
    if (!TickOnLabelsOnly) AddTick(p, value);
    // Overlap rule: the label's extent along the axis, widened by the
    // separation, must not reach into the last drawn label's. A label
    // whose pixel lies inside the last one's half extent overlaps whatever
    // its own size (no need to measure it).
    if (haveLast && labelsSeparation_ > 0 && std::abs(p - lastPixel) * 2 < lastExtent) continue;
    canvas.ApplyFont(LabelsFont);
    int lines = 0;
    int extent;
    // The extent along the axis is the height of the lines when the text runs across the axis (a
    // horizontal axis with turned labels, or a vertical axis with level ones); otherwise it is the
    // text width.
    if (horizontal_ == Turned(labelsAngle_))
      extent = canvas.FontHeight() * LineCount(text);
    else
      extent = panel_->MultiLineTextWidth(text, lines);
    if (labelsSeparation_ > 0) {
      // Separation widens the extent by 2 percent per unit, so 50 pixels at 10 become 60. A label
      // is skipped when its distance from the last one is below half the summed widened extents:
      // last at 100 with 60 and new at 150 with 40 gives 100 < 100, which is false, so it is
      // drawn. Without separation no overlap test is made.
      extent += RoundInt(0.02 * extent * labelsSeparation_);
      if (haveLast && std::abs(p - lastPixel) * 2 < extent + lastExtent) continue;
    }
    if (Labels) DrawLabel(p, text, value);
    haveLast = true;
    lastPixel = p;
    lastExtent = extent;
  }
}

void TChartAxis::DrawDepthTitleLabels() {
  const int n = panel_->SeriesCount();
  if (n == 0) return;
  // There is one label per series index in the truncated range, drawn at the middle of its unit
  // slot: with maximum 3, index 0 maps the value 2.5.
  for (int i = int(std::trunc(RangeMinimum)); i <= int(std::trunc(RangeMaximum)); ++i) {
    if (i < 0 || i >= n) continue;
    std::string text = panel_->SeriesTitleOrName(&panel_->GetSeries(i));
    if (panel_->OnGetAxisLabel) panel_->OnGetAxisLabel(this, &panel_->GetSeries(i), i, text);
    const int p = ValueToPixelY(RangeMaximum - i - 0.5);
    if (!TickOnLabelsOnly) AddTick(p, i);
    if (Labels) DrawLabel(p, text, i);
  }
}

// ---- lines ------------------------------------------------------------------------------------

void TChartAxis::DrawTickMarks(const std::vector<int>& ticks, const TChartPen& pen, int from,
                               int to) {
  // from and to are offsets across the axis from AxisPosition, and zero-length marks draw nothing.
  // On the depth axis each mark stands at its own depth along the chart bottom.
  if (!pen.Visible() || ticks.empty() || from == to) return;
  TPlotCanvas3D& canvas = panel_->Canvas();
  canvas.ApplyPen(pen);
  const int z = AxisDepth();
  for (int p : ticks) {
    if (isDepthAxis_) {
      canvas.LineAtDepth(AxisPosition + from, panel_->ChartRect.Bottom, AxisPosition + to,
                         panel_->ChartRect.Bottom, p);
    } else if (horizontal_) {
      canvas.LineAtDepth(p, AxisPosition + from, p, AxisPosition + to, z);
    } else {
      canvas.LineAtDepth(AxisPosition + from, p, AxisPosition + to, p, z);
    }
  }
}

void TChartAxis::DrawGridLines(const std::vector<int>& ticks, const TChartPen& pen, bool centered) {
  if (!pen.Visible() || ticks.empty()) return;
  TPlotCanvas3D& canvas = panel_->Canvas();
  // A pen with the default colour draws grey.
  canvas.ApplyPenColor(pen, pen.Color() == clDefault ? clGray : pen.Color());
  canvas.Ref().Brush.SetStyle(bsClear);
  canvas.SetBackMode(TRANSPARENT);
  const TRect r = panel_->ChartRect;
  const bool depth = panel_->View3D();
  const int w3 = panel_->Width3D;
  const int lo = std::min(StartPixel, EndPixel), hi = std::max(StartPixel, EndPixel);
  std::vector<int> at;
  // Centred grid lines fall midway between neighbouring ticks, so n ticks give n - 1 lines: ticks
  // 100 and 140 give 120.
  if (centered) {
    for (std::size_t i = 1; i < ticks.size(); ++i)
      at.push_back(RoundInt((ticks[i] + ticks[i - 1]) * 0.5));
  } else {
    at = ticks;
  }
  for (int p : at) {
    // Lines on the axis ends or beyond them are not drawn.
    if (p <= lo || p >= hi) continue;
    if (isDepthAxis_) {
      // Across the floor and up the side wall at that depth.
      canvas.LineAtDepth(r.Left, r.Bottom, r.Right, r.Bottom, p);
      canvas.LineAtDepth(r.Right, r.Top, r.Right, r.Bottom, p);
    } else if (horizontal_) {
      if (depth) {
        // In 3D the line runs on the back wall, with a second line from front to back at the axis'
        // edge of the chart.
        canvas.VerticalLine3D(p, r.Top, r.Bottom, w3);
        canvas.DepthLine3D(p, otherSide_ ? r.Top : r.Bottom, 0, w3);
      } else if (otherSide_) {
        canvas.VerticalLine(p, r.Bottom, r.Top);
      } else {
        // Drawn towards the axis, whose own line keeps its last pixel.
        canvas.VerticalLine(p, r.Top, r.Bottom);
      }
    } else {
      if (depth) {
        canvas.HorizontalLine3D(r.Left, r.Right, p, w3);
        canvas.DepthLine3D(otherSide_ ? r.Right : r.Left, p, 0, w3);
      } else if (otherSide_) {
        canvas.HorizontalLine(r.Left, r.Right, p);
      } else {
        canvas.HorizontalLine(r.Right, r.Left, p);
      }
    }
  }
}

std::vector<int> TChartAxis::MinorTickPositions() const {
  std::vector<int> out;
  // More marks than pixels between two ticks would only repeat pixels.
  const int n = std::min(MinorTickCount, std::max(1, std::abs(SizePixels)));
  if (n < 1 || ticks_.empty()) return out;
  const int lo = std::min(StartPixel, EndPixel), hi = std::max(StartPixel, EndPixel);
  auto add = [&](double p) {
    const int q = RoundInt(p);
    if (q > lo && q < hi) out.push_back(q);
  };
  // Logarithmic minor marks are spaced evenly in value between a tick and the next power: tick 10,
  // base 10 and 4 marks give 28, 46, 64 and 82. Marks above the maximum end the run.
  if (logarithmic_) {
    const double base = logarithmicBase_;
    for (double v : tickValues_) {
      for (int k = 1; k <= n; ++k) {
        const double m = v + k * (base * v - v) / (n + 1);
        if (m > RangeMaximum) break;
        add(ValueToPixel(m));
      }
    }
    return out;
  }
  const std::size_t count = ticks_.size();
  // Linear marks split each gap between ticks evenly, so ticks 100 and 200 with 4 marks give 120,
  // 140, 160 and 180. Only marks strictly inside the ends are kept.
  for (std::size_t i = 0; i + 1 < count; ++i)
    for (int k = 1; k <= n; ++k) add(ticks_[i] + k * double(ticks_[i + 1] - ticks_[i]) / (n + 1));
  if (count > 1) {
    // The first interval's width continues the marks beyond both ends.
    const double d = ticks_[1] - ticks_[0];
    for (int k = 1; k <= n; ++k) {
      add(ticks_[0] - k * d / (n + 1));
      add(ticks_[count - 1] + k * d / (n + 1));
    }
  }
  return out;
}

void TChartAxis::DrawLines() {
  TPlotCanvas3D& canvas = panel_->Canvas();
  // The drawing order is axis line, outer ticks, grid, inner ticks, then minor ticks and minor
  // grid; both grids are left out while InFront is set.
  const int out = isDepthAxis_ ? 1 : Outward(horizontal_, otherSide_);
  const int z = AxisDepth();
  canvas.Ref().Brush.SetStyle(bsClear);
  if (AxisPen.Visible()) {
    canvas.ApplyPen(AxisPen);
    if (isDepthAxis_)
      canvas.DepthLine3D(AxisPosition, panel_->ChartRect.Bottom, StartPixel, EndPixel);
    else if (horizontal_)
      canvas.HorizontalLine3D(StartPixel, EndPixel, AxisPosition, z);
    else
      canvas.VerticalLine3D(AxisPosition, StartPixel, EndPixel, z);
  }
  // Ticks start beyond the axis line.
  const int a = AxisPen.Visible() ? (AxisPen.Width() + 1) / 2 : 0;
  // a is half the pen width rounded up. With width 3, ticks start 2 pixels out, so a left axis
  // with tick length 4 draws them from -2 to -6.
  DrawTickMarks(ticks_, Ticks, out * a, out * (a + TickLength));
  if (!InFront) DrawGridLines(ticks_, Grid, GridCentered);
  // Inner ticks start on the axis line and point into the chart.
  DrawTickMarks(ticks_, TicksInner, 0, -out * TickInnerLength);
  const std::vector<int> minor = MinorTickPositions();
  DrawTickMarks(minor, MinorTicks, out * a, out * (a + MinorTickLength));
  if (!InFront) DrawGridLines(minor, MinorGrid, false);
}

}  // namespace qv
