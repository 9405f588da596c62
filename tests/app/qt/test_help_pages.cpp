// The help pages against the program they describe: where Help › Content
// finds them, that they stand on their own (no script, nothing fetched from
// elsewhere, every link and anchor present), and that the settings and the
// keys they name are the program's own: every setting of the settings page
// with its caption, choices and default, and every menu command with a key
// of the main window and of the data sheet, both ways, so that a setting or
// a key changed in the program fails here until the help says so.
#include <gtest/gtest.h>

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "app/AppPaths.h"
#include "app/spread/qt/SpreadUnit.h"
#include "editor/CodeEditKeyCmds.h"
#include "engine/FitSettings.h"
#include "engine/SettingNames.h"
#include "platform/core/Codepage.h"
#include "platform/core/ControlCore.h"
#include "platform/core/ShortCuts.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

const std::string kHelpFolder = std::string(QV_SOURCE_DIR) + "/help/";

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> PageNames() {
  std::vector<std::string> pages;
  for (const auto& e : fs::directory_iterator(kHelpFolder))
    if (e.path().extension() == ".html") pages.push_back(e.path().filename().string());
  std::sort(pages.begin(), pages.end());
  return pages;
}

// The text of a piece of HTML: tags dropped, the entities the pages use
// decoded, runs of white space one blank.
std::string PlainText(const std::string& html) {
  std::string text;
  bool inTag = false;
  for (char c : html) {
    if (c == '<') inTag = true;
    if (!inTag) text += c;
    if (c == '>') inTag = false;
  }
  for (const auto& [entity, character] : std::vector<std::pair<std::string, std::string>>{
           {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}}) {
    for (size_t at = text.find(entity); at != std::string::npos;
         at = text.find(entity, at + character.size()))
      text.replace(at, entity.size(), character);
  }
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\r';
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The values of one attribute (href, src, id) in the order they stand.
std::vector<std::string> Attributes(const std::string& html, const std::string& name) {
  std::vector<std::string> values;
  const std::string key = " " + name + "=\"";
  for (size_t at = html.find(key); at != std::string::npos; at = html.find(key, at + 1)) {
    const size_t from = at + key.size();
    values.push_back(html.substr(from, html.find('"', from) - from));
  }
  return values;
}

// One row of a table: its id and its cells, each as HTML and as text.
struct TRow {
  std::string Id;
  std::vector<std::string> Cells, Html;
  std::string DefaultCell;  // the text of the cell of class "default"
  std::string Text() const {
    std::string t;
    for (const std::string& c : Cells) t += c + " ";
    return t;
  }
};

// The data rows (rows of <td>) of the table with the id, or of every table
// when the id is empty.
std::vector<TRow> Rows(const std::string& html, const std::string& tableId = {}) {
  std::string body = html;
  if (!tableId.empty()) {
    const size_t start = html.find("<table id=\"" + tableId + "\">");
    if (start == std::string::npos) return {};
    body = html.substr(start, html.find("</table>", start) - start);
  }
  std::vector<TRow> rows;
  for (size_t at = body.find("<tr"); at != std::string::npos; at = body.find("<tr", at + 1)) {
    const size_t end = body.find("</tr>", at);
    const std::string tr = body.substr(at, end - at);
    TRow row;
    const size_t close = tr.find('>');
    const std::vector<std::string> ids = Attributes(tr.substr(0, close + 1), "id");
    if (!ids.empty()) row.Id = ids[0];
    for (size_t td = tr.find("<td"); td != std::string::npos; td = tr.find("<td", td + 1)) {
      const size_t open = tr.find('>', td);
      const size_t stop = tr.find("</td>", open);
      const std::string cell = tr.substr(open + 1, stop - open - 1);
      row.Html.push_back(cell);
      row.Cells.push_back(PlainText(cell));
      if (tr.substr(td, open - td).find("class=\"default\"") != std::string::npos)
        row.DefaultCell = row.Cells.back();
    }
    if (!row.Cells.empty()) rows.push_back(row);
  }
  return rows;
}

// The texts of the <kbd> elements of a piece of HTML.
std::vector<std::string> Keys(const std::string& html) {
  std::vector<std::string> keys;
  for (size_t at = html.find("<kbd>"); at != std::string::npos; at = html.find("<kbd>", at + 1))
    keys.push_back(PlainText(html.substr(at + 5, html.find("</kbd>", at) - at - 5)));
  return keys;
}

std::string WithoutAmpersands(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), '&'), s.end());
  return s;
}

// ---- where the pages are found ------------------------------------------------

TEST(HelpPages, AreFoundBesideTheProgramOrWhereItIsInstalled) {
  const std::string root = std::string(QV_BINARY_DIR) + "/help_pages_files/";
  const std::string program = root + "bin/";
  const std::string beside = program + "help/index.html";
  const std::string installed = root + "share/doc/quorvane/help/index.html";
  struct TCase {
    const char* Name;
    std::vector<std::string> Files;    // made empty
    std::vector<std::string> Folders;  // made
    std::string Found;
  } cases[] = {
      {"none", {}, {program}, ""},
      {"beside the program", {beside}, {}, beside},
      {"installed", {installed}, {program}, installed},
      {"both: beside first", {beside, installed}, {}, beside},
      {"a help folder without its first page",
       {program + "help/help.css", installed},
       {},
       installed},
      {"a folder named index.html", {}, {program + "help/index.html"}, ""},
  };
  for (const TCase& c : cases) {
    fs::remove_all(root);
    for (const std::string& f : c.Folders) fs::create_directories(f);
    for (const std::string& f : c.Files) {
      fs::create_directories(fs::path(f).parent_path());
      std::ofstream(f) << "<!DOCTYPE html>";
    }
    EXPECT_EQ(HelpIndexFile(program), c.Found) << c.Name;
  }
  // The folders, as the message about missing pages names them: absolute,
  // without "..".
  EXPECT_EQ(HelpFolders(program),
            (std::vector<std::string>{program + "help/", root + "share/doc/quorvane/help/"}));
  fs::remove_all(root);
}

// ---- the pages on their own ----------------------------------------------------

TEST(HelpPages, StandOnTheirOwnAndEveryLinkResolves) {
  const std::vector<std::string> pages = PageNames();
  ASSERT_GE(pages.size(), 2u);
  ASSERT_TRUE(std::count(pages.begin(), pages.end(), "index.html"));
  std::map<std::string, std::set<std::string>> ids;
  for (const std::string& p : pages) {
    const std::vector<std::string> list = Attributes(ReadText(kHelpFolder + p), "id");
    ids[p] = std::set<std::string>(list.begin(), list.end());
    EXPECT_EQ(ids[p].size(), list.size()) << p << ": an id stands twice";
  }
  std::set<std::string> linked;
  for (const std::string& p : pages) {
    const std::string html = ReadText(kHelpFolder + p);
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u) << p;
    EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos) << p;
    EXPECT_TRUE(IsValidUtf8(html)) << p;
    EXPECT_EQ(html.find("<script"), std::string::npos) << p;
    std::vector<std::string> targets = Attributes(html, "href");
    for (const std::string& s : Attributes(html, "src")) targets.push_back(s);
    for (const std::string& t : targets) {
      // Nothing from elsewhere: every target is a file of the folder.
      EXPECT_EQ(t.find(':'), std::string::npos) << p << " links to " << t;
      const size_t hash = t.find('#');
      const std::string file = hash == std::string::npos ? t : t.substr(0, hash);
      const std::string target = file.empty() ? p : file;
      EXPECT_TRUE(fs::is_regular_file(kHelpFolder + target)) << p << " links to " << t;
      linked.insert(target);
      if (hash != std::string::npos) {
        EXPECT_TRUE(ids[target].count(t.substr(hash + 1))) << p << " links to " << t;
      }
    }
  }
  for (const std::string& p : pages) {
    if (p == "index.html") continue;
    EXPECT_TRUE(linked.count(p)) << p << " is linked from no page";
  }
}

// ---- the settings ----------------------------------------------------------------

TEST(HelpPages, NameEverySettingWithItsCaptionChoicesAndDefault) {
  const std::string html = ReadText(kHelpFolder + "search-settings.html");
  const TFitSettings defaults;
  std::map<std::string, TRow> rows;
  for (const TRow& r : Rows(html))
    if (!r.Id.empty()) {
      // A row named by a key the program does not have.
      EXPECT_TRUE(TSettingName::Find(r.Id)) << "no setting \"" << r.Id << "\"";
      rows[r.Id] = r;
    }
  for (TSettingName name : kAllSettingNames) {
    const std::string key = name.KeyString();
    SCOPED_TRACE(key);
    ASSERT_TRUE(rows.count(key)) << "the help has no row for the setting";
    const TRow& row = rows[key];
    const TSettingControl& c = defaults.Control(name);
    ASSERT_GE(row.Cells.size(), 4u);
    EXPECT_NE(row.Cells[0].find(c.Label), std::string::npos) << row.Cells[0];
    EXPECT_EQ(row.Cells[1], key);
    std::string expected;
    switch (c.Kind) {
      case TSettingKind::skListBox:
      case TSettingKind::skRadioGroup:
        // Every choice with its number, and the default choice.
        for (size_t i = 0; i < c.Items.size(); ++i)
          EXPECT_NE(row.Cells[2].find(std::to_string(i) + " \"" + c.Items[i] + "\""),
                    std::string::npos)
              << "choice " << i << " \"" << c.Items[i] << "\" in: " << row.Cells[2];
        expected = c.Items.at(static_cast<size_t>(c.ItemIndex));
        break;
      case TSettingKind::skCheckBox:
      case TSettingKind::skRadioButton:
        expected = c.Checked ? "on" : "off";
        break;
      default:
        expected = c.Text.empty() ? "empty" : c.Text;
        break;
    }
    EXPECT_EQ(row.DefaultCell, expected);
  }
  // Every "--set NAME=" of every page names a setting.
  for (const std::string& p : PageNames()) {
    const std::string text = PlainText(ReadText(kHelpFolder + p));
    for (size_t at = text.find("--set "); at != std::string::npos;
         at = text.find("--set ", at + 1)) {
      const size_t from = at + 6;
      const std::string word = text.substr(from, text.find(' ', from) - from);
      const size_t eq = word.find('=');
      // "--set NAME=VALUE" shows the form; prose names the option alone.
      if (eq == std::string::npos || word.substr(0, eq) == "NAME") continue;
      const std::string name = word.substr(0, eq);
      EXPECT_TRUE(TSettingName::Find(name)) << p << ": --set " << name;
    }
  }
}

// ---- the keys ----------------------------------------------------------------------

// Rows of (command, key) and the program's actions with keys, matched both
// ways: a row whose command has another key or none, and an action with a
// key that no row names, both fail.
void ExpectKeysMatch(const std::vector<TRow>& rows,
                     const std::multimap<std::string, QKeySequence>& actions) {
  ASSERT_FALSE(rows.empty());
  std::set<std::pair<std::string, std::string>> listed;
  for (const TRow& r : rows) {
    ASSERT_EQ(r.Cells.size(), 3u) << r.Text();
    const QKeySequence key = QKeySequence::fromString(QString::fromStdString(r.Cells[2]));
    EXPECT_FALSE(key.isEmpty()) << r.Text();
    bool found = false;
    auto [from, to] = actions.equal_range(r.Cells[1]);
    for (auto it = from; it != to; ++it) found = found || it->second == key;
    EXPECT_TRUE(found) << "no command \"" << r.Cells[1] << "\" on " << r.Cells[2];
    listed.insert({r.Cells[1], key.toString().toStdString()});
  }
  for (const auto& [text, key] : actions)
    EXPECT_TRUE(listed.count({text, key.toString().toStdString()}))
        << "\"" << text << "\" (" << key.toString().toStdString() << ") is not in the help";
}

std::multimap<std::string, QKeySequence> ActionsWithKeys(const QObject& window) {
  std::multimap<std::string, QKeySequence> actions;
  for (const QAction* a : window.findChildren<QAction*>())
    if (!a->shortcut().isEmpty())
      actions.insert({WithoutAmpersands(a->text().toStdString()), a->shortcut()});
  return actions;
}

class HelpKeys : public test::TMainWindowFixture {
 protected:
  static void SetUpTestSuite() { SetUpWindowSuite("help_pages"); }
  void SetUp() override { SetUpWindow("help_pages"); }
};

TEST_F(HelpKeys, ListTheMainWindowsCommandsWithKeysInTheirMenus) {
  Start();
  const std::string html = ReadText(kHelpFolder + "windows-and-keys.html");
  const std::vector<TRow> rows = Rows(html, "main-keys");
  ExpectKeysMatch(rows, ActionsWithKeys(*form));
  // Each command stands in the menu the row names.
  std::map<std::string, std::set<std::string>> menus;
  for (QAction* m : form->menuBar()->actions())
    if (m->menu())
      for (QAction* a : m->menu()->actions())
        menus[m->text().toStdString()].insert(WithoutAmpersands(a->text().toStdString()));
  for (const TRow& r : rows)
    EXPECT_TRUE(menus[r.Cells[0]].count(r.Cells[1])) << r.Cells[0] << " › " << r.Cells[1];
}

TEST_F(HelpKeys, ListTheDataSheetsCommandsWithKeys) {
  TSpreadForm sheet;
  const std::string html = ReadText(kHelpFolder + "windows-and-keys.html");
  ExpectKeysMatch(Rows(html, "sheet-keys"), ActionsWithKeys(sheet));
  sheet.SetModified(false);
}

TEST(HelpPages, NameOnlyKeysTheModelEditorHas) {
  TCodeEditKeyStrokes strokes;
  strokes.ResetDefaults();
  const std::string html = ReadText(kHelpFolder + "windows-and-keys.html");
  const std::vector<TRow> rows = Rows(html, "editor-key-table");
  ASSERT_FALSE(rows.empty());
  int checked = 0;
  for (const TRow& r : rows)
    for (std::string key : Keys(r.Html[0])) {
      // The help writes the keys' names as the menus do.
      for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
               {"PgDown", "PgDn"}, {"Backspace", "BkSp"}, {"Insert", "Ins"}, {"Delete", "Del"}})
        if (key.size() >= from.size() &&
            key.compare(key.size() - from.size(), from.size(), from) == 0)
          key.replace(key.size() - from.size(), from.size(), to);
      const int shortCut = TextToShortCut(key);
      ASSERT_NE(shortCut, 0) << key;
      TShiftState shift = 0;
      if (shortCut & scShift) shift |= ssShift;
      if (shortCut & scCtrl) shift |= ssCtrl;
      if (shortCut & scAlt) shift |= ssAlt;
      EXPECT_GE(strokes.FindKeycode(static_cast<uint16_t>(shortCut & 0x1FFF), shift), 0)
          << "the editor has no key " << key;
      ++checked;
    }
  EXPECT_GT(checked, 20);
}

}  // namespace
}  // namespace qv
