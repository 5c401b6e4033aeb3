// The one ini reader under each of its rule sets. The texts below are the
// cases the formats read differently; each rule set has its table of what it
// reads from them (nothing: the key is missing).
#include "core/platform/ini_text.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace bookloom {
namespace {

using Lines = std::vector<std::string>;

const std::map<std::string, Lines>& Texts() {
  static const std::map<std::string, Lines> texts = {
      {"Plain", {"[ebook]", "Title=Book"}},
      {"OtherCase", {"[EBOOK]", "title=Book"}},
      {"NoSection", {"Title=Book"}},
      {"KeyBeforeSection", {"Title=Early", "[ebook]", "A=1"}},
      {"HeaderWithBlanksAround", {"  [ebook] ", "Title=Book"}},
      {"HeaderWithBlanksInside", {"[ ebook ]", "Title=Book"}},
      {"HeaderWithNote", {"[ebook] ; the book", "Title=Book"}},
      {"HeaderNeverClosed", {"[ebook", "Title=Book"}},
      {"BlanksAroundKey", {"[ebook]", "  Title = Book"}},
      {"BlanksAroundValue", {"[ebook]", "Title= \tBook \t"}},
      {"SlashesInValue", {"[ebook]", "Title=http://example.org // home"}},
      {"OnlySlashes", {"[ebook]", "Title=//"}},
      {"QuotedValue", {"[ebook]", "Title=\" Book \""}},
      {"EqualsInValue", {"[ebook]", "Title=a=b"}},
      {"EmptyValue", {"[ebook]", "Title="}},
      {"KeyOnlyLineFirst", {"[ebook]", "Title", "Title=Book"}},
      {"CommentLine", {"[ebook]", "; Title=Note", "Title=Book"}},
      {"FirstOfTwo", {"[ebook]", "Title=One", "Title=Two"}},
      {"KeyInLaterSection", {"[ebook]", "A=1", "[Files]", "Title=Late"}},
      {"SectionAgain", {"[ebook]", "A=1", "[Files]", "B=2", "[ebook]", "Title=Again"}},
      {"LongValue", {"[ebook]", "Title=" + std::string(3000, 'v')}},
  };
  return texts;
}

struct Row {
  const char* text;                    // a name of Texts()
  std::optional<std::string> value;    // of key Title in section ebook
};

struct RuleCase {
  const IniRules* rules;
  Row row;
};

void PrintTo(const RuleCase& c, std::ostream* os) {
  *os << c.row.text << ": " << (c.row.value ? testing::Quoted(c.row.value->substr(0, 40)) : "missing");
}

class IniRulesTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(IniRulesTest, ReadsTitle) {
  const RuleCase& c = GetParam();
  const Lines& lines = Texts().at(c.row.text);
  EXPECT_EQ(IniText(lines, *c.rules).Value("ebook", "Title"), c.row.value);
}

std::vector<RuleCase> Table(const IniRules& rules, const std::vector<Row>& rows) {
  std::vector<RuleCase> out;
  for (const Row& row : rows) out.push_back({&rules, row});
  return out;
}

std::string RowName(const ::testing::TestParamInfo<RuleCase>& row) { return row.param.row.text; }

const std::string kLong(3000, 'v');
const std::optional<std::string> kMissing;

// Files read like the Windows profile functions: a section ends at the next
// header, blanks around names and values go, quotes are taken off, ";"
// starts a comment line, a line without "=" is a key, values stop at 2047.
const std::vector<Row> kProfileRows = {
    {"Plain", "Book"},
    {"OtherCase", "Book"},
    {"NoSection", kMissing},
    {"KeyBeforeSection", kMissing},
    {"HeaderWithBlanksAround", "Book"},
    {"HeaderWithBlanksInside", "Book"},
    {"HeaderWithNote", "Book"},
    {"HeaderNeverClosed", kMissing},
    {"BlanksAroundKey", "Book"},
    {"BlanksAroundValue", "Book"},
    {"SlashesInValue", "http://example.org // home"},
    {"OnlySlashes", "//"},
    {"QuotedValue", " Book "},
    {"EqualsInValue", "a=b"},
    {"EmptyValue", ""},
    {"KeyOnlyLineFirst", ""},
    {"CommentLine", "Book"},
    {"FirstOfTwo", "One"},
    {"KeyInLaterSection", kMissing},
    {"SectionAgain", "Again"},
    {"LongValue", kLong.substr(0, 2047)}};
INSTANTIATE_TEST_SUITE_P(Profile, IniRulesTest, ::testing::ValuesIn(Table(kProfileRules, kProfileRows)), RowName);

// The project's settings text: the header is the whole line, a key is
// looked for from it to the end of the text, the key is the text before the
// first "=" as it stands, "//" ends the value and blanks go.
const std::vector<Row> kSettingsRows = {
    {"Plain", "Book"},
    {"OtherCase", "Book"},
    {"NoSection", kMissing},
    {"KeyBeforeSection", kMissing},
    {"HeaderWithBlanksAround", kMissing},
    {"HeaderWithBlanksInside", kMissing},
    {"HeaderWithNote", kMissing},
    {"HeaderNeverClosed", kMissing},
    {"BlanksAroundKey", kMissing},
    {"BlanksAroundValue", "Book"},
    {"SlashesInValue", "http:"},
    {"OnlySlashes", ""},
    {"QuotedValue", "\" Book \""},
    {"EqualsInValue", "a=b"},
    {"EmptyValue", ""},
    {"KeyOnlyLineFirst", "Book"},
    {"CommentLine", "Book"},
    {"FirstOfTwo", "One"},
    {"KeyInLaterSection", "Late"},
    {"SectionAgain", "Again"},
    {"LongValue", kLong}};
INSTANTIATE_TEST_SUITE_P(Settings, IniRulesTest, ::testing::ValuesIn(Table(kSettingsRules, kSettingsRows)), RowName);

// A settings text that carries ProjectFormat=2: keys are found as above,
// values are taken as they stand.
const std::vector<Row> kExactSettingsRows = {
    {"Plain", "Book"},
    {"OtherCase", "Book"},
    {"NoSection", kMissing},
    {"KeyBeforeSection", kMissing},
    {"HeaderWithBlanksAround", kMissing},
    {"HeaderWithBlanksInside", kMissing},
    {"HeaderWithNote", kMissing},
    {"HeaderNeverClosed", kMissing},
    {"BlanksAroundKey", kMissing},
    {"BlanksAroundValue", " \tBook \t"},
    {"SlashesInValue", "http://example.org // home"},
    {"OnlySlashes", "//"},
    {"QuotedValue", "\" Book \""},
    {"EqualsInValue", "a=b"},
    {"EmptyValue", ""},
    {"KeyOnlyLineFirst", "Book"},
    {"CommentLine", "Book"},
    {"FirstOfTwo", "One"},
    {"KeyInLaterSection", "Late"},
    {"SectionAgain", "Again"},
    {"LongValue", kLong}};
INSTANTIATE_TEST_SUITE_P(ExactSettings, IniRulesTest, ::testing::ValuesIn(Table(kExactSettingsRules, kExactSettingsRows)), RowName);

// The reader's "ebookcfg.ini" texts and "language.ini": a header is the
// bracketed name with blanks around the line only, a section ends at the
// next header, blanks around keys and values go, "//" stays.
const std::vector<Row> kReaderRows = {
    {"Plain", "Book"},
    {"OtherCase", "Book"},
    {"NoSection", kMissing},
    {"KeyBeforeSection", kMissing},
    {"HeaderWithBlanksAround", "Book"},
    {"HeaderWithBlanksInside", kMissing},
    {"HeaderWithNote", kMissing},
    {"HeaderNeverClosed", kMissing},
    {"BlanksAroundKey", "Book"},
    {"BlanksAroundValue", "Book"},
    {"SlashesInValue", "http://example.org // home"},
    {"OnlySlashes", "//"},
    {"QuotedValue", "\" Book \""},
    {"EqualsInValue", "a=b"},
    {"EmptyValue", ""},
    {"KeyOnlyLineFirst", "Book"},
    {"CommentLine", "Book"},
    {"FirstOfTwo", "One"},
    {"KeyInLaterSection", kMissing},
    {"SectionAgain", "Again"},
    {"LongValue", kLong}};
INSTANTIATE_TEST_SUITE_P(Reader, IniRulesTest, ::testing::ValuesIn(Table(kReaderRules, kReaderRows)), RowName);

TEST(IniText, EveryTableHasOneRowForEveryText) {
  for (const std::vector<Row>* rows : {&kProfileRows, &kSettingsRows, &kExactSettingsRows, &kReaderRows}) {
    std::map<std::string, int> seen;
    for (const Row& row : *rows) ++seen[row.text];
    EXPECT_EQ(seen.size(), rows->size()) << "a text with two rows";
    for (const auto& [name, lines] : Texts()) EXPECT_EQ(seen.count(name), 1u) << name;
  }
}

TEST(IniText, SectionsListTheirKeyLinesByTheRules) {
  const Lines lines = {"; note",   "[Default]", "Back=B", "Forward", "=x", " ; Up=U", "back=again",
                       "[Other]",  "k=v",       "[ default ]", "Home = H"};
  const auto keys = [&](const IniRules& rules) {
    std::vector<std::string> out;
    const IniText ini(lines, rules);
    for (const IniText::Entry& e : ini.Section("Default")) out.push_back(std::string(e.key) + "|" + ini.ValueText(e.value));
    return out;
  };
  EXPECT_EQ(keys(kProfileRules), (std::vector<std::string>{"Back|B", "Forward|", "|x", "back|again", "Home|H"}));
  EXPECT_EQ(keys(kReaderRules), (std::vector<std::string>{"Back|B", "|x", "; Up|U", "back|again"}));
  // Unbounded: everything from the first header on, later headers included.
  EXPECT_EQ(keys(kSettingsRules), (std::vector<std::string>{"Back|B", "|x", " ; Up|U", "back|again", "k|v",
                                                            "Home |H"}));
  EXPECT_EQ(IniText(lines, kProfileRules).SectionNames(), (std::vector<std::string>{"Default", "Other", "default"}));
  EXPECT_EQ(IniText(lines, kSettingsRules).SectionNames(), (std::vector<std::string>{"Default", "Other", " default "}));
}

}  // namespace
}  // namespace bookloom
