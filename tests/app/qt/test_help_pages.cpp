// The help pages against the program they describe: where Help › Content
// finds them, that they stand on their own (no script, nothing fetched from
// elsewhere, every link and anchor present), and that the settings and the
// keys they name are the program's own: every setting of the settings page
// with its caption, choices and default, and every menu command with a key
// of the main window and of the data sheet, both ways, so that a setting or
// a key changed in the program fails here until the help says so. The
// pages' other claims are checked the same way, each against what the
// program does: what a data file of each kind of model may hold, which
// data set a curve-fitting model of several fits, the text an Excel cell
// of each version holds, the iterations the report counts, a DC target the
// data cannot reach, what ends a fit of observed values all equal, the stop
// reasons of a program model's report, and low learning factors of the
// particle swarm in the window and in qvrun.
#include <gtest/gtest.h>

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "app/AppPaths.h"
#include "app/spread/SpreadDocument.h"
#include "app/spread/qt/SpreadUnit.h"
#include "editor/CodeEditKeyCmds.h"
#include "engine/CommonUnit.h"
#include "engine/FitSettings.h"
#include "engine/ModelParser.h"
#include "engine/RandomValues.h"
#include "engine/RecordingFitHost.h"
#include "engine/RunController.h"
#include "engine/SearchReport.h"
#include "engine/SettingNames.h"
#include "platform/core/Codepage.h"
#include "platform/core/ControlCore.h"
#include "platform/core/Process.h"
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

// The text of a piece of HTML as it stands: tags dropped, the entities the
// pages use decoded, line ends kept (the text of a <pre>).
std::string TextOf(const std::string& html) {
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
  return text;
}

// The text of a piece of HTML: tags dropped, the entities the pages use
// decoded, runs of white space one blank.
std::string PlainText(const std::string& html) {
  const std::string text = TextOf(html);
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

// ---- the pages' other claims ----------------------------------------------------

// The HTML inside the element with the id, up to the end tag of its kind
// (the pages nest no element in one of its own kind).
std::string ElementHtml(const std::string& html, const std::string& id) {
  const size_t at = html.find(" id=\"" + id + "\"");
  if (at == std::string::npos) return {};
  const size_t open = html.rfind('<', at);
  const std::string tag = html.substr(open + 1, html.find_first_of(" >", open) - open - 1);
  const size_t start = html.find('>', at) + 1;
  return html.substr(start, html.find("</" + tag + ">", start) - start);
}

// The texts between double quotes of a plain text, in order.
std::vector<std::string> Quoted(const std::string& text) {
  std::vector<std::string> quoted;
  for (size_t at = text.find('"'); at != std::string::npos;) {
    const size_t end = text.find('"', at + 1);
    if (end == std::string::npos) break;
    quoted.push_back(text.substr(at + 1, end - at - 1));
    at = text.find('"', end + 1);
  }
  return quoted;
}

// The groups of the first match of the pattern in the text; a failure
// when there is none.
std::vector<std::string> Match(const std::string& text, const std::string& pattern) {
  const QRegularExpression re(QString::fromStdString(pattern));
  const QRegularExpressionMatch m = re.match(QString::fromStdString(text));
  if (!re.isValid() || !m.hasMatch()) {
    ADD_FAILURE() << "no \"" << pattern << "\" in: " << text;
    return std::vector<std::string>(10);
  }
  std::vector<std::string> groups;
  for (int i = 1; i <= re.captureCount(); ++i) groups.push_back(m.captured(i).toStdString());
  return groups;
}

// A whole number as the pages write it ("65,535").
long Number(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ','), text.end());
  return text.empty() ? -1 : std::stol(text);
}

// ---- data files

// What a model of either kind with data makes of a data file holding Rows:
// whether the model is read, the rows of its data set, its first message.
struct TDataRead {
  bool Read = false;
  int Rows = 0;
  std::string Message;
};

TDataRead ReadDataFile(bool Program, const std::string& Rows) {
  const std::string folder = std::string(QV_BINARY_DIR) + "/help_pages_data/";
  fs::create_directories(folder);
  std::ofstream(folder + "rows.txt", std::ios::binary | std::ios::trunc) << Rows;
  TEngineState s;
  s.Model.ModelFolder = folder;
  TRecordingFitHost host;
  const std::string head = Program ? "variables x, y;\nparameters a [0, 2];\nstartprogram;\n"
                                     "y[0] := a*x[0];\nendprogram;\n"
                                   : "variables x, y;\nparameters a [0, 2];\nfunction y = a*x;\n";
  TDataRead r;
  r.Read = ReadModelText(s, host, head + "datafile rows.txt;\n", host.Options);
  if (r.Read && !s.Model.PointCount.empty()) r.Rows = s.Model.PointCount[0];
  if (!host.Messages.empty()) r.Message = host.Messages[0].Text;
  return r;
}

// The page's example data file, with a heading comment and a comment after
// a row, is read by both kinds of model with data, a row for each line
// that holds numbers. A first line of column names is refused with the
// kind's message for a row of a data file that the table names (as a short
// row is), and the comment line the page offers instead is no row; the
// least number of rows is the table's.
TEST(HelpPages, SayWhatADataFileMayHoldForEachKindOfModel) {
  const std::string html = ReadText(kHelpFolder + "data-files.html");
  const std::string example = TextOf(ElementHtml(html, "data-file-example"));
  ASSERT_NE(example.find("//"), std::string::npos) << example;
  int exampleRows = 0;
  std::istringstream lines(example);
  for (std::string line; std::getline(lines, line);)
    if (!PlainText(line.substr(0, line.find("//"))).empty()) ++exampleRows;
  ASSERT_GE(exampleRows, 3);
  // The column names that are refused, and the comment to write instead.
  const size_t from = html.find("<h2 id=\"model-data\">");
  ASSERT_NE(from, std::string::npos);
  const std::string section = html.substr(from, html.find("<h2", from + 1) - from);
  auto codeAfter = [&](const std::string& words) {
    const size_t code = section.find("<code>", section.find(words));
    if (code == std::string::npos) return std::string();
    return TextOf(section.substr(code + 6, section.find("</code>", code) - code - 6));
  };
  const std::string names = codeAfter("column names");
  const std::string comment = codeAfter("instead");
  ASSERT_FALSE(names.empty());
  ASSERT_EQ(comment.rfind("//", 0), 0u) << comment;

  std::map<std::string, TRow> rules;
  for (const TRow& r : Rows(html, "data-rules")) rules[r.Id] = r;
  const std::string table = ElementHtml(html, "data-rules");
  ASSERT_LT(table.find("Curve fitting"), table.find("Program model"));
  for (const bool program : {false, true}) {
    SCOPED_TRACE(program ? "program model" : "curve fitting");
    const size_t column = program ? 2 : 1;
    ASSERT_GT(rules["file-rows"].Cells.size(), column);
    ASSERT_GT(rules["rows-per-set"].Cells.size(), column);
    const std::vector<std::string> refusal = Quoted(rules["file-rows"].Cells[column]);
    ASSERT_FALSE(refusal.empty()) << rules["file-rows"].Text();
    TDataRead r = ReadDataFile(program, example);
    EXPECT_TRUE(r.Read) << r.Message;
    EXPECT_EQ(r.Rows, exampleRows);
    const std::string rows = "1 3\n2 5\n3 7\n";
    for (const std::string& bad : {names + "\n" + rows, std::string("1 3\n2\n3 7\n")}) {
      r = ReadDataFile(program, bad);
      EXPECT_FALSE(r.Read) << bad;
      EXPECT_EQ(r.Message.rfind(refusal[0], 0), 0u) << bad << ": " << r.Message;
    }
    r = ReadDataFile(program, comment + "\n" + rows);
    EXPECT_TRUE(r.Read) << r.Message;
    EXPECT_EQ(r.Rows, 3);
    // Braces, a comment of the model's text, are none in a data file.
    ASSERT_NE(PlainText(section).find("comments are removed from the model's text, not from "
                                      "data files"),
              std::string::npos);
    r = ReadDataFile(program, "{x y}\n" + rows);
    EXPECT_FALSE(r.Read);
    EXPECT_EQ(r.Message.rfind(refusal[0], 0), 0u) << r.Message;
    // Two rows, and two lines that are comments.
    r = ReadDataFile(program, comment + "\n1 3\n// 2 5\n3 7\n");
    const std::vector<std::string> fewRows = Quoted(rules["rows-per-set"].Cells[column]);
    if (fewRows.empty()) {
      EXPECT_TRUE(r.Read) << r.Message;
      EXPECT_EQ(r.Rows, 2);
    } else {
      EXPECT_FALSE(r.Read);
      EXPECT_EQ(r.Message, fewRows[0]);
    }
  }
}

// Where the pages speak of several data sets, they say that a curve-fitting
// model fits only the first and point to a program model to fit them
// together; the data files the page names give the warning it quotes, and
// the model is read all the same.
TEST(HelpPages, SayThatACurveFittingModelFitsItsFirstDataSetOnly) {
  const std::string data = ReadText(kHelpFolder + "data-files.html");
  const size_t from = data.find("<h2 id=\"model-data\">");
  ASSERT_NE(from, std::string::npos);
  const std::string section = data.substr(from, data.find("<h2", from + 1) - from);
  EXPECT_NE(PlainText(section).find("A program model fits them together; a curve-fitting model "
                                    "fits only the first of them"),
            std::string::npos)
      << section;
  const std::vector<std::string> links = Attributes(section, "href");
  EXPECT_NE(std::find(links.begin(), links.end(), "model-kinds.html#first-set-only"), links.end());

  const std::string note =
      ElementHtml(ReadText(kHelpFolder + "model-kinds.html"), "first-set-only");
  ASSERT_FALSE(note.empty());
  EXPECT_EQ(Attributes(note, "href"), std::vector<std::string>{"#program"});
  const std::string text = PlainText(note);
  EXPECT_NE(text.find("fits its functions to its first data set only"), std::string::npos) << text;
  const std::string warning = Match(text, "gives the warning \"(.+)\"")[0];
  // The model's data files as the page names them, each holding a line.
  std::string lines;
  for (size_t at = note.find("<code>datafile "); at != std::string::npos;
       at = note.find("<code>datafile ", at + 1))
    lines += TextOf(note.substr(at + 6, note.find("</code>", at) - at - 6)) + "\n";
  const std::string folder = std::string(QV_BINARY_DIR) + "/help_pages_sets/";
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (const char* name : {"a.txt", "b.txt"}) std::ofstream(folder + name) << "1 3\n2 5\n3 7\n";
  TEngineState s;
  s.Model.ModelFolder = folder;
  TRecordingFitHost host;
  EXPECT_TRUE(ReadModelText(
      s, host, "variables x, y;\nparameters a [0, 5];\nfunction y = a*x;\n" + lines, host.Options));
  EXPECT_EQ(s.Model.DataFileCount, 2) << lines;
  EXPECT_EQ(host.MessageTexts(), std::vector<std::string>{warning});
  for (const auto& m : host.Messages) EXPECT_EQ(m.Kind, mtWarning);
  fs::remove_all(folder);
}

// ---- searches

// A host that stops the search at a pump of the message loop, as F10 in
// the window and Ctrl+C in qvrun do. A fit pumps once in each iteration,
// after its stop rule.
class TStoppingHost : public TRecordingFitHost {
 public:
  TRunController* Controller = nullptr;
  int StopAt = 0;  // 0: never
  int Pumps = 0;
  void ProcessMessages() override {
    if (++Pumps == StopAt && Controller) Controller->Stop();
  }
};

// Runs a model with the settings given by key and value, as qvrun --set
// gives them; the report's lines.
std::vector<std::string> RunModel(const std::string& text,
                                  const std::vector<std::pair<std::string, std::string>>& sets,
                                  TStoppingHost& host) {
  TEngineState state;
  SeedEngineRandom(state, 7);
  TFitSettings entries;
  for (const auto& [key, value] : sets) {
    const auto name = TSettingName::Find(key);
    EXPECT_TRUE(name) << key;
    if (name) {
      EXPECT_FALSE(entries.Assign(*name, value)) << key << "=" << value;
    }
  }
  TRunController controller(state, host);
  host.Controller = &controller;
  controller.RunText(text, entries);
  EXPECT_EQ(controller.Outcome(), TRunOutcome::roSearched)
      << (host.Messages.empty() ? "" : host.Messages[0].Text);
  return controller.Report().AllLines();
}

// The value of a report line "Name: value" (the line must be there).
std::string ReportValue(const std::vector<std::string>& report, const std::string& name) {
  for (const std::string& line : report)
    if (line.rfind(name + ": ", 0) == 0) return line.substr(name.size() + 2);
  ADD_FAILURE() << "no line \"" << name << ": \" in the report";
  return {};
}

const char* const kLineModel =
    "variables x, y;\nparameters a [0, 5], b [-5, 5];\n"
    "function y = a*x + b;\ndata;\n";

// The limit of "Max. Iterations" and the count of the report as the
// settings page and the results page give them, in a fit and in an
// optimisation; in a fit, the iteration in which the rule ended the
// search is not counted (the search pumps once in each other one).
TEST(HelpPages, GiveTheIterationsTheReportCounts) {
  const std::string rule = ElementHtml(ReadText(kHelpFolder + "search-settings.html"), "RB2");
  const std::vector<std::string> stated =
      Match(PlainText(rule), "limit of ([0-9,]+) ends with \"Iterations: ([0-9,]+)\"");
  const std::string counts = ElementHtml(ReadText(kHelpFolder + "results.html"), "iterations");
  EXPECT_EQ(Match(PlainText(counts), "limit of ([0-9,]+) gives \"Iterations: ([0-9,]+)\""), stated);
  const long limit = Number(stated[0]), shown = Number(stated[1]);
  ASSERT_GT(limit, 0);
  const std::vector<std::pair<std::string, std::string>> sets{{"RB2", "True"},
                                                              {"ComboBox1", std::to_string(limit)}};
  TStoppingHost fit;
  const std::vector<std::string> report =
      RunModel(std::string(kLineModel) + "0 1\n1 3.1\n2 4.9\n3 7.2\n", sets, fit);
  EXPECT_EQ(ReportValue(report, "Stop Reason"), "maximum iterations reached");
  EXPECT_EQ(Number(ReportValue(report, "Iterations")), shown);
  EXPECT_EQ(fit.Pumps, shown);
  TStoppingHost optimisation;
  const std::vector<std::string> optimised = RunModel(
      "parameters x [-10, 10], y [-10, 10];\nminimum = true;\nfunctions;\n"
      "(x-3)^2 + (y-2)^2;\n",
      sets, optimisation);
  EXPECT_EQ(Number(ReportValue(optimised, "Iterations")), shown);
}

// A DC target above the best DC the data allow is never reached: the
// search runs until it is stopped, and says so. "Auto-detect", which the
// page recommends for measured data, stops by itself at the best fit.
TEST(HelpPages, TellThatADcTargetTheDataCannotReachIsNeverReached) {
  const std::string settings = ReadText(kHelpFolder + "search-settings.html");
  const std::string note = ElementHtml(settings, "unreachable-dc");
  EXPECT_NE(PlainText(note).find("never stops by itself"), std::string::npos) << note;
  EXPECT_EQ(Keys(note), (std::vector<std::string>{"F10", "Ctrl+C"}));
  const std::string stopped = Match(PlainText(note), "says \"([^\"]+)\"")[0];
  const std::vector<std::string> advice = Quoted(PlainText(ElementHtml(settings, "first-run")));
  EXPECT_NE(std::find(advice.begin(), advice.end(), "Auto-detect"), advice.end());

  // A line through points with noise: the least-squares fit gives the best
  // DC the data allow.
  const double noise[] = {0.3, -0.2, 0.1, -0.4, 0.25, -0.1, 0.35, -0.3, 0.05, -0.15, 0.2, -0.1};
  const int n = 12;
  std::ostringstream rows;
  rows.imbue(std::locale::classic());
  rows.precision(17);
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  std::vector<double> y(n);
  for (int i = 0; i < n; ++i) {
    y[i] = 2 * i + 1 + noise[i];
    rows << i << " " << y[i] << "\n";
    sx += i, sy += y[i], sxx += i * i, sxy += i * y[i];
  }
  const double a = (n * sxy - sx * sy) / (n * sxx - sx * sx), b = (sy - a * sx) / n;
  double sse = 0, stt = 0;
  for (int i = 0; i < n; ++i) {
    sse += std::pow(y[i] - (a * i + b), 2);
    stt += std::pow(y[i] - sy / n, 2);
  }
  const double best = 1 - sse / stt;
  ASSERT_LT(best, 0.999);
  std::ostringstream target;
  target.imbue(std::locale::classic());
  target.precision(10);
  target << (1 + best) / 2;

  TStoppingHost host;
  host.StopAt = 3000;
  const std::vector<std::string> report =
      RunModel(kLineModel + rows.str(), {{"RB4", "True"}, {"REdit", target.str()}}, host);
  EXPECT_EQ(ReportValue(report, "Stop Reason"), stopped);
  EXPECT_EQ(host.Pumps, host.StopAt);
  TStoppingHost autoDetect;
  const std::vector<std::string> found =
      RunModel(kLineModel + rows.str(), {{"RB1", "True"}}, autoDetect);
  EXPECT_EQ(ReportValue(found, "Stop Reason"), "auto-detected");
  EXPECT_NEAR(std::stod(ReportValue(found, "Determination Coef. (DC)")), best, 1e-8);
}

// When every observed value is the same, the DC is 0 whatever the
// parameters: under a DC target the search runs until it is stopped;
// "Max. Iterations" and "Auto-detect" end it with the first member drawn
// (the same seed, the same values); only "RMSE" fits the parameters, and
// its search ends at its target. Values too large for their squared errors
// leave "RMSE" nothing to bring down: it keeps the first member drawn and
// runs until it is stopped, its RMSE and SSE not computable, and says so.
TEST(HelpPages, SayWhatEndsAFitOfObservedValuesAllEqual) {
  const std::string note =
      PlainText(ElementHtml(ReadText(kHelpFolder + "results.html"), "all-equal"));
  EXPECT_NE(note.find("DC and R are 0 whatever the parameters"), std::string::npos) << note;
  const std::string stopped = Match(note, "until it is stopped \\(\"([^\"]+)\"\\)")[0];
  using TSets = std::vector<std::pair<std::string, std::string>>;
  // The rows y = Value at x = 1, 2, 3.
  const auto runOn = [&](const std::string& value, const TSets& sets, TStoppingHost& host) {
    std::string model = "variables x, y;\nparameters a [0, 1];\nfunction y = a + 0*x;\ndata;\n";
    for (const char* x : {"1 ", "2 ", "3 "}) model += x + value + "\n";
    const std::vector<std::string> report = RunModel(model, sets, host);
    EXPECT_EQ(ReportValue(report, "Determination Coef. (DC)"), "0");
    EXPECT_EQ(ReportValue(report, "Correlation Coef. (R)"), "0");
    return report;
  };
  const auto run = [&](const TSets& sets, TStoppingHost& host) { return runOn("0.1", sets, host); };
  TStoppingHost target;
  target.StopAt = 300;
  EXPECT_EQ(ReportValue(run({{"RB4", "True"}, {"REdit", "0.5"}}, target), "Stop Reason"), stopped);
  EXPECT_EQ(target.Pumps, target.StopAt);
  TStoppingHost rmse, limit, automatic;
  const std::vector<std::string> fitted = run({{"RB3", "True"}}, rmse);
  EXPECT_EQ(ReportValue(fitted, "Stop Reason"), "minimum square error reached");
  EXPECT_NEAR(std::stod(ReportValue(fitted, "a")), 0.1, 0.001);
  const std::vector<std::string> limited = run({{"RB2", "True"}, {"ComboBox1", "100"}}, limit);
  EXPECT_EQ(ReportValue(limited, "Stop Reason"), "maximum iterations reached");
  const std::vector<std::string> detected = run({{"RB1", "True"}}, automatic);
  EXPECT_EQ(ReportValue(detected, "Stop Reason"), "auto-detected");
  EXPECT_EQ(ReportValue(detected, "a"), ReportValue(limited, "a"));

  // Values of the size the page gives.
  const std::string large = Match(note, "Values all equal of (1e[0-9]+) or more in size")[0];
  EXPECT_NE(note.find("keeps the first member it drew and runs until it is stopped"),
            std::string::npos)
      << note;
  const std::string notComputable = Match(note, "the report shows them as \"([^\"]+)\"")[0];
  TStoppingHost largeRmse, largeLimit;
  largeRmse.StopAt = 300;
  const std::vector<std::string> kept = runOn(large, {{"RB3", "True"}}, largeRmse);
  EXPECT_EQ(ReportValue(kept, "Stop Reason"), stopped);
  EXPECT_EQ(largeRmse.Pumps, largeRmse.StopAt);
  EXPECT_EQ(ReportValue(kept, "Root of Mean Square Error (RMSE)"), notComputable);
  EXPECT_EQ(ReportValue(kept, "Sum of Square Error (SSE)"), notComputable);
  ASSERT_EQ(largeRmse.Messages.size(), 1u);
  EXPECT_EQ(largeRmse.Messages[0].Kind, mtWarning);
  const std::vector<std::string> first =
      runOn(large, {{"RB2", "True"}, {"ComboBox1", "100"}}, largeLimit);
  EXPECT_EQ(ReportValue(kept, "a"), ReportValue(first, "a"));
}

// The report of a program model names the search family and the stop
// reasons as the page gives them, each reason for its stop code.
TEST(HelpPages, GiveTheStopReasonsOfAProgramModelsReport) {
  const std::vector<std::string> stated = Quoted(
      PlainText(ElementHtml(ReadText(kHelpFolder + "results.html"), "program-stop-reasons")));
  TEngineState state;
  state.Model.ModelMode = TModelMode::Program;
  state.Run.Algorithm = TAlgorithm::DifferentialEvolution;
  const TSearchSettings set;  // scheme 1, route 1
  TRecordingFitHost host;
  std::vector<std::string> printed;
  for (int code : {scAutoDetect, scMaxIterations, scRMSEReached, scDCReached, scUserStop}) {
    state.Run.StopCode = code;
    ShowFinalResults(state, host, set, false);
    const std::vector<std::string> report = state.Run.Report.AllLines();
    if (printed.empty()) printed.push_back(ReportValue(report, "Algorithms"));
    printed.push_back(ReportValue(report, "Stop Reason"));
  }
  EXPECT_EQ(stated, printed);
}

// ---- the window and the tools

// The program's windows and tools, with message boxes answered and
// recorded.
class HelpPrograms : public test::TMainWindowFixture {
 protected:
  static void SetUpTestSuite() { SetUpWindowSuite("help_pages"); }
  void SetUp() override { SetUpWindow("help_pages"); }
};

// In the window, choosing a formula the page names while C1 + C2 is below
// its bound sets both to the page's value, and choosing any other formula
// leaves them; qvrun refuses the same values with the page's exit code and
// the message it quotes.
TEST_F(HelpPrograms, SayWhatTheWindowAndQvrunDoWithLowLearningFactors) {
  const std::string html = ReadText(kHelpFolder + "search-settings.html");
  const std::string formulaRow = PlainText(ElementHtml(html, "ComboBox3"));
  const std::vector<std::string> rule =
      Match(formulaRow,
            "choosing formula ([0-9]) or ([0-9]) while C1 \\+ C2 is below ([0-9]+) sets "
            "both to ([0-9]+(?:\\.[0-9]+)?)");
  const std::string exitCode = Match(formulaRow, "exit code ([0-9]+)")[0];
  const std::vector<std::string> message = Quoted(PlainText(ElementHtml(html, "C2Box")));
  ASSERT_EQ(message.size(), 1u);

  Start();
  auto* formula = Page().Get<QComboBox>("ComboBox3");
  auto* c1 = Page().Get<QComboBox>("C1Box");
  auto* c2 = Page().Get<QComboBox>("C2Box");
  // C1 and C2 adding up to one below the bound.
  const std::string lowC2 = QString::number(std::stod(rule[2]) - 2).toStdString();
  for (int f = 1; f <= formula->count(); ++f) {
    SCOPED_TRACE("formula " + std::to_string(f));
    c1->setEditText("1");
    c2->setEditText(QStr(lowC2));
    formula->setCurrentIndex(f - 1);
    emit formula->activated(f - 1);
    const bool named = std::to_string(f) == rule[0] || std::to_string(f) == rule[1];
    EXPECT_EQ(c1->currentText().toStdString(), named ? rule[3] : "1");
    EXPECT_EQ(c2->currentText().toStdString(), named ? rule[3] : lowC2);
  }

  const TProcessResult r = RunProcess(
      std::string(QVRUN_PATH),
      {std::string(QV_SOURCE_DIR) + "/examples/Regression Curve Fit/Linear Fit.mff", "--set",
       "RadioGroup2=2", "--set", "ComboBox3=" + std::to_string(std::stoi(rule[0]) - 1), "--set",
       "C1Box=1", "--set", "C2Box=" + lowC2},
      60000);
  ASSERT_TRUE(r.Started) << r.Error;
  EXPECT_EQ(std::to_string(r.ExitCode), exitCode);
  EXPECT_NE(r.StdErr.find(message[0]), std::string::npos) << r.StdErr;
}

// The exit code that the console driver's page gives for output that
// cannot be written, and the message it quotes, are what qvrun gives when
// its report goes to a full device.
TEST(HelpPages, GiveWhatQvrunDoesWhenItsOutputCannotBeWritten) {
  const std::string html = ReadText(kHelpFolder + "console-driver.html");
  const size_t codes = html.find("id=\"exit-codes\"");
  ASSERT_NE(codes, std::string::npos);
  std::string code, message;
  for (const TRow& row : Rows(html.substr(codes)))
    if (row.Cells.size() == 2 &&
        row.Cells[1].find("could not be written to standard output") != std::string::npos) {
      code = row.Cells[0];
      const std::vector<std::string> quoted = Quoted(row.Cells[1]);
      ASSERT_EQ(quoted.size(), 1u) << row.Text();
      message = quoted[0];
    }
  ASSERT_FALSE(code.empty()) << "no exit code for output that cannot be written";
  const TProcessResult r =
      RunProcess("/bin/sh",
                 {"-c", "exec \"$@\" >/dev/full", "sh", std::string(QVRUN_PATH),
                  std::string(QV_SOURCE_DIR) + "/examples/Regression Curve Fit/Linear Fit.mff",
                  "--seed", "1", "--set", "RB2=True", "--set", "ComboBox1=2"},
                 60000);
  ASSERT_TRUE(r.Started) << r.Error;
  EXPECT_EQ(std::to_string(r.ExitCode), code);
  EXPECT_EQ(r.StdErr, message + "\n");
}

// Each version holds a cell text of the length the page's table gives: a
// text of that length is written whole, a longer one is cut to it with a
// message. The data sheet saves Excel 97; qvxls converts that file to the
// older versions, which keep 8-bit text: there the characters that no
// single code page holds are written as "?", and the message counts those
// written.
TEST_F(HelpPrograms, GiveTheTextEachExcelVersionHolds) {
  const std::string html = ReadText(kHelpFolder + "data-files.html");
  const std::map<std::string, std::string> formats{
      {"Excel 97", "97"}, {"Excel 5", "5"}, {"Excel 4.0", "4"}};
  std::set<std::string> checked;
  for (const TRow& row : Rows(html, "xls-text-limits")) {
    ASSERT_EQ(row.Cells.size(), 2u);
    const long limit = Number(Match(row.Cells[1], "^([0-9,]+)")[0]);
    ASSERT_GT(limit, 0) << row.Text();
    const size_t n = static_cast<size_t>(limit);
    for (const auto& [version, format] : formats) {
      if (row.Cells[0].find(version) == std::string::npos) continue;
      SCOPED_TRACE(version);
      checked.insert(version);
      const bool excel97 = format == "97";
      // Greek and Cyrillic, which no single code page holds together (a
      // text longer than the older versions hold).
      std::string mixed = "ΩЖ";
      while (!excel97 && mixed.size() <= 2 * n) mixed += "ΩЖ";
      const std::string file = work + "limits.xls";
      {
        TSpreadDocument doc;
        doc.NewDocument(1);
        doc.Worksheet(1)->SetCellText(0, 0, std::string(n, 'a'));
        doc.Worksheet(1)->SetCellText(0, 1, std::string(n + 1, 'b'));
        doc.Worksheet(1)->SetCellText(0, 2, mixed);
        dialogs.ClearLog();
        ASSERT_EQ(doc.SaveXls(file), !excel97);
        doc.SetModified(false);
      }
      std::vector<std::string> cells, said;
      if (excel97) {
        said = Messages();
        TSpreadDocument back;
        ASSERT_TRUE(back.LoadXls(file));
        for (int r = 0; r < 3; ++r) cells.push_back(back.Worksheet(1)->GetCellText(0, r));
        back.SetModified(false);
      } else {
        const std::string out = work + "limits-" + format + ".xls";
        const TProcessResult convert =
            RunProcess(std::string(QVXLS_PATH), {"convert", file, out, "--format", format}, 60000);
        ASSERT_EQ(convert.ExitCode, 0) << convert.StdErr;
        std::istringstream err(convert.StdErr);
        for (std::string line; std::getline(err, line);)
          said.push_back(line.substr(std::min(line.size(), ("qvxls: " + out + ": ").size())));
        const TProcessResult dump = RunProcess(std::string(QVXLS_PATH), {"dump", out}, 60000);
        ASSERT_EQ(dump.ExitCode, 0) << dump.StdErr;
        std::istringstream rows(dump.StdOut);
        for (std::string line; std::getline(rows, line);)
          if (line.rfind("## ", 0) != 0) cells.push_back(line);
      }
      ASSERT_EQ(cells.size(), 3u);
      EXPECT_EQ(cells[0], std::string(n, 'a'));
      EXPECT_EQ(cells[1], std::string(n, 'b'));
      ASSERT_FALSE(said.empty());
      EXPECT_EQ(said[0].rfind(std::string(excel97 ? "1" : "2") + " text(s) longer than ", 0), 0u)
          << said[0];
      if (excel97) {
        EXPECT_EQ(cells[2], mixed);
        EXPECT_EQ(said.size(), 1u);
      } else {
        EXPECT_EQ(cells[2], std::string(n, '?'));
        ASSERT_EQ(said.size(), 2u);
        EXPECT_EQ(said[1].rfind(std::to_string(n) + " character(s) ", 0), 0u) << said[1];
        EXPECT_NE(said[1].find("written as \"?\""), std::string::npos) << said[1];
      }
    }
  }
  EXPECT_EQ(checked, (std::set<std::string>{"Excel 97", "Excel 5", "Excel 4.0"}));
}

}  // namespace
}  // namespace qv
