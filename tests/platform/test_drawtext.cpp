// DrawText: alignment, word breaking, ellipsis, measuring.
#include <gtest/gtest.h>

#include "platform/core/Codepage.h"
#include "platform/core/DrawText.h"
#include "platform/core/RecordingCanvas.h"

namespace qv {
namespace {

class DrawTextTest : public ::testing::Test {
 protected:
  std::vector<std::pair<TPoint, std::string>> Lines() const {
    std::vector<std::pair<TPoint, std::string>> out;
    for (const TCanvasCall& call : canvas.Calls())
      if (call.Op == "TextOut" || call.Op == "ExtTextOut")
        out.push_back({{call.Args[0], call.Args[1]}, call.Text});
    return out;
  }
  TFakeFontService fonts{10, 20};
  TRecordingCanvas canvas{Rect(0, 0, 500, 500), &fonts};
};

TEST_F(DrawTextTest, AlignmentOfOneLine) {
  struct {
    unsigned flags;
    int x;
  } cases[] = {{DT_LEFT, 10}, {DT_CENTER, 40}, {DT_RIGHT, 70}};
  for (const auto& c : cases) {
    canvas.Clear();
    TRect r(10, 5, 110, 45);
    EXPECT_EQ(DrawText(canvas, "abcd", r, c.flags | DT_NOCLIP), 20);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0].first, TPoint(c.x, 5));
  }
  canvas.Clear();
  TRect r(0, 0, 100, 40);
  DrawText(canvas, "ab", r, DT_SINGLELINE | DT_VCENTER);
  EXPECT_EQ(Lines()[0].first.Y, 10);
  EXPECT_EQ(canvas.First("ExtTextOut")->Args[2], int(ETO_CLIPPED));
}

TEST_F(DrawTextTest, WordBreakEllipsisAndMeasuring) {
  TRect r(0, 0, 100, 200);
  EXPECT_EQ(DrawText(canvas, "one two three four\r\nfive", r, DT_WORDBREAK | DT_NOCLIP), 60);
  std::vector<std::string> texts;
  for (const auto& l : Lines()) texts.push_back(l.second);
  EXPECT_EQ(texts, (std::vector<std::string>{"one two", "three four", "five"}));
  EXPECT_EQ(Lines()[1].first.Y, 20);
  // A word wider than the box stands alone.
  canvas.Clear();
  DrawText(canvas, "a unbreakablelongword b", r, DT_WORDBREAK | DT_NOCLIP);
  EXPECT_EQ(Lines().size(), 3u);
  canvas.Clear();
  DrawText(canvas, "abcdefghijklmnop", r, DT_END_ELLIPSIS | DT_NOCLIP);
  EXPECT_EQ(Lines()[0].second, "abcdefg...");
  TRect calc(0, 0, 0, 0);
  EXPECT_EQ(DrawText(canvas, "ab\tc\nxyz", calc, DT_CALCRECT | DT_EXPANDTABS), 40);
  EXPECT_EQ(calc, TRect(0, 0, 90, 40));  // "ab" + 6 blanks + "c"
}

// A line cut short with "..." is measured a number of times that grows
// with the logarithm of its length, not with its length: a long line no
// longer takes the square of its length to draw. The cut is the same: the
// longest start that fits with "...", whole characters only.
TEST_F(DrawTextTest, EllipsisOfALongLineMeasuresLittle) {
  struct CountingFonts : TFakeFontService {
    CountingFonts() : TFakeFontService(10, 20) {}
    TSize TextExtent(const TFont& font, const std::string& text) override {
      Measured += text.size();
      return TFakeFontService::TextExtent(font, text);
    }
    std::size_t Measured = 0;
  } counting;
  counting.SetCharWidth(U'\u00e9', 15);
  TRecordingCanvas c{Rect(0, 0, 500, 500), &counting};
  std::string line;
  for (int i = 0; i < 20000; ++i) line += i % 3 ? "a" : "\xC3\xA9";
  TRect r(0, 0, 200, 40);
  DrawText(c, line, r, DT_END_ELLIPSIS | DT_NOCLIP);
  EXPECT_LT(counting.Measured, 40 * line.size());
  ASSERT_EQ(c.Count("TextOut"), 1);
  // The longest start of whole characters that fits with "...", found one
  // character at a time from the start.
  std::string expected = "...";
  for (std::size_t pos = 0;;) {
    Utf8Next(line, pos);
    const std::string candidate = line.substr(0, pos) + "...";
    if (counting.TextExtent(TFont(), candidate).cx > 200) break;
    expected = candidate;
  }
  EXPECT_EQ(c.First("TextOut")->Text, expected);
}

}  // namespace
}  // namespace qv
