#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "EditorTestSupport.h"
#include "editor/CodeEditTextBuffer.h"

using namespace qv;
using qv::test::LogicalLines;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> LinesOf(const TCodeEditStringList& l) {
  std::vector<std::string> r;
  for (int i = 0; i < l.Count(); ++i) r.push_back(l.Get(i));
  return r;
}

fs::path TempDir(const char* name) {
  fs::path p = fs::path(QV_BINARY_DIR) / "textbuffer-tmp" / name;
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(TextBuffer, LoadKeepsBreakStyleAndSplitsAtNul) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
    TCodeEditFileFormat format;
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b"}, sffDos},
      {"a\nb", {"a", "b"}, sffUnix},
      {"a\rb", {"a", "b"}, sffMac},
      {"a", {"a"}, sffDos},
      {"", {}, sffDos},
      {"a\r\rb\r", {"a", "", "b"}, sffMac},  // CR CR gives an empty line
      {"a\n\nb\n", {"a", "", "b"}, sffUnix},
      {"a\r\nb\nc", {"a", "b", "c"}, sffDos},  // mixed: CR LF
      {std::string("a\0b", 3), {"a", "b"}, sffDos},
      {std::string("a\r\n\0b", 5), {"a", "b"}, sffDos},         // a NUL after a break is skipped
      {"\xC3\xA9t\xC3\xA9\n", {"\xC3\xA9t\xC3\xA9"}, sffUnix},  // UTF-8 kept
      {"caf\xE9\r\n", {"caf\xC3\xA9"}, sffDos},                 // not UTF-8: Windows-1252
      {"\x80 5\n", {"\xE2\x82\xAC 5"}, sffUnix},
  };
  for (const Case& c : cases) {
    TCodeEditStringList list;
    list.LoadFromBytes(c.bytes);
    EXPECT_EQ(LinesOf(list), c.lines) << testing::PrintToString(c.bytes);
    EXPECT_EQ(list.FileFormat(), c.format) << testing::PrintToString(c.bytes);
  }
}

TEST(TextBuffer, SaveWritesBreakStyleAndFinalBreakRule) {
  struct Case {
    TCodeEditFileFormat format;
    bool appendBreak;
    std::string expected;
  } cases[] = {
      {sffDos, true, "one\r\ntwo\r\nthree\r\n"},
      {sffDos, false, "one\r\ntwo\r\nthree"},
      {sffUnix, true, "one\ntwo\nthree\n"},
      {sffMac, false, "one\rtwo\rthree"},
  };
  const fs::path dir = TempDir("save");
  for (const Case& c : cases) {
    TCodeEditStringList list;
    for (const char* l : {"one", "two", "three"}) list.Add(l);
    list.SetFileFormat(c.format);
    list.SetAppendBreakAtEnd(c.appendBreak);
    EXPECT_EQ(list.SaveToBytes(), c.expected);
    TMemoryStream ms;
    list.SaveToStream(ms);
    EXPECT_EQ(std::string(ms.View()), c.expected);
    const fs::path file = dir / "out.txt";
    list.SaveToFile(file.string());
    EXPECT_EQ(ReadAll(file), c.expected);
  }
  // Round trip: a loaded LF file is saved with LF again.
  TCodeEditStringList list;
  list.LoadFromBytes("x\ny\n");
  list.SaveToFile((dir / "rt.txt").string());
  EXPECT_EQ(ReadAll(dir / "rt.txt"), "x\ny\n");
  TCodeEditStringList again;
  again.LoadFromFile((dir / "rt.txt").string());
  EXPECT_EQ(LinesOf(again), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(again.FileFormat(), sffUnix);
}

TEST(TextBuffer, FailedSaveRaisesAndKeepsOldFile) {
  const fs::path dir = TempDir("failing");
  const fs::path file = dir / "model.txt";
  { std::ofstream(file, std::ios::binary) << "old"; }
  TCodeEditStringList list;
  list.Add("new text");

  // The folder cannot hold the file: a plain file stands in its way.
  EXPECT_ANY_THROW(list.SaveToFile((file / "inner.txt").string()));
  EXPECT_EQ(ReadAll(file), "old");

  // A write that the system refuses half-way (as on a full disk) is an
  // error, and the old file stays as it was. The file-size limit makes
  // every write past 1000 bytes fail.
  TCodeEditStringList big;
  for (int i = 0; i < 200; ++i) big.Add(std::string(99, char('a' + i % 26)));
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool threw = false;
  try {
    big.SaveToFile(file.string());
  } catch (const Exception&) {
    threw = true;
  }
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(threw);
  EXPECT_EQ(ReadAll(file), "old");
  big.SaveToFile(file.string());  // without the limit it is written
  EXPECT_EQ(fs::file_size(file), 200u * 101u);
}

TEST(TextBuffer, IndexChecksAndLineRanges) {
  TCodeEditStringList list;
  for (int i = 0; i < 10; ++i) list.Add("line" + std::to_string(i));
  try {
    list.Delete(10);
    FAIL() << "no error";
  } catch (const ECodeEditStringList& e) {
    EXPECT_EQ(e.Message(), "Invalid stringlist index 10");
  }
  EXPECT_THROW(list.Insert(11, "x"), ECodeEditStringList);
  EXPECT_THROW(list.Exchange(0, 10), ECodeEditStringList);
  EXPECT_THROW(list.PutRange(-1, 0), ECodeEditStringList);
  EXPECT_THROW(list.InsertLines(11, 2), ECodeEditStringList);
  EXPECT_THROW(list.InsertLines(-1, 2), ECodeEditStringList);
  EXPECT_EQ(list.Get(10), "");
  EXPECT_EQ(list.GetRange(10), 0);
  EXPECT_EQ(list.GetObject(-1), nullptr);

  EXPECT_EQ(list.GetRange(3), -1);  // new lines are not scanned yet
  list.PutRange(3, 7);
  EXPECT_EQ(list.GetRange(3), 7);

  list.InsertLines(10, 2);  // at Count is allowed
  EXPECT_EQ(list.Count(), 12);
  EXPECT_EQ(list.GetRange(10), 0);
  list.DeleteLines(5, 100);
  EXPECT_EQ(LinesOf(list), (std::vector<std::string>{"line0", "line1", "line2", "line3", "line4"}));

  list.Put(5, "appended");  // Put at Count is Add
  EXPECT_EQ(list.Count(), 6);
  EXPECT_EQ(list.Get(5), "appended");
}

TEST(TextBuffer, EventsAndCapacity) {
  TCodeEditStringList list;
  std::vector<std::string> log;
  list.OnChanging = [&](TCodeEditStringList*) { log.push_back("changing"); };
  list.OnChange = [&](TCodeEditStringList*) { log.push_back("change"); };
  list.OnAdded = [&](TCodeEditStringList*, int i, const std::string& s) {
    log.push_back("added " + std::to_string(i) + " " + s);
  };
  list.OnInserted = [&](TCodeEditStringList*, int i, const std::string& s) {
    log.push_back("inserted " + std::to_string(i) + " " + s);
  };
  list.OnPutted = [&](TCodeEditStringList*, int i, const std::string& s) {
    log.push_back("putted " + std::to_string(i) + " " + s);
  };
  list.OnDeleted = [&](TCodeEditStringList*, int i) {
    log.push_back("deleted " + std::to_string(i));
  };
  list.OnCleared = [&](TCodeEditStringList*) { log.push_back("cleared"); };
  list.Add("a");
  list.Insert(0, "b");
  list.Put(1, "c");
  list.Delete(0);
  list.Clear();
  list.Clear();  // empty: nothing
  EXPECT_EQ(log,
            (std::vector<std::string>{"changing", "added 0 a", "change", "changing", "inserted 0 b",
                                      "change", "changing", "putted 1 c", "change", "changing",
                                      "deleted 0", "change", "changing", "cleared", "change"}));
  for (int i = 0; i < 16; ++i) list.Add("x");
  EXPECT_EQ(list.Capacity(), 16);
  list.Add("x");
  EXPECT_EQ(list.Capacity(), 32);
  while (list.Count() < 80) list.Add("x");
  EXPECT_EQ(list.Capacity(), 80);
  list.Add("x");
  EXPECT_EQ(list.Capacity(), 100);
  list.Clear();
  EXPECT_EQ(list.Capacity(), 0);
}

// Many lines added in one step are the lines Add would give one after
// another, with the same records and longest line; OnAdded fires once, with
// the first new line and the line of the most characters. Written through
// a range runner (here: ranges on threads of their own, last range first),
// the lines are the same.
TEST(TextBuffer, LinesAddedInOneStepAsAddAddsThem) {
  std::vector<std::string> lines;
  for (int i = 0; i < 3000; ++i)
    lines.push_back(i % 7 == 0    ? "a\tb" + std::to_string(i)
                    : i % 11 == 0 ? std::string()
                                  : std::to_string(i * 37) + "\t0.5");
  lines[1234] = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";  // 8 characters
  lines[2000] = "x123456789";  // 10 characters, fewer bytes than line 1234
  const auto line = [&](std::size_t i, std::string& text) { text += lines[i]; };
  const TCodeEditStringList::TRangeRunner threads =
      [](std::size_t count, const std::function<void(std::size_t, std::size_t)>& fill) {
        std::vector<std::thread> runs;
        for (std::size_t from = count; from > 0;) {
          const std::size_t to = from;
          from = from > 700 ? from - 700 : 0;
          runs.emplace_back([&fill, from, to] { fill(from, to); });
        }
        for (std::thread& t : runs) t.join();
      };
  for (const bool wrap : {false, true}) {
    for (const bool parallel : {false, true}) {
      TCodeEditStringList one, all;
      for (TCodeEditStringList* l : {&one, &all}) {
        l->SetWrapWidth(8);
        l->SetWordWrap(wrap);
        l->Add("first");
      }
      std::vector<std::string> log;
      all.OnChanging = [&](TCodeEditStringList*) { log.push_back("changing"); };
      all.OnChange = [&](TCodeEditStringList*) { log.push_back("change"); };
      all.OnAdded = [&](TCodeEditStringList*, int i, const std::string& s) {
        log.push_back("added " + std::to_string(i) + " " + s);
      };
      for (const std::string& l : lines) one.Add(l);
      all.AddLines(lines.size(), line, parallel ? threads : nullptr);
      SCOPED_TRACE(std::string(wrap ? "wrapped" : "not wrapped") + (parallel ? ", parallel" : ""));
      EXPECT_EQ(LinesOf(all), LinesOf(one));
      for (int i = 0; i < one.Count(); i += 97) {
        EXPECT_EQ(all.GetRange(i), one.GetRange(i)) << i;
        EXPECT_EQ(all.IsContinuationLine(i), one.IsContinuationLine(i)) << i;
      }
      EXPECT_EQ(all.GetLengthOfLongestLine(), one.GetLengthOfLongestLine());
      EXPECT_GE(all.Capacity(), all.Count());
      if (!wrap) {
        EXPECT_EQ(log, (std::vector<std::string>{"changing", "added 1 x123456789", "change"}));
      }
    }
  }
}

TEST(TextBuffer, TabsAndLongestLine) {
  TCodeEditStringList list;
  list.Add("a\tb");                      // expands to 5 at width 4, 9 at width 8
  list.Add("abcdef");                    // 6
  list.Add("\xC3\xA9\xC3\xA9\xC3\xA9");  // three characters, six bytes
  EXPECT_EQ(list.GetLengthOfLongestLine(), 9);
  EXPECT_EQ(list.GetExpandedString(0), "a\t\t\t\t\t\t\tb");
  list.SetTabWidth(4);
  EXPECT_EQ(list.GetExpandedString(0), "a\t\t\tb");
  EXPECT_EQ(list.GetLengthOfLongestLine(), 6);
  EXPECT_EQ(list.GetExpandedString(1), "abcdef");
  list.Exchange(0, 1);  // the cached longest line follows the swap
  EXPECT_EQ(list.GetLengthOfLongestLine(), 6);
  list.Put(0, "x");
  EXPECT_EQ(list.GetLengthOfLongestLine(), 5);
  list.SetTabWidth(3);  // general routine
  EXPECT_EQ(list.GetExpandedString(1), "a\t\tb");
  list.SetTabWidth(1);  // TAB becomes one blank
  EXPECT_EQ(list.GetExpandedString(1), "a b");
  EXPECT_EQ(list.GetExpandedString(9), "");
}

TEST(TextBuffer, SoftWordWrap) {
  const std::string noBreak(100, 'x');
  std::string withSpace(100, 'y');
  withSpace[49] = ' ';  // position 50

  TCodeEditStringList list;
  list.SetWordWrap(true);
  list.Add(noBreak);
  list.Add(withSpace);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Get(0), noBreak);
  EXPECT_EQ(list.Get(1), withSpace.substr(0, 50));
  EXPECT_EQ(list.Get(2), withSpace.substr(50));
  EXPECT_TRUE(list.IsContinuationLine(2));
  EXPECT_FALSE(list.IsContinuationLine(1));

  // A break character only after the width is used too.
  std::string late(100, 'z');
  late[89] = ',';
  list.Add(late);
  ASSERT_EQ(list.Count(), 5);
  EXPECT_EQ(list.Get(3), late.substr(0, 90));
  EXPECT_TRUE(list.IsContinuationLine(4));

  // Saving writes logical lines.
  list.SetFileFormat(sffUnix);
  EXPECT_EQ(list.SaveToBytes(), noBreak + "\n" + withSpace + "\n" + late + "\n");

  // Re-wrapping a changed paragraph.
  list.Put(2, list.Get(2) + " more words");
  EXPECT_EQ(list.RewrapParagraph(2), 1);
  EXPECT_EQ(list.Get(1) + list.Get(2), withSpace + " more words");

  // Switching wrap off joins each paragraph once and never repeats text.
  list.SetWordWrap(false);
  EXPECT_EQ(LinesOf(list), (std::vector<std::string>{noBreak, withSpace + " more words", late}));

  // Switching it on wraps every line; a text in wrap pieces of 80.
  std::string longText;
  for (int i = 0; i < 30; ++i) longText += "word" + std::to_string(i) + " ";
  TCodeEditStringList two;
  two.Add("short");
  two.Add(longText);
  two.Add("tail");
  two.SetWordWrap(true);
  EXPECT_GT(two.Count(), 3);
  std::string joined;
  for (int i = 1; i < two.Count() - 1; ++i) {
    EXPECT_LE(two.Get(i).size(), 80u);
    joined += two.Get(i);
  }
  EXPECT_EQ(joined, longText);
  two.SetWordWrap(false);
  EXPECT_EQ(LinesOf(two), (std::vector<std::string>{"short", longText, "tail"}));
}

TEST(TextBuffer, LongestLineStaysRightThroughEdits) {
  // The cached longest line is kept across puts, inserts and deletes; it
  // must always answer what a full scan of the lines gives.
  TCodeEditStringList lines;
  lines.SetTabWidth(4);
  for (int i = 0; i < 20; ++i) lines.Add(std::string(size_t(i % 7), 'a'));
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int step = 0; step < 2000; ++step) {
    const int index = int(next(uint32_t(lines.Count())));
    std::string text(next(12), 'b');
    if (next(4) == 0) text.insert(next(uint32_t(text.size() + 1)), "\t");
    switch (next(3)) {
      case 0:
        lines.Put(index, text);
        break;
      case 1:
        lines.Insert(index, text);
        break;
      default:
        if (lines.Count() > 1) lines.Delete(index);
        break;
    }
    int expected = 0;
    for (int i = 0; i < lines.Count(); ++i)
      expected = std::max(expected, int(lines.GetExpandedString(i).size()));
    ASSERT_EQ(lines.GetLengthOfLongestLine(), expected) << "step " << step;
  }
}

// ---- The text's fingerprint.

namespace {

TCodeEditTextFingerprint FingerprintOf(const std::vector<std::string>& Lines) {
  TCodeEditStringList l;
  for (const std::string& s : Lines) l.Add(s);
  return l.TextFingerprint();
}

}  // namespace

// The fingerprint is that of the lines of the text, whatever rows hold
// them; texts that differ only in the order of their lines, or where
// their lines break, differ in it too.
TEST(TextBuffer, TextFingerprintIsThatOfTheLinesInOrder) {
  using L = std::vector<std::string>;
  const struct {
    L One, Other;
  } differ[] = {
      {{"a", "b"}, {"b", "a"}},
      {{"a", "b", "c"}, {"c", "b", "a"}},
      {{"a", ""}, {"", "a"}},
      {{}, {""}},
      {{""}, {"", ""}},
      {{"ab", "c"}, {"a", "bc"}},
      {{"x\ry"}, {"x", "y"}},
      {{"alpha beta gamma"}, {"alpha beta gamma "}},
      {{"12345678a"}, {"12345678b"}},
  };
  for (const auto& c : differ)
    EXPECT_NE(FingerprintOf(c.One), FingerprintOf(c.Other))
        << c.One.size() << " lines, " << c.Other.size() << " lines";
  TCodeEditStringList wrapped;
  wrapped.SetWrapWidth(6);
  wrapped.SetWordWrap(true);
  const L text{"alpha beta gamma, delta", "", "epsilon zeta eta theta"};
  for (const std::string& s : text) wrapped.Add(s);
  ASSERT_GT(wrapped.Count(), 3);
  EXPECT_EQ(wrapped.TextFingerprint(), FingerprintOf(text));
}

// Whatever changes the lines, the fingerprint kept by the list is the one
// the text it ends with has, and no two texts met have the same one: long
// random runs of every operation that changes the lines, with word wrap
// switched on and off between them.
// One change of the lines of the kinds the random tests below make: 'p' a
// line put, 'i' inserted, 'a' added, 'd' deleted, 'D' lines deleted, 'L'
// empty lines inserted, 'A' lines added in one step (as strings or as new
// records). False for another Op.
template <class TPick, class TText>
bool ChangeLinesAtRandom(TCodeEditStringList& List, char Op, TPick& Pick, TText& Text) {
  const int count = List.Count();
  switch (Op) {
    case 'p':
      if (count > 0) List.Put(Pick(count), Text());
      return true;
    case 'i':
      List.Insert(Pick(count + 1), Text());
      return true;
    case 'a':
      List.Add(Text());
      return true;
    case 'd':
      if (count > 0) List.Delete(Pick(count));
      return true;
    case 'D':
      if (count > 0) List.DeleteLines(Pick(count), 1 + Pick(4));
      return true;
    case 'L':
      List.InsertLines(Pick(count + 1), 1 + Pick(3));
      return true;
    case 'A': {
      TCodeEditStringList more;
      for (int n = Pick(4); n > 0; --n) more.Add(Text());
      if (Pick(2))
        List.AddStrings(more);
      else
        List.AddLines(size_t(more.Count()),
                      [&](std::size_t i, std::string& s) { s = more.Get(int(i)); });
      return true;
    }
    default:
      return false;
  }
}

TEST(TextBuffer, TextFingerprintFollowsEveryChange) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    std::mt19937 random(seed);
    auto pick = [&](int n) { return int(random() % uint32_t(std::max(n, 1))); };
    auto text = [&] {
      static const char* const kWords[] = {"a", "b", "ab ", "alpha, ", "x\ty", "", "  "};
      std::string s;
      for (int n = pick(5); n > 0; --n) s += kWords[pick(7)];
      return s;
    };
    TCodeEditStringList list;
    list.SetWrapWidth(5);
    std::map<std::pair<uint64_t, int64_t>, std::vector<std::string>> met;
    std::string trace;
    for (int step = 0; step < 600; ++step) {
      const int count = list.Count();
      const char op = "pppiidDLxaAsWRmTC"[pick(17)];
      if (!ChangeLinesAtRandom(list, op, pick, text)) {
        switch (op) {
          case 'x':
            if (count > 0) list.Exchange(pick(count), pick(count));
            break;
          case 's':
            if (count > 1) list.Move(pick(count), pick(count));
            break;
          case 'W':
            list.SetWordWrap(!list.WordWrap());
            break;
          case 'R':
            if (list.WordWrap() && count > 0) list.RewrapParagraph(pick(count));
            break;
          case 'm':
            list.LoadFromBytes(pick(2) ? "one\r\ntwo two two\r\n\r\n" : "solo");
            break;
          case 'T':
            list.SetText(text() + "\n" + text());
            break;
          default:
            if (pick(4) == 0) list.Clear();
            break;
        }
      }
      trace += op;
      if (pick(3) == 0) trace += "?";  // asked now and then, not after every change
      if (trace.back() != '?' && step % 7 != 0) continue;
      const std::vector<std::string> lines = LogicalLines(list);
      const TCodeEditTextFingerprint f = list.TextFingerprint();
      ASSERT_EQ(f, FingerprintOf(lines)) << "seed " << seed << ", steps " << trace;
      auto [at, fresh] = met.try_emplace({f.Sum, f.Lines}, lines);
      ASSERT_TRUE(fresh || at->second == lines)
          << "two texts with one fingerprint, seed " << seed << ", steps " << trace;
    }
  }
}

// ---- Byte rules of loading and saving.

// While the list keeps a change window, the lines as they were when it
// began are the lines now with the window's lines replaced by its old
// ones, after any changes of lines (put, inserted, added, deleted), near
// or far apart. The lines the list cannot follow (cleared, exchanged,
// wrapped) lose the window; it begins anew, and a list that keeps none
// records nothing.
TEST(TextBuffer, TheChangeWindowGivesBackTheLinesBeforeTheChanges) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    std::mt19937 random(seed);
    auto pick = [&](int n) { return int(random() % uint32_t(std::max(n, 1))); };
    auto text = [&] {
      return std::string("l") + std::to_string(pick(1000)) + (pick(3) ? "" : "é");
    };
    TCodeEditStringList list;
    for (int n = pick(8); n > 0; --n) list.Add(text());
    auto lines = [&] {
      std::vector<std::string> v;
      for (int i = 0; i < list.Count(); ++i) v.push_back(list.Get(i));
      return v;
    };
    list.KeepChanges(true);
    std::vector<std::string> began = lines();
    std::string trace;
    for (int step = 0; step < 300; ++step) {
      const int count = list.Count();
      const char op = "pppiiadDLANbxW"[pick(14)];
      trace += op;
      if (!ChangeLinesAtRandom(list, op, pick, text)) {
        switch (op) {
          case 'N':
            list.Put(std::max(0, count - 1), count > 0 ? list.Get(count - 1) : text());
            break;
          case 'b':
            list.BeginChanges();
            began = lines();
            break;
          case 'x':
            if (count > 1) {
              list.Exchange(0, count - 1);
              ASSERT_TRUE(list.Changes().Lost) << "seed " << seed << ", steps " << trace;
              list.BeginChanges();
              began = lines();
            }
            break;
          default:
            list.SetWordWrap(!list.WordWrap());
            ASSERT_TRUE(list.Changes().Lost) << "seed " << seed << ", steps " << trace;
            list.SetWordWrap(false);
            list.BeginChanges();
            began = lines();
            break;
        }
      }
      const TCodeEditStringList::TChangeWindow& w = list.Changes();
      ASSERT_FALSE(w.Lost) << "seed " << seed << ", steps " << trace;
      std::vector<std::string> before = lines();
      if (w.Any) {
        ASSERT_GE(w.First, 0);
        ASSERT_LE(w.First + w.Count, int(before.size()));
        before.erase(before.begin() + w.First, before.begin() + w.First + w.Count);
        before.insert(before.begin() + w.First, w.Old.begin(), w.Old.end());
      }
      ASSERT_EQ(before, began) << "seed " << seed << ", steps " << trace;
    }
  }
  TCodeEditStringList list;
  list.Add("a");
  list.Put(0, "b");
  EXPECT_FALSE(list.Changes().Any);
  list.KeepChanges(true);
  list.Put(0, "b");  // its own text: no change
  EXPECT_FALSE(list.Changes().Any);
  list.Clear();
  EXPECT_TRUE(list.Changes().Lost);
}

TEST(TextBuffer, LoadByteRules) {
  using S = std::string;
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
    TCodeEditFileFormat format;
  } cases[] = {
      // After a line: one CR, then one LF, then one NUL are skipped.
      {S("a\0\0b", 4), {"a", "", "b"}, sffDos},
      {S("a\r\0b", 4), {"a", "b"}, sffMac},
      {S("a\n\0b", 4), {"a", "b"}, sffUnix},
      {S("a\0", 2), {"a"}, sffDos},
      {S("\0", 1), {""}, sffDos},
      // LF CR is two breaks: an empty line between, both kinds seen.
      {"a\n\rb", {"a", "", "b"}, sffDos},
      {"a\r\n\r\n", {"a", ""}, sffDos},
      {"\r\n", {""}, sffDos},
      {"\n\n", {"", ""}, sffUnix},
      {"\r", {""}, sffMac},
      {"a\tb \n", {"a\tb "}, sffUnix},  // tabs and trailing blanks stay
  };
  for (const Case& c : cases) {
    TCodeEditStringList list;
    list.LoadFromBytes(c.bytes);
    EXPECT_EQ(LinesOf(list), c.lines) << testing::PrintToString(c.bytes);
    EXPECT_EQ(list.FileFormat(), c.format) << testing::PrintToString(c.bytes);
    // A new load replaces the old lines completely.
    list.LoadFromBytes("z");
    EXPECT_EQ(LinesOf(list), std::vector<std::string>{"z"});
  }
}

TEST(TextBuffer, SaveByteRules) {
  struct Case {
    std::vector<std::string> lines;
    TCodeEditFileFormat format;
    bool appendBreak;
    std::string expected;
  } cases[] = {
      {{}, sffDos, true, ""},
      {{""}, sffDos, true, "\r\n"},
      {{""}, sffDos, false, ""},
      {{"a", ""}, sffUnix, false, "a\n"},
      {{"a", ""}, sffUnix, true, "a\n\n"},
      {{"x", "y"}, sffMac, true, "x\ry\r"},
  };
  for (const Case& c : cases) {
    TCodeEditStringList list;
    for (const auto& l : c.lines) list.Add(l);
    list.SetFileFormat(c.format);
    list.SetAppendBreakAtEnd(c.appendBreak);
    EXPECT_EQ(list.SaveToBytes(), c.expected);
    // Loading the bytes back gives the lines again (a final empty line
    // needs the final break).
    if (c.appendBreak) {
      TCodeEditStringList back;
      back.LoadFromBytes(c.expected);
      EXPECT_EQ(LinesOf(back), c.lines);
    }
  }
}

TEST(TextBuffer, SavedWrappedTextHoldsLogicalLines) {
  TCodeEditStringList list;
  list.SetWrapWidth(10);
  list.SetWordWrap(true);
  list.Add("alpha beta gamma delta");
  list.Add("short");
  ASSERT_GT(list.Count(), 2);
  list.SetFileFormat(sffUnix);
  EXPECT_EQ(list.SaveToBytes(), "alpha beta gamma delta\nshort\n");
  list.SetWordWrap(false);
  EXPECT_EQ(LinesOf(list), (std::vector<std::string>{"alpha beta gamma delta", "short"}));
}
