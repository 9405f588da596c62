// Help › Content with real input: F1 in the main window hands the help's
// first page to the desktop's opener, here a stand-in "xdg-open" on the
// program's PATH that writes down what it was asked to open. The page
// exists beside the built program with the pages it links to, and they
// hold what the help must tell (the prefix minus of the model language, the
// search families with their settings and the DC 0.99 stop, the data
// formats, the keys and windows, the console driver); the settings they
// name are those the shipped console driver lists, with its defaults. A
// failed opener is told. An installed program finds its help in
// ../share/doc/quorvane/help and, without it, says that it is missing (the
// message is pictured as no-help.png in the session folder).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DesktopSession.h"

namespace qv::desktop {
namespace {

namespace fs = std::filesystem;

// The values of an attribute (href, id) in a page.
std::vector<std::string> Attributes(const std::string& Html, const std::string& Name) {
  std::vector<std::string> values;
  const std::string key = " " + Name + "=\"";
  for (size_t at = Html.find(key); at != std::string::npos; at = Html.find(key, at + 1)) {
    const size_t from = at + key.size();
    values.push_back(Html.substr(from, Html.find('"', from) - from));
  }
  return values;
}

// A page's text without its tags, runs of white space one blank, with the
// entities the pages use decoded.
std::string PlainText(const std::string& Html) {
  std::string text;
  bool tag = false;
  for (char c : Html) {
    if (c == '<') tag = true;
    if (!tag) text += (c == '\n' || c == '\t' || c == '\r') ? ' ' : c;
    if (c == '>') tag = false;
  }
  for (const auto& [entity, character] : std::vector<std::pair<std::string, std::string>>{
           {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}})
    for (size_t at = text.find(entity); at != std::string::npos;
         at = text.find(entity, at + character.size()))
      text.replace(at, entity.size(), character);
  std::string out;
  for (char c : text)
    if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
  return out;
}

// The cell of class "default" in the row of the settings table whose id
// is Key; "?" when there is no such row.
std::string DefaultCell(const std::string& Html, const std::string& Key) {
  const size_t row = Html.find("<tr id=\"" + Key + "\">");
  if (row == std::string::npos) return "?";
  const size_t end = Html.find("</tr>", row);
  const size_t cell = Html.find("<td class=\"default\">", row);
  if (cell == std::string::npos || cell > end) return "?";
  const size_t from = Html.find('>', cell) + 1;
  return PlainText(Html.substr(from, Html.find("</td>", from) - from));
}

// Stands in for xdg-open on the program's PATH: writes its arguments, one
// a line, to opened.txt of its folder and ends with the status written in
// status.txt there (0 when there is none). The status is read before the
// arguments are written, so that a status written once a call shows in
// opened.txt is for the next call only.
class TOpenerStub {
 public:
  explicit TOpenerStub(const std::string& Folder) : folder_(Folder + "/opener") {
    fs::create_directories(folder_);
    const std::string script = folder_ + "/xdg-open";
    std::ofstream(script) << "#!/bin/sh\n"
                          << "status=$(cat '" << folder_ << "/status.txt' 2>/dev/null || echo 0)\n"
                          << "printf '%s\\n' \"$@\" >> '" << Log() << "'\n"
                          << "exit $status\n";
    ::chmod(script.c_str(), 0755);
    const char* path = std::getenv("PATH");
    saved_ = path ? path : "";
    ::setenv("PATH", (folder_ + ":" + saved_).c_str(), 1);
  }
  ~TOpenerStub() { ::setenv("PATH", saved_.c_str(), 1); }
  TOpenerStub(const TOpenerStub&) = delete;
  TOpenerStub& operator=(const TOpenerStub&) = delete;

  std::string Log() const { return folder_ + "/opened.txt"; }
  void FailWith(int Status) { std::ofstream(folder_ + "/status.txt") << Status << "\n"; }
  // The lines it was called with so far.
  std::vector<std::string> Opened() const {
    std::vector<std::string> lines;
    std::istringstream in(FileBytes(Log()));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }

 private:
  std::string folder_, saved_;
};

// Whether a message box with the caption appears; it is pictured (as
// Picture in the session folder, when given) and closed with Enter. Its
// text cannot be read back here (a message box copies its text only on
// Windows): the window tests check the wording.
bool MessageShown(TDesktopSession& Session, const std::string& Caption,
                  const std::string& Picture = {}) {
  const std::string box = Session.WaitWindow("^" + Caption + "$");
  if (box.empty()) return false;
  if (!Picture.empty()) Session.WindowPicture(box, Session.Folder() + "/" + Picture);
  return Session.CloseWithReturn(box, "^" + Caption + "$");
}

TEST(Help, F1OpensTheHelpsFirstPageBesideTheProgram) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-help");
  ASSERT_TRUE(session.Ok()) << session.Error();
  TOpenerStub opener(session.Folder());
  const std::string window = session.StartMainWindow({});
  ASSERT_FALSE(window.empty()) << session.Error();
  session.Key("F1");
  ASSERT_TRUE(WaitUntil([&] { return !opener.Opened().empty(); }, kWaitMs))
      << "F1 asked the opener for nothing";
  const std::vector<std::string> opened = opener.Opened();
  ASSERT_EQ(opened.size(), 1u);
  const std::string index = opened[0];
  EXPECT_EQ(fs::weakly_canonical(index), fs::weakly_canonical(ProgramHelpFolder() + "/index.html"));
  ASSERT_TRUE(fs::is_regular_file(index)) << index;
  const std::string folder = fs::path(index).parent_path().string() + "/";

  // The first page and every page it reaches, each link and anchor present.
  std::map<std::string, std::string> pages;
  std::vector<std::string> queue{"index.html"};
  while (!queue.empty()) {
    const std::string page = queue.back();
    queue.pop_back();
    if (pages.count(page)) continue;
    ASSERT_TRUE(fs::is_regular_file(folder + page)) << page;
    pages[page] = FileBytes(folder + page);
    for (const std::string& link : Attributes(pages[page], "href")) {
      const std::string file = link.substr(0, link.find('#'));
      if (!file.empty()) queue.push_back(file);
    }
  }
  for (const auto& [page, html] : pages)
    for (const std::string& link : Attributes(html, "href")) {
      const size_t hash = link.find('#');
      if (hash == std::string::npos) continue;
      const std::string target = hash == 0 ? page : link.substr(0, hash);
      const std::vector<std::string> ids = Attributes(pages[target], "id");
      EXPECT_TRUE(std::count(ids.begin(), ids.end(), link.substr(hash + 1)))
          << page << " links to " << link;
    }

  // What each part must tell, as the user reads it.
  struct TTopic {
    const char* Page;
    std::vector<std::string> Says;
  } topics[] = {
      {"model-language.html",
       {"A prefix minus binds tighter than ^.", "-a^2 is (-a)^2", "-(a^2)", "exp(-(x^2))",
        "Built-in functions and constants", "Comments"}},
      {"model-kinds.html",
       {"Curve fitting", "Optimisation", "Program models", "Free Pascal", "startprogram [vb];",
        "datafile", "sum(i=1:3)(p[i]^2)"}},
      {"search-settings.html",
       {"Zedovev Avedezo Rezividorodo (ZUD)", "Genetic Algorithm (GA)",
        "Particle Swarm Optimization (PSO)", "Differential Evolution (DE)",
        "Parcticle Swarm Optimization", "Differential Evoluation", "Why a first F9 stops early.",
        "the target 0.99", "Auto-detect", "Max. Iterations"}},
      {"results.html",
       {"Correlation Coef. (R)", "Determination Coef. (DC)", "not computable", "Chart Draw"}},
      {"data-files.html",
       {".ssf", ".xls", ".csv", "65,536 rows", "16,384 rows", "65,535 characters",
        "a line holding a TAB is split at every TAB", "TAB-separated"}},
      {"windows-and-keys.html",
       {"F9", "F10", "F8", "F1", "Ctrl+M", "Ctrl+K", "Ctrl+B", "File Browse", "Quorvane Input",
        "Quorvane SpreadSheet"}},
      {"console-driver.html", {"qvrun", "--set NAME=VALUE", "--seed N", "Exit codes"}},
  };
  for (const TTopic& t : topics) {
    ASSERT_TRUE(pages.count(t.Page)) << t.Page << " is not reached from the first page";
    const std::string text = PlainText(pages[t.Page]);
    for (const std::string& s : t.Says)
      EXPECT_NE(text.find(s), std::string::npos) << t.Page << " does not say \"" << s << "\"";
  }

  // The settings: those the shipped console driver lists, each with its
  // default ("a value (default "20")", "an item number (default 3):" and
  // its items, "True or False (default False)").
  const std::string settings = pages["search-settings.html"];
  const std::string help = RunProcess(ConsoleDriver(), {"--help"}, 20000).StdOut;
  std::istringstream lines(help.substr(help.find("Settings:")));
  std::set<std::string> keys;
  std::string line, key, expected;
  std::map<int, std::string> items;
  int item = -1;
  auto check = [&] {
    if (key.empty()) return;
    if (item >= 0) expected = items[item];
    EXPECT_EQ(DefaultCell(settings, key), expected) << key;
  };
  while (std::getline(lines, line)) {
    const size_t text = line.find_first_not_of(' ');
    if (text == 2) {  // "  KEY  meaning"
      check();
      key = line.substr(2, line.find(' ', 2) - 2);
      keys.insert(key);
      items.clear();
      item = -1;
      expected.clear();
    } else if (text == 6) {  // "      a value (default "20"); ..."
      const size_t d = line.find("(default ");
      std::string v = line.substr(d + 9, line.find(')', d) - d - 9);
      if (v.size() >= 2 && v.front() == '"') v = v.substr(1, v.size() - 2);
      if (line.find("an item number") != std::string::npos)
        item = std::stoi(v);
      else if (line.find("True") != std::string::npos)
        expected = v == "True" ? "on" : "off";
      else
        expected = v.empty() ? "empty" : v;
    } else if (text == 8) {  // "        3  Differential Evolution (DE)"
      const size_t gap = line.find("  ", 8);
      items[std::stoi(line.substr(8, gap - 8))] = line.substr(gap + 2);
    }
  }
  check();
  EXPECT_GE(keys.size(), 40u);
  for (const std::string& id : Attributes(settings, "id")) {
    if (settings.find("<tr id=\"" + id + "\">") == std::string::npos) continue;
    EXPECT_TRUE(keys.count(id)) << "the help names a setting \"" << id
                                << "\" the console driver does not have";
  }

  // A failed opener is told, after it was asked for the same page.
  opener.FailWith(3);
  ASSERT_TRUE(WaitUntil([&] { return session.Focus(window); }, kWaitMs));
  session.Key("F1");
  EXPECT_TRUE(MessageShown(session, "Information", "opener-failed.png"));
  EXPECT_EQ(opener.Opened(), (std::vector<std::string>{index, index}));
}

TEST(Help, AnInstalledProgramFindsItsHelpOrSaysItIsMissing) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-help-installed");
  ASSERT_TRUE(session.Ok()) << session.Error();
  TOpenerStub opener(session.Folder());
  // The program as installed: bin/quorvane (a link of the built file, else a
  // copy) and its help in share/doc/quorvane/help, none beside it.
  const std::string root = session.Folder() + "/installed";
  const std::string help = root + "/share/doc/quorvane/help";
  fs::create_directories(root + "/bin");
  std::error_code ec;
  fs::create_hard_link(QuorvaneProgram(), root + "/bin/quorvane", ec);
  if (ec) fs::copy_file(QuorvaneProgram(), root + "/bin/quorvane", ec);
  ASSERT_FALSE(ec) << ec.message();
  fs::create_directories(help);
  fs::copy(ProgramHelpFolder(), help, fs::copy_options::recursive, ec);
  ASSERT_FALSE(ec) << ec.message();
  ASSERT_GT(session.Start(root + "/bin/quorvane", {}), 0);
  const std::string window = session.WaitWindow("^Quorvane - ");
  ASSERT_FALSE(window.empty()) << "no main window";
  ASSERT_TRUE(session.Focus(window));
  session.Key("F1");
  ASSERT_TRUE(WaitUntil([&] { return !opener.Opened().empty(); }, kWaitMs))
      << "F1 asked the opener for nothing";
  EXPECT_EQ(fs::weakly_canonical(opener.Opened()[0]), fs::weakly_canonical(help + "/index.html"));

  // Without the pages: "The help file "index.html" is not installed in
  // "<root>/bin/help/" nor in "<root>/share/doc/quorvane/help/"."; the
  // opener is not asked again.
  fs::remove_all(help);
  ASSERT_TRUE(WaitUntil([&] { return session.Focus(window); }, kWaitMs));
  session.Key("F1");
  EXPECT_TRUE(MessageShown(session, "Information", "no-help.png"));
  EXPECT_EQ(opener.Opened().size(), 1u);
}

}  // namespace
}  // namespace qv::desktop
