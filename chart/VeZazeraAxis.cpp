// Chart axes: settings with their checks, automatic range, value-to-pixel
// mapping and label increments.
#include <algorithm>
#include <cmath>

#include "chart/Chart.h"
#include "chart/VeZazera.h"
#include "chart/ZezIdazi.h"

namespace qv {

namespace {
// Rounds to the nearest integer, ties to even (the default rounding mode).
double RoundEven(double v) { return std::nearbyint(v); }
// One millisecond as a fraction of a day. ComputeIncrement never returns a smaller date-time step,
// and a date-time axis starts its climb here when its own increment is smaller.
constexpr double kOneMs = 1.0 / 86400000.0;

// The rung of the 1-2-5 ladder below step (0.5 below 1, 2 below 5).
double PreviousIncrementStep(double step) {
  // Non-positive, NaN and infinite steps come back unchanged, as in NextIncrementStep.
  if (!(step > 0) || !std::isfinite(step)) return step;
  const double decade = std::floor(std::log10(step));
  double best = 0;
  // Candidates are 1, 2 and 5 times the powers of ten from one decade below the step's to one
  // above, and the largest lying clearly below the step wins: step 5 gives 2, step 1 gives 0.5,
  // and step 0.2 (decade -1) gives 0.1.
  for (int k = -1; k <= 1; ++k)
    for (double rung : {1.0, 2.0, 5.0}) {
      const double v = rung * std::pow(10.0, decade + k);
      // The 1e-9 margin stops a step that equals a rung, up to rounding drift, from being returned
      // as its own predecessor.
      if (v < step * (1 - 1e-9) && v > best) best = v;
    }
  // For a tiny step the powers of ten can underflow to zero, so no candidate is positive; half the
  // step is returned instead.
  return best > 0 ? best : step / 2;
}
}  // namespace

int ClampPixel(double v) {
  if (std::isnan(v)) return 0;
  return int(RoundEven(std::clamp(v, double(-MaxPixel), double(MaxPixel))));
}

// Every pen, grid and font member gets a callback to Changed, so editing any of them repaints the
// owning panel. The axis registers with its panel, if it has one, as soon as it is built.
TChartAxis::TChartAxis(TCustomAxisPanel* panel)
    : AxisPen([this] { Changed(); }),
      Grid([this] { Changed(); }),
      MinorGrid([this] { Changed(); }),
      MinorTicks([this] { Changed(); }),
      Ticks([this] { Changed(); }),
      TicksInner([this] { Changed(); }),
      LabelsFont([this] { Changed(); }),
      Title(panel),
      panel_(panel) {
  AxisValuesFormat = SDefaultValueFormat;
  if (panel_) panel_->RegisterAxis(this);
}

// Series whose custom horizontal or vertical axis is this object are reset to none before the axis
// leaves the panel, so none of them keeps pointing at the destroyed axis.
TChartAxis::~TChartAxis() {
  if (!panel_) return;
  for (TChartSeries* s : panel_->SeriesList()) {
    if (s->CustomHorizAxis() == this) s->SetCustomHorizAxis(nullptr);
    if (s->CustomVertAxis() == this) s->SetCustomVertAxis(nullptr);
  }
  panel_->UnregisterAxis(this);
}

// This only invalidates the panel; ranges and pixels are recalculated by AutoRange,
// ComputePixelEnds and the other range methods.
void TChartAxis::Changed() {
  if (panel_) panel_->Invalidate();
}

// Date-time axes use DateTimeFormat, or without one a format that DateLabelFormat chooses from
// RangeSpan, and give negative values an empty text. Other axes format with AxisValuesFormat. The
// panel's OnGetAxisLabel handler may then rewrite the text; it is passed no series and index -1.
std::string TChartAxis::FormatLabel(double value) {
  std::string text;
  if (ShowsDateTime) {
    if (value >= 0)
      text = FormatDateTime(DateTimeFormat.empty() ? DateLabelFormat(RangeSpan) : DateTimeFormat,
                            value);
  } else {
    text = FormatFloat(AxisValuesFormat, value);
  }
  if (panel_ && panel_->OnGetAxisLabel) panel_->OnGetAxisLabel(this, nullptr, -1, text);
  // This runs after the handler, so spaces in the handler's text also become carriage returns
  // (character 13).
  if (LabelsMultiLine) std::replace(text.begin(), text.end(), ' ', char(13));
  return text;
}

bool TChartAxis::Loading() const { return panel_ && panel_->Loading; }

// The panel pointer is not copied, so the axis stays with its own panel. Range and pixel fields
// are copied before RecalculateScale so the derived span, pixels per unit and logarithms are
// rebuilt from them.
void TChartAxis::Assign(const TChartAxis& s) {
  automatic_ = s.automatic_;
  automaticMaximum_ = s.automaticMaximum_;
  automaticMinimum_ = s.automaticMinimum_;
  AxisPen.Assign(s.AxisPen);
  AxisValuesFormat = s.AxisValuesFormat;
  DateTimeFormat = s.DateTimeFormat;
  ExactDateTime = s.ExactDateTime;
  Grid.Assign(s.Grid);
  GridCentered = s.GridCentered;
  increment_ = s.increment_;
  inverted_ = s.inverted_;
  horizontal_ = s.horizontal_;
  otherSide_ = s.otherSide_;
  Labels = s.Labels;
  labelsAlign_ = s.labelsAlign_;
  labelsAngle_ = s.labelsAngle_;
  LabelsExponent = s.LabelsExponent;
  LabelsFont.Assign(s.LabelsFont);
  LabelsMultiLine = s.LabelsMultiLine;
  LabelsOnAxis = s.LabelsOnAxis;
  labelsSeparation_ = s.labelsSeparation_;
  LabelsSize = s.LabelsSize;
  labelStyle_ = s.labelStyle_;
  logarithmic_ = s.logarithmic_;
  logarithmicBase_ = s.logarithmicBase_;
  maximum_ = s.maximum_;
  minimum_ = s.minimum_;
  MinorGrid.Assign(s.MinorGrid);
  MinorTickCount = s.MinorTickCount;
  MinorTickLength = s.MinorTickLength;
  MinorTicks.Assign(s.MinorTicks);
  startPosition_ = s.startPosition_;
  endPosition_ = s.endPosition_;
  positionPercent_ = s.positionPercent_;
  RoundFirstLabel = s.RoundFirstLabel;
  TickInnerLength = s.TickInnerLength;
  TickLength = s.TickLength;
  Ticks.Assign(s.Ticks);
  TicksInner.Assign(s.TicksInner);
  TickOnLabelsOnly = s.TickOnLabelsOnly;
  Title.Assign(s.Title);
  TitleSize = s.TitleSize;
  visible_ = s.visible_;
  isDepthAxis_ = s.isDepthAxis_;
  RangeMaximum = s.RangeMaximum;
  RangeMinimum = s.RangeMinimum;
  StartPixel = s.StartPixel;
  EndPixel = s.EndPixel;
  SizePixels = s.SizePixels;
  CenterPixel = s.CenterPixel;
  RecalculateScale();
  Changed();
}

// ---- settings -------------------------------------------------------------------

void TChartAxis::SetAutomatic(bool v) {
  // While the panel loads, only the combined flag is stored, so the separately read minimum and
  // maximum flags are not overwritten whatever order they arrive in.
  automatic_ = v;
  if (!Loading()) {
    automaticMinimum_ = v;
    automaticMaximum_ = v;
  }
  Changed();
}

void TChartAxis::SetAutomaticMaximum(bool v) {
  automaticMaximum_ = v;
  // The combined flag stays true only while both ends are automatic. Turning one end off clears
  // it; turning one end on sets it only if the other end is already automatic.
  if (!v)
    automatic_ = false;
  else if (automaticMinimum_)
    automatic_ = true;
  Changed();
}

void TChartAxis::SetAutomaticMinimum(bool v) {
  automaticMinimum_ = v;
  if (!v)
    automatic_ = false;
  else if (automaticMaximum_)
    automatic_ = true;
  Changed();
}

void TChartAxis::SetMinimum(double v) {
  // NaN is always refused. The order check against the maximum is skipped while loading, when the
  // maximum may not have been read yet.
  if (std::isnan(v) || (!Loading() && v > maximum_))
    throw AxisException(std::string(SAxisMinimumAboveMaximum));
  if (v == minimum_) return;
  minimum_ = v;
  Changed();
}

void TChartAxis::SetMaximum(double v) {
  if (std::isnan(v) || (!Loading() && v < minimum_))
    throw AxisException(std::string(SAxisMaximumBelowMinimum));
  if (v == maximum_) return;
  maximum_ = v;
  Changed();
}

void TChartAxis::SetIncrement(double v) {
  // Written as !(v >= 0) so that NaN is refused too. Zero is allowed and makes ComputeIncrement
  // choose the increment itself.
  if (!(v >= 0)) throw AxisException(std::string(SAxisIncrementNegative));
  if (v == increment_) return;
  increment_ = v;
  Changed();
}

void TChartAxis::SetInverted(bool v) {
  if (v == inverted_) return;
  inverted_ = v;
  Changed();
}

void TChartAxis::SetLogarithmic(bool v) {
  if (v == logarithmic_) return;
  // Only the first active series on this axis is checked. If its values along this axis are
  // date-times, the change is refused.
  if (v && panel_) {
    for (TChartSeries* s : panel_->SeriesList()) {
      if (!s->Active() || !s->AssociatedToAxis(this)) continue;
      const bool dt = horizontal_ ? s->XValues().DateTime() : s->YValues().DateTime();
      if (dt) throw AxisException(std::string(SDateTimeAxisNotLogarithmic));
      break;
    }
  }
  if (v) {
    // The range the axis would show must be positive; the flag is kept only
    // when it is.
    const double oldMin = minimum_, oldMax = maximum_;
    const double oldRMin = RangeMinimum, oldRMax = RangeMaximum;
    // AutoRange overwrites minimum_ and maximum_ for automatic ends, so the old values are saved
    // first and restored with the scale before throwing. For example, series from -5 to 10 on an
    // automatic axis give RangeMinimum -5, and the flag stays off. A zero end passes the check.
    AutoRange();
    if (RangeMinimum < 0 || RangeMaximum < 0) {
      minimum_ = oldMin;
      maximum_ = oldMax;
      RangeMinimum = oldRMin;
      RangeMaximum = oldRMax;
      RecalculateScale();
      throw AxisException(std::string(SLogarithmicAxisNegative));
    }
  }
  // On success the range found by AutoRange is kept.
  logarithmic_ = v;
  Changed();
}

void TChartAxis::SetLogarithmicBase(int v) {
  // Bases below 2 are refused.
  if (v < 2) throw AxisException(std::string(SAxisLogBaseTooSmall));
  if (v == logarithmicBase_) return;
  logarithmicBase_ = v;
  Changed();
}

void TChartAxis::SetLabelsSeparation(int v) {
  if (v < 0) throw AxisException(std::string(SLabelsSeparationNegative));
  if (v == labelsSeparation_) return;
  labelsSeparation_ = v;
  Changed();
}

void TChartAxis::SetLabelsAngle(int v) {
  // The C++ remainder keeps the sign: 450 becomes 90, 360 becomes 0 and -90 stays -90.
  v %= 360;
  if (v == labelsAngle_) return;
  labelsAngle_ = v;
  Changed();
}

void TChartAxis::SetLabelsAlign(TAxisLabelAlign v) {
  // This setter and SetLabelStyle repaint even when the value does not change.
  labelsAlign_ = v;
  Changed();
}

void TChartAxis::SetLabelStyle(TAxisLabelStyle v) {
  labelStyle_ = v;
  Changed();
}

// Start and end positions are percentages of the chart length along the axis, read by
// ComputePixelEnds.
void TChartAxis::SetStartPosition(double v) {
  if (v == startPosition_) return;
  startPosition_ = v;
  Changed();
}

void TChartAxis::SetEndPosition(double v) {
  if (v == endPosition_) return;
  endPosition_ = v;
  Changed();
}

// This is the percentage of the chart size across the axis by which OffsetByPercent moves the axis
// inward.
void TChartAxis::SetPositionPercent(double v) {
  if (v == positionPercent_) return;
  positionPercent_ = v;
  Changed();
}

void TChartAxis::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  Changed();
}

// ---- range ---------------------------------------------------------------------------

void TChartAxis::AutoRange() {
  // Without a panel the stored ends are used as they are. Otherwise only automatic ends are
  // replaced from the panel's series extent (false asks for the maximum, true for the minimum); a
  // manual end keeps its set value.
  if (panel_) {
    if (automatic_ || automaticMaximum_) maximum_ = panel_->AxisMinMax(*this, false);
    if (automatic_ || automaticMinimum_) minimum_ = panel_->AxisMinMax(*this, true);
  }
  // The mapping and the labels read RangeMinimum and RangeMaximum, so the ends are copied here and
  // the scale is rebuilt.
  RangeMaximum = maximum_;
  RangeMinimum = minimum_;
  RecalculateScale();
}

void TChartAxis::RecalculateScale() {
  // This must run after any change to the range or to SizePixels, because every mapping reads the
  // fields derived here.
  RangeSpan = RangeMaximum - RangeMinimum;
  // A span that is not finite (an infinite end) cannot be scaled: the axis
  // then maps every value to its centre, like a zero span.
  const bool finite = std::isfinite(RangeSpan);
  RangeIsZero = RangeSpan == 0 || !finite;
  PixelsPerUnit = RangeIsZero ? 0 : SizePixels / RangeSpan;
  // Logarithms are taken only of positive finite ends; any other end counts as 0, so a range of
  // 0..100 gives LogMinimum 0 and LogMaximum ln 100, about 4.61. The base of the logarithm does
  // not matter, since the mapping divides differences by LogSpan.
  LogMinimum = RangeMinimum > 0 && std::isfinite(RangeMinimum) ? std::log(RangeMinimum) : 0;
  LogMaximum = RangeMaximum > 0 && std::isfinite(RangeMaximum) ? std::log(RangeMaximum) : 0;
  LogSpan = LogMaximum - LogMinimum;
  PixelsPerLogUnit = LogSpan == 0 ? 0 : SizePixels / LogSpan;
}

void TChartAxis::SetRange(double aMin, double aMax) {
  // A NaN end leaves the axis unchanged, flags included.
  if (std::isnan(aMin) || std::isnan(aMax)) return;
  // Setting a range makes both ends manual. RangeMinimum and RangeMaximum follow at the next
  // AutoRange.
  automatic_ = automaticMaximum_ = automaticMinimum_ = false;
  if (aMin > aMax) std::swap(aMin, aMax);
  minimum_ = aMin;
  maximum_ = aMax;
  // A range narrower than 1e-10 is widened at the top: SetRange(3, 3) gives 3 to 3.0000000001.
  if (maximum_ - minimum_ < 1e-10) maximum_ = minimum_ + 1e-10;
  Changed();
}

void TChartAxis::ScrollBy(double offset, bool checkLimits) {
  if (offset == 0 || std::isnan(offset)) return;
  // With checkLimits the axis scrolls only towards data it does not yet show. A positive offset
  // needs the series maximum above maximum_, a negative one needs the series minimum below
  // minimum_, and without a panel nothing scrolls. The offset is applied in full.
  if (checkLimits) {
    if (!panel_) return;
    if (offset > 0 && !(panel_->AxisMinMax(*this, false) > maximum_)) return;
    if (offset < 0 && !(panel_->AxisMinMax(*this, true) < minimum_)) return;
  }
  automatic_ = automaticMaximum_ = automaticMinimum_ = false;
  maximum_ += offset;
  minimum_ += offset;
  Changed();
}

void TChartAxis::SetPixelEnds(int startPixel, int endPixel) {
  StartPixel = startPixel;
  EndPixel = endPixel;
  // SizePixels keeps its sign, so an end below the start gives a negative size. The centre uses
  // integer division: ends 10 and 21 give 15.
  SizePixels = EndPixel - StartPixel;
  CenterPixel = (StartPixel + EndPixel) / 2;
  RecalculateScale();
}

void TChartAxis::ComputePixelEnds() {
  // Without a panel the current pixel ends are re-applied, which rebuilds the scale.
  if (!panel_) {
    SetPixelEnds(StartPixel, EndPixel);
    return;
  }
  int length, origin;
  // The depth axis measures from 0 over the 3D depth; the other axes measure from the chart
  // rectangle's left or top edge.
  if (isDepthAxis_) {
    length = panel_->Width3D;
    origin = 0;
  } else if (horizontal_) {
    length = panel_->ChartWidth;
    origin = panel_->ChartRect.Left;
  } else {
    length = panel_->ChartHeight;
    origin = panel_->ChartRect.Top;
  }
  // With ChartWidth 400, ChartRect.Left 50 and positions 25 and 100, the pixel ends are 150 and
  // 450.
  SetPixelEnds(origin + int(RoundEven(length * 0.01 * startPosition_)),
               origin + int(RoundEven(length * 0.01 * endPosition_)));
}

// The rectangle's fields act as margins to keep free at each end. The pixel ends are narrowed by
// them, and the values at the old ends are read through the narrowed mapping, still with the old
// range. The old ends are then restored with those wider values as the range. With pixels 0..100,
// range 0..100 and margins 10 and 10, the narrowed pixels are 10..90 and the values are -12.5 and
// 112.5, so 0 now maps to pixel 10.
void TChartAxis::ShrinkToRectangle(const TRect& rect) {
  const int oldStart = StartPixel, oldEnd = EndPixel;
  if (horizontal_) {
    StartPixel += rect.Left;
    EndPixel -= rect.Right;
  } else {
    StartPixel += rect.Top;
    EndPixel -= rect.Bottom;
  }
  SizePixels = EndPixel - StartPixel;
  const double vStart = PixelToValue(oldStart);
  const double vEnd = PixelToValue(oldEnd);
  SetPixelEnds(oldStart, oldEnd);
  RangeMaximum = vEnd;
  RangeMinimum = vStart;
  // Vertical or inverted axes read the larger value at the old start, hence the swap.
  if (RangeMinimum > RangeMaximum) std::swap(RangeMinimum, RangeMaximum);
  RecalculateScale();
}

// This moves a position into the rectangle by a percentage of its size across the axis: a height
// of 200 at 10 percent gives 20 pixels. The shift goes up for a bottom axis, down for a top one,
// right for a left axis and left for a right one.
int TChartAxis::OffsetByPercent(int position, const TRect& rect) const {
  if (positionPercent_ == 0) return position;
  int d = int(RoundEven(0.01 * positionPercent_ * (horizontal_ ? rect.Height() : rect.Width())));
  if (otherSide_) d = -d;
  if (horizontal_) d = -d;
  return position + d;
}

// ---- mapping ---------------------------------------------------------------------------

int TChartAxis::ValueToPixel(double value) const {
  return horizontal_ ? ValueToPixelX(value) : ValueToPixelY(value);
}

int TChartAxis::ValueToPixelX(double v) const {
  // NaN values sit at the centre. The depth axis maps from pixel 0 rather than from StartPixel.
  if (std::isnan(v)) return CenterPixel;
  if (isDepthAxis_) {
    if (RangeIsZero) return CenterPixel;
    return ClampPixel((inverted_ ? RangeMaximum - v : v - RangeMinimum) * PixelsPerUnit);
  }
  if (logarithmic_) {
    if (LogSpan == 0) return CenterPixel;
    // Values the logarithm cannot take are placed at the axis' low-value end.
    if (v <= 0) return inverted_ ? EndPixel : StartPixel;
    const double t =
        (inverted_ ? LogMaximum - std::log(v) : std::log(v) - LogMinimum) * PixelsPerLogUnit;
    return ClampPixel(StartPixel + RoundEven(t));
  }
  if (RangeIsZero) return CenterPixel;
  // With pixels 50..450 and range 0..100 there are 4 pixels per unit, so 25 maps to 150, or to 350
  // when inverted.
  const double d = (v - RangeMinimum) * PixelsPerUnit;
  return ClampPixel(inverted_ ? EndPixel - d : StartPixel + d);
}

// This works like ValueToPixelX, but values grow from EndPixel towards StartPixel: with pixels
// 20..220 and range 0..100, the value 25 maps to 170.
int TChartAxis::ValueToPixelY(double v) const {
  if (std::isnan(v)) return CenterPixel;
  if (isDepthAxis_) {
    if (RangeIsZero) return CenterPixel;
    return ClampPixel((inverted_ ? RangeMaximum - v : v - RangeMinimum) * PixelsPerUnit);
  }
  if (logarithmic_) {
    if (LogSpan == 0) return CenterPixel;
    if (v <= 0) return inverted_ ? StartPixel : EndPixel;
    const double t =
        (inverted_ ? LogMaximum - std::log(v) : std::log(v) - LogMinimum) * PixelsPerLogUnit;
    return ClampPixel(EndPixel - RoundEven(t));
  }
  if (RangeIsZero) return CenterPixel;
  const double d = (v - RangeMinimum) * PixelsPerUnit;
  return ClampPixel(inverted_ ? StartPixel + d : EndPixel - d);
}

// This is the same mapping as ValueToPixelX and ValueToPixelY, unrounded and kept as a double,
// clamped to ±MaxPixel.
double TChartAxis::ValueToPixelExact(double v) const {
  auto clamp = [](double p) { return std::clamp(p, double(-MaxPixel), double(MaxPixel)); };
  if (std::isnan(v)) return CenterPixel;
  if (isDepthAxis_) {
    if (RangeIsZero) return CenterPixel;
    return clamp((inverted_ ? RangeMaximum - v : v - RangeMinimum) * PixelsPerUnit);
  }
  // Along a vertical axis values grow upwards.
  const bool fromStart = horizontal_ != inverted_;
  if (logarithmic_) {
    if (LogSpan == 0) return CenterPixel;
    if (v <= 0) return fromStart ? StartPixel : EndPixel;
    const double t =
        (inverted_ ? LogMaximum - std::log(v) : std::log(v) - LogMinimum) * PixelsPerLogUnit;
    // Inversion is already folded into t here, so the side depends only on the axis direction.
    return clamp(horizontal_ ? StartPixel + t : EndPixel - t);
  }
  if (RangeIsZero) return CenterPixel;
  const double d = (v - RangeMinimum) * PixelsPerUnit;
  return clamp(fromStart ? StartPixel + d : EndPixel - d);
}

double TChartAxis::PixelToValue(int p) const {
  if (logarithmic_) {
    // On a logarithmic axis the two end pixels return the range ends exactly rather than going
    // through exp and log. Without a usable logarithmic span, the minimum is returned.
    if (p == StartPixel) return (horizontal_ != inverted_) ? RangeMinimum : RangeMaximum;
    if (p == EndPixel) return (horizontal_ != inverted_) ? RangeMaximum : RangeMinimum;
    if (LogSpan != 0 && SizePixels != 0) {
      const double t = double(inverted_ ? EndPixel - p : p - StartPixel) * LogSpan / SizePixels;
      return horizontal_ ? std::exp(LogMinimum + t) : std::exp(LogMaximum - t);
    }
    return RangeMinimum;
  }
  // Sizes below one pixel, including reversed ends, map every pixel to 0.
  if (SizePixels < 1) return 0;
  // Horizontally, with pixels 50..450 and range 0..100, pixel 150 gives 100 x 100 / 400 = 25.
  const double t = double(inverted_ ? EndPixel - p : p - StartPixel) * RangeSpan / SizePixels;
  return horizontal_ ? RangeMinimum + t : RangeMaximum - t;
}

// ---- increments ---------------------------------------------------------------------------

double TChartAxis::NextIncrementStep(double step) {
  // Steps that are not positive finite numbers have no next step.
  if (!(step > 0) || !std::isfinite(step)) return step;
  // The step is brought into [1, 10) by factors of 10, which drift in the
  // last bits (1e-12 scaled up twelve times is 0.9999999999999994): a value
  // within a relative 1e-9 below a rung counts as that rung, so the answer is
  // always the next rung up and never the step itself.
  constexpr double kSnap = 1 - 1e-9;
  // For example, 0.3 normalises to 3 with decade -1 and gives 0.5; 5 gives 10; 20 gives 50.
  double m = step;
  int decade = 0;
  while (m >= 10 * kSnap) {
    m *= 0.1;
    ++decade;
  }
  while (m < kSnap) {
    m *= 10;
    --decade;
  }
  const double rung = m < 2 * kSnap ? 2 : (m < 5 * kSnap ? 5 : 10);
  const double next = rung * std::pow(10.0, decade);
  // Below the normal range the power of ten underflows: still move up.
  return next > step ? next : step * 2;
}

double TChartAxis::ComputeIncrement(int maxLabels) const {
  const bool dateTime = ShowsDateTime;
  // Fewer than one label gives the smallest step: the first date step or 1e-12.
  if (maxLabels < 1) return dateTime ? DateStepTable[0] : 1e-12;
  const double span = RangeSpan;
  if (!dateTime) {
    // The climb starts from the axis' own increment if set, else from 1 for spans of 1 or more and
    // 1e-12 otherwise. It moves up the 1-2-5 ladder until the rounded label count fits. With span
    // 37 and 5 labels, step 1 gives 37, 2 gives 18 (18.5 rounds to even), 5 gives 7 and 10 gives
    // 4, so the result is 10.
    double step = increment_ > 0 ? increment_ : (std::fabs(span) >= 1 ? 1.0 : 1e-12);
    if (!std::isfinite(span)) return std::max(1e-12, step);
    for (;;) {
      const double q = span / step;
      // A quotient outside the int range is not rounded; the step simply climbs.
      if (std::fabs(q) >= 2147483647.0) {
        step = NextIncrementStep(step);
        continue;
      }
      const double n = RoundEven(q);
      if (n > maxLabels) {
        step = NextIncrementStep(step);
        continue;
      }
      break;
    }
    // The ladder starts at 1 for a span of 1 or more, so a range such as
    // 0.4 .. 1.6 would get the one label 1: an automatic increment that
    // leaves fewer than two labels goes down the ladder while the labels
    // still fit, so that the axis can be read.
    if (increment_ <= 0 && maxLabels >= 2) {
      // With RoundFirstLabel and range 0.4..1.6, step 1 yields one label, so the step drops to
      // 0.5: 1.2 / 0.5 rounds to 2, and three labels (1.5, 1.0 and 0.5) appear. The guard limits
      // the descent to 64 rungs.
      for (int guard = 0; guard < 64 && ValueLabelCount(step) < 2; ++guard) {
        const double smaller = PreviousIncrementStep(step);
        if (!(smaller >= 1e-12) || RoundEven(span / smaller) > maxLabels) break;
        step = smaller;
      }
    }
    return std::max(1e-12, step);
  }
  double step = std::max(kOneMs, increment_);
  if (!std::isfinite(span)) return step;
  // A start that would give a million labels or more is raised to span / 1e6, so the climb stays
  // short.
  if (span / step >= 1e6) step = span / 1e6;
  for (;;) {
    const double n = RoundEven(span / step);
    if (n <= maxLabels) break;
    // Steps of 365 and more double; smaller steps take the next entry from NextDateStep.
    step = step >= 365 ? step * 2 : NextDateStep(step);
  }
  return std::max(kOneMs, step);
}

int TChartAxis::ValueLabelCount(double step) const {
  // This repeats the first label and descent of DrawValueLabels for plain values, so
  // ComputeIncrement can count labels without drawing. A zero span always counts one label; an
  // unusable step or a negative or non-finite span counts none.
  if (!(step > 0) || !std::isfinite(RangeSpan) || RangeSpan <= 0) return RangeSpan == 0 ? 1 : 0;
  // The first label as the value labels place it (Trunc(maximum / step) x
  // step with RoundFirstLabel), then every step down to the minimum.
  double first = RangeMaximum;
  if (RoundFirstLabel && FloatToStr(RangeMinimum) != FloatToStr(RangeMaximum))
    first = std::trunc(RangeMaximum / step) * step;
  // trunc rounds towards zero, which lifts negative values: a maximum of -1.6 with step 1 gives
  // -1, which is brought down to -2.
  if (first > RangeMaximum) first -= step * std::ceil((first - RangeMaximum) / step);
  // The limit lies a relative 1e-12 below the minimum, so a label that rounding puts just under it
  // still counts.
  const double limit = RangeMinimum - 1e-12 * (1 + std::fabs(RangeMinimum));
  if (first < limit) return 0;
  const double count = std::floor((first - limit) / step) + 1;
  return count > 1e6 ? 1000000 : int(count);
}

double TChartAxis::LabelsIncrement(int maxLabelSize) const {
  if (maxLabelSize < 1) return ComputeIncrement(1);
  int size = maxLabelSize;
  // Each label slot is maxLabelSize plus labelsSeparation_ percent of it: 400 pixels with 30-pixel
  // labels at 10 percent makes 33-pixel slots and 12 labels.
  if (labelsSeparation_ > 0) size += int(RoundEven(labelsSeparation_ * 0.01 * maxLabelSize));
  const int maxLabels = int(RoundEven(double(SizePixels) / size));
  return ComputeIncrement(maxLabels);
}

// ---- depth axis ------------------------------------------------------------------------------

TChartDepthAxis::TChartDepthAxis(TCustomAxisPanel* panel) : TChartAxis(panel) {
  // A depth axis starts hidden.
  isDepthAxis_ = true;
  visible_ = false;
}

}  // namespace qv
