// The packed prepared text: the lines as given, a line put in place of
// another, inserts and deletes that keep the lines put, the lines left in
// the model's own text, and the list's index error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/WorkLines.h"

namespace qv {
namespace {

TEST(WorkLines, HoldTheLinesAsGivenAndTheLinesPutLater) {
  const std::vector<std::string> given = {"title t;", "", "  data;", "1 2 // a note", "", "3 4"};
  TWorkLines w(given);
  EXPECT_EQ(w.Count(), 6);
  EXPECT_EQ(w.ToVector(), given);
  EXPECT_EQ(w.StringAt(3), "1 2 // a note");
  EXPECT_EQ(w.StringAt(4), "");

  // A line put stays where it was; its neighbours keep their text.
  w.Put(1, "variables x, y;");
  EXPECT_EQ(w[1], "variables x, y;");
  EXPECT_EQ(w.StringAt(1), "variables x, y;");
  EXPECT_EQ(w[0], "title t;");
  EXPECT_EQ(w[2], "  data;");

  // Inserting and deleting move the lines put with the others.
  w.Insert(0, "// first");
  EXPECT_EQ(w.ToVector(), (std::vector<std::string>{"// first", "title t;", "variables x, y;",
                                                    "  data;", "1 2 // a note", "", "3 4"}));
  w.Delete(1);
  w.Add("5 6");
  EXPECT_EQ(w.ToVector(), (std::vector<std::string>{"// first", "variables x, y;", "  data;",
                                                    "1 2 // a note", "", "3 4", "5 6"}));
  w.Clear();
  EXPECT_EQ(w.Count(), 0);
}

// Rows "1 2" with LF breaks, as many as fill Bytes.
std::string PlainRows(size_t Bytes) {
  std::string rows;
  while (rows.size() < Bytes) rows += "1 2\n";
  return rows;
}

// Lines kept in the model's own text split as a list's text splits: at
// CR, LF and CR LF, a break at the end making no empty last line; they
// count, read by index and read in place alike, after the lines given.
// The long texts put a CR far past the start, one early and none after
// it, and counts past the size that is counted on several threads.
TEST(WorkLines, LinesLeftInTheTextSplitAsAListsText) {
  const std::string texts[] = {"",
                               "a",
                               "a\n",
                               "a\nb",
                               "a\r\nb\r\n",
                               "a\rb\r",
                               "a\n\rb",
                               "a\r\r\nb",
                               "\n\n",
                               "\r\n\r\n x \r",
                               "1 2\n\n3\t4 // c\n  \n5;6",
                               PlainRows(200000) + "3 4\r5 6\r\n7 8\n9",
                               "a\rb\r\n" + PlainRows(200000),
                               PlainRows(3 << 20),
                               PlainRows(3 << 20) + "\r\r" + PlainRows(100)};
  for (const std::string& text : texts) {
    TStringList list;
    list.SetText(text);
    std::vector<std::string> expected = {"head", "data;"};
    for (int i = 0; i < list.Count(); ++i) expected.push_back(list[i]);
    const std::string prefix = "ignored\n";
    TWorkLines w({"head", "data;"}, prefix + text, prefix.size());
    EXPECT_EQ(w.TailStart(), 2);
    EXPECT_EQ(w.Count(), static_cast<int>(expected.size())) << text.substr(0, 40);
    EXPECT_TRUE(w.TailText() == text);
    std::vector<std::string> inPlace = {"head", "data;"};
    TWorkLines::TLineCursor lines(w.TailText());
    for (std::string_view line; lines.Next(line);) inPlace.emplace_back(line);
    EXPECT_TRUE(inPlace == expected) << text.substr(0, 40);
    EXPECT_TRUE(w.ToVector() == expected) << text.substr(0, 40);

    // Once given up, the tail's lines are gone, and the list says so.
    w.TakeTail();
    EXPECT_TRUE(w.TailTaken());
    EXPECT_EQ(w.ToVector(), (std::vector<std::string>{"head", "data;"}));
  }
}

TEST(WorkLines, AnIndexOutsideTheListIsTheListsError) {
  TWorkLines w({"a", "b"});
  for (int bad : {-1, 2}) {
    EXPECT_THROW(w.Get(bad), EStringListError) << bad;
    EXPECT_THROW(w.Put(bad, "x"), EStringListError) << bad;
    EXPECT_THROW(w.Delete(bad), EStringListError) << bad;
  }
  EXPECT_THROW(w.Insert(3, "x"), EStringListError);
  EXPECT_EQ(w.ToVector(), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace qv
