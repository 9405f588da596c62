// String lists: order, sorting, duplicates, text and files, change events.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/Classes.h"
#include "tests/main/AllocationCount.h"

using namespace qv;

namespace {

// Creates the folder if it is missing but does not empty it, so files from earlier runs stay; each
// test overwrites the names it uses.
std::string tempDir() {
  const std::string d = std::string(QV_BINARY_DIR) + "/stringlist-tmp/";
  std::filesystem::create_directories(d);
  return d;
}

// Passes only when the call raises EStringListError with exactly this message. No error records a
// failure that names the expected message. Any other exception type escapes and fails the test.
void expectListError(const std::function<void()>& call, const std::string& message) {
  try {
    call();
    ADD_FAILURE() << "no error, expected: " << message;
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), message);
  }
}

TEST(StringListTest, BasicEditingAndIndexErrors) {
  TStringList l;
  EXPECT_EQ(l.Add("b"), 0);
  EXPECT_EQ(l.Add("a"), 1);
  l.Insert(0, "c");
  EXPECT_EQ(l.ToVector(), (std::vector<std::string>{"c", "b", "a"}));
  l.Put(1, "B");
  // Trace from c,B,a: Exchange(0,2) swaps the ends to a,B,c, and Move(0,2) takes "a" out and puts
  // it last, giving B,c,a.
  l.Exchange(0, 2);
  l.Move(0, 2);
  EXPECT_EQ(l.ToVector(), (std::vector<std::string>{"B", "c", "a"}));
  EXPECT_EQ(l.IndexOf("C"), 1);  // case-insensitive by default
  l.SetCaseSensitive(true);
  EXPECT_EQ(l.IndexOf("C"), -1);
  l.Delete(0);
  EXPECT_EQ(l.Count(), 2);

  // After the Delete the list holds c and a, so Count is 2 and index 2 is already out of range for
  // Get. Each message carries the index that was refused.
  expectListError([&] { l.Get(2); }, "List index out of bounds (2)");
  expectListError([&] { l.Delete(-1); }, "List index out of bounds (-1)");
  expectListError([&] { l.Insert(5, "x"); }, "List index out of bounds (5)");
  expectListError([&] { l.Put(7, "x"); }, "List index out of bounds (7)");
  // The list is unchanged by the failed calls.
  EXPECT_EQ(l.ToVector(), (std::vector<std::string>{"c", "a"}));

  // AddObject appends at index 2, after c and a. The list keeps the pointer it is given, so
  // Objects and IndexOfObject compare addresses.
  int tag = 5;
  l.AddObject("o", &tag);
  EXPECT_EQ(l.Objects(2), &tag);
  EXPECT_EQ(l.IndexOfObject(&tag), 2);
  l.Put(2, "p");
  EXPECT_EQ(l.Objects(2), &tag) << "replacing the text keeps the object";
}

// Every case builds the sorted list apple, b, c and then adds "APPLE". Without case sensitivity,
// "APPLE" equals "apple": dupIgnore keeps three lines, dupAccept inserts it before its equal, and
// dupError raises and leaves the list unchanged. With case sensitivity the two differ, and the
// expected order puts "APPLE" first.
TEST(StringListTest, SortedListsAndTheDuplicatesPolicy) {
  struct Case {
    TDuplicates dup;
    bool caseSensitive;
    std::vector<std::string> expected;
    bool raises;
  } cases[] = {
      {dupIgnore, false, {"apple", "b", "c"}, false},
      {dupAccept, false, {"APPLE", "apple", "b", "c"}, false},  // inserted before its equal
      {dupError, false, {"apple", "b", "c"}, true},
      {dupIgnore, true, {"APPLE", "apple", "b", "c"}, false},
  };
  for (const auto& c : cases) {
    TStringList l;
    l.SetDuplicates(c.dup);
    l.SetCaseSensitive(c.caseSensitive);
    // The policy and case sensitivity are set before any line is added, so every Add below is
    // judged by them.
    l.SetSorted(true);
    l.Add("c");
    l.Add("apple");
    l.Add("b");
    bool raised = false;
    try {
      const int i = l.Add("APPLE");
      if (c.dup == dupIgnore && !c.caseSensitive) {
        EXPECT_EQ(i, 0) << "ignored duplicates return the existing index";
      }
    } catch (const EStringListError& e) {
      raised = true;
      EXPECT_EQ(e.Message(), "String list does not allow duplicates");
    }
    EXPECT_EQ(raised, c.raises);
    EXPECT_EQ(l.ToVector(), c.expected) << "dup=" << c.dup << " cs=" << c.caseSensitive;
  }

  TStringList s;
  s.SetSorted(true);
  s.Add("m");
  // Insert and Put would place text at a chosen index, which a sorted list refuses.
  expectListError([&] { s.Insert(0, "a"); }, "Operation not allowed on sorted list");
  expectListError([&] { s.Put(0, "a"); }, "Operation not allowed on sorted list");
  // A miss returns false and sets index to where the string would be inserted: "z" comes after
  // "m", so 1. "M" matches "m" because the list is case-insensitive by default.
  int index = -1;
  EXPECT_FALSE(s.Find("z", index));
  EXPECT_EQ(index, 1);
  EXPECT_TRUE(s.Find("M", index));
  EXPECT_EQ(index, 0);

  // Turning Sorted on sorts the existing lines.
  TStringList u(std::vector<std::string>{"b", "C", "a"});
  u.SetSorted(true);
  EXPECT_EQ(u.ToVector(), (std::vector<std::string>{"a", "b", "C"}));
}

// SetText treats \r\n, \n and \r each as one break. Text ends every line with \r\n, including the
// last.
TEST(StringListTest, TextJoinsWithCrLfAndSplitsAtAnyBreak) {
  TStringList l;
  l.SetText("one\r\ntwo\nthree\rfour");
  EXPECT_EQ(l.ToVector(), (std::vector<std::string>{"one", "two", "three", "four"}));
  EXPECT_EQ(l.Text(), "one\r\ntwo\r\nthree\r\nfour\r\n");
  struct Case {
    const char* text;
    size_t lines;
  } cases[] = {{"", 0}, {"\r\n", 1}, {"a\r\n", 1}, {"a\r\n\r\nb", 3}, {"a\n\n", 2}, {"a\r\r", 2}};
  for (const auto& c : cases) {
    l.SetText(c.text);
    EXPECT_EQ(static_cast<size_t>(l.Count()), c.lines)
        << testing::PrintToString(std::string(c.text));
  }
}

// The break found on loading is kept in LineBreak, and SaveToFile writes with it. So the saved
// file is the original plus "fifth" and the same break.
TEST(StringListTest, FilesKeepTheirLineBreakStyle) {
  const std::string dir = tempDir();
  const char* styles[] = {"\r\n", "\n", "\r"};
  for (const char* br : styles) {
    const std::string original = std::string("first") + br + "second" + br + br + "fourth" + br;
    const std::string path = dir + "breaks.txt";
    writeFileAtomic(path, original);
    TStringList l;
    l.LoadFromFile(path);
    EXPECT_EQ(l.ToVector(), (std::vector<std::string>{"first", "second", "", "fourth"}));
    EXPECT_EQ(l.LineBreak, br);
    l.Add("fifth");
    l.SaveToFile(path);
    EXPECT_EQ(readFileBytes(path), original + "fifth" + br);
  }
  // Windows-1252 text is read as such; a UTF-8 byte-order mark is dropped.
  writeFileAtomic(dir + "legacy.txt", "caf\xE9\r\n");
  // The byte E9 alone is not valid UTF-8, so the line is taken as Windows-1252 and stored as the
  // UTF-8 bytes C3 A9.
  writeFileAtomic(dir + "bom.txt", "\xEF\xBB\xBFx\n");
  TStringList l;
  l.LoadFromFile(dir + "legacy.txt");
  EXPECT_EQ(l[0], "caf\xC3\xA9");
  l.LoadFromFile(dir + "bom.txt");
  EXPECT_EQ(l[0], "x");
  // An unreadable file raises and leaves the list as it was.
  try {
    // Before this call the list holds "x", from the byte-order-mark file.
    l.LoadFromFile(dir + "missing.txt");
    ADD_FAILURE();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(),
              "Cannot open file \"" + dir + "missing.txt\". No such file or directory");
  }
  EXPECT_EQ(l.ToVector(), std::vector<std::string>{"x"});
}

// Text is taken into the lines from its bytes in place: each line is copied
// once, into the list, whether it comes from a memory stream, bytes or a
// file (which is read once); only text that is not UTF-8 is converted.
TEST(StringListTest, LoadingTextCopiesItOnce) {
  // BytesAskedBy counts the bytes allocated during the call. A bound of the text size plus a tenth
  // allows one copy of the text. The file load is allowed two: the file read into memory, and the
  // lines.
  const std::string dir = tempDir();
  std::string text = "title t;\r\n// " + std::string(8u << 20, 'c') + "\r\n";
  for (int i = 0; i < 1000; ++i) text += "data " + std::to_string(i) + "\r\n";
  writeFileAtomic(dir + "big.txt", text);
  TMemoryStream stream(text);
  const size_t size = text.size();
  TStringList l;
  EXPECT_LT(test::BytesAskedBy([&] { l.LoadFromStream(stream); }), size + size / 10);
  ASSERT_EQ(l.Count(), 1002);
  EXPECT_EQ(l[1].size(), (8u << 20) + 3);
  EXPECT_EQ(l.LineBreak, "\r\n");
  EXPECT_EQ(stream.Position(), static_cast<int64_t>(size)) << "the stream is read to its end";
  EXPECT_LT(test::BytesAskedBy([&] { l.LoadFromBytes(text); }), size + size / 10);
  EXPECT_EQ(l.Count(), 1002);
  EXPECT_LT(test::BytesAskedBy([&] { l.LoadFromFile(dir + "big.txt"); }), 2 * size + size / 10);
  EXPECT_EQ(l.Count(), 1002);
  // From the stream's position on; a byte-order mark dropped.
  TMemoryStream marked("skip\xEF\xBB\xBFone\ntwo");
  // Position 4 skips "skip", so the stream's data starts at the byte-order mark, which is then
  // dropped.
  marked.SetPosition(4);
  l.LoadFromStream(marked);
  EXPECT_EQ(l.ToVector(), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(l.LineBreak, "\n");
}

// Each single change fires OnChanging, then OnChange, hence "<><>". The second Clear finds the
// list empty and fires nothing.
TEST(StringListTest, ChangeEventsAndUpdates) {
  TStringList l;
  std::string log;
  l.OnChanging = [&] { log += "<"; };
  l.OnChange = [&] { log += ">"; };
  l.Add("a");
  l.Delete(0);
  EXPECT_EQ(log, "<><>");
  log.clear();
  l.BeginUpdate();
  l.BeginUpdate();
  l.Add("x");
  l.Add("y");
  l.EndUpdate();
  EXPECT_EQ(log, "<") << "nothing fires until the outermost EndUpdate";
  l.EndUpdate();
  EXPECT_EQ(log, "<>");
  log.clear();
  l.SetText("p\r\nq\r\nr");
  EXPECT_EQ(log, "<>") << "SetText changes the list as one update";
  log.clear();
  l.Clear();
  l.Clear();  // already empty: no events
  EXPECT_EQ(log, "<>");
}

TEST(StringListTest, AnUpdateThatFailsHalfwayIsClosed) {
  TStringList l;
  int changes = 0;
  l.OnChange = [&] { ++changes; };
  l.Add("a");
  l.Add("b");
  changes = 0;
  // A bad target index: the move raises after its update was opened.
  EXPECT_THROW(l.Move(0, 7), Exception);
  EXPECT_EQ(l.UpdateCount(), 0);
  EXPECT_EQ(changes, 1) << "the update closes and reports its change";
  l.Add("c");
  EXPECT_EQ(changes, 2) << "changes are reported again after the failed update";
  {
    // TStringsUpdate opens an update for its scope: the count is 1 inside, and OnChange fires once
    // when the scope closes.
    TStringsUpdate update(l);
    l.Add("d");
    EXPECT_EQ(l.UpdateCount(), 1);
    EXPECT_EQ(changes, 2);
  }
  EXPECT_EQ(l.UpdateCount(), 0);
  EXPECT_EQ(changes, 3);
}

// A name runs up to the first '=', so "Caption=a=b" has the value "a=b", and "plain" has no name.
// Lookups ignore case. SetValue writes the name as it is given, appends a missing name, and with
// an empty value removes the line.
TEST(StringListTest, NamesAndValues) {
  TStringList l;
  l.Add("Width=10");
  l.Add("Caption=a=b");
  l.Add("plain");
  EXPECT_EQ(l.Names(0), "Width");
  EXPECT_EQ(l.Names(2), "");
  EXPECT_EQ(l.Values("caption"), "a=b");
  EXPECT_EQ(l.Values("missing"), "");
  l.SetValue("width", "20");
  EXPECT_EQ(l[0], "width=20");
  l.SetValue("New", "1");
  EXPECT_EQ(l[3], "New=1");
  l.SetValue("Caption", "");
  EXPECT_EQ(l.IndexOfName("Caption"), -1);
}

// The sorted list holds b, k, so the object attached to "k" sits at index 1. "K" equals "k"
// without case sensitivity, so the copy's dupError policy raises.
TEST(StringListTest, AssignCopiesLinesObjectsAndSettings) {
  TStringList a;
  a.SetSorted(true);
  a.SetDuplicates(dupError);
  int o = 0;
  a.AddObject("k", &o);
  a.Add("b");
  TStringList b;
  b.Assign(a);
  EXPECT_TRUE(b.Equals(a));
  EXPECT_TRUE(b.Sorted());
  EXPECT_EQ(b.Duplicates(), dupError);
  EXPECT_EQ(b.Objects(1), &o);
  EXPECT_THROW(b.Add("K"), EStringListError) << "the copy keeps refusing duplicates";
  TStringList c(std::vector<std::string>{"x", "y"});
  // The source lines are taken once, so the list does not keep copying the lines it appends to
  // itself.
  c.AddStrings(c);  // adding a list to itself copies it once
  EXPECT_EQ(c.ToVector(), (std::vector<std::string>{"x", "y", "x", "y"}));
}

}  // namespace
