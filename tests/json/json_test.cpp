// The JSON form: string escaping, and kestle --json read back over the acceptance files, whose token
// texts and white space must give back the preprocessed text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <ostrel/facade.hpp>
#include <ostrel/json.hpp>
#include <ostrel/preprocess.hpp>
#include <ostrel/report.hpp>

#include "acceptance/acceptance_cases.hpp"
#include "tools/temp_dir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using testing::AcceptanceCase;

// A JSON value as the reader below builds it; an object keeps its members in their order.
struct Json {
  // Null stands both for a read "null" and for a value that could not be read; Reader::error()
  // tells the two apart.
  enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
  bool boolean = false;
  uint64_t number = 0;
  std::string string;
  // In an object items[i] is the value of keys[i], so both lists must grow together. An array
  // leaves keys empty.
  std::vector<Json> items;        // an array's items, an object's values
  std::vector<std::string> keys;  // an object's keys

  // Searches in order, so the first of two equal keys wins. A value that is not an object has no
  // keys and gives nullptr. The result points into items and lives only as long as this value
  // does.
  const Json* member(std::string_view key) const {
    for (size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == key) return &items[i];
    }
    return nullptr;
  }
};

// A strict reader of the JSON the library writes: non-negative integers only, and nothing may follow
// the value but the line feed that ends the document.
class Reader {
 public:
  // Only a view is kept: the text must outlive the reader. The Json values copy their strings and
  // may outlive both.
  explicit Reader(std::string_view text) : text_(text) {}

  // Reads one value and then takes at most one line feed; a second one, or a blank, is an error.
  // After a failure pos_ already stands at the end, so the first error is what error() reports.
  Json document() {
    Json v = value();
    if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    if (pos_ != text_.size()) fail("text after the document");
    return v;
  }
  const std::string& error() const { return error_; }

 private:
  // Keeps the first error with its position, then moves to the end of the text. That is how a
  // failure unwinds without exceptions: the loops and eat() find nothing more to read, and the
  // failures this causes in the callers do not replace the first message.
  void fail(const std::string& what) {
    if (error_.empty()) error_ = what + " at " + std::to_string(pos_);
    pos_ = text_.size();
  }
  bool eat(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  // Takes the whole word or nothing. Near the end substr gives a shorter piece, which compares
  // unequal. pos_ must not lie past the end here; value() checks that before it calls.
  bool word(std::string_view w) {
    if (text_.substr(pos_, w.size()) != w) return false;
    pos_ += w.size();
    return true;
  }

  // Chooses the kind by the next byte, with no white space skipped, so a blank between tokens is
  // an error. It calls itself for items and members, so a document's nesting costs call stack;
  // DeepTree counts brackets and does not read its document back.
  Json value() {
    Json v;
    if (pos_ >= text_.size()) {
      fail("end of text");
    } else if (eat('{')) {
      v.kind = Json::Object;
      // The empty object has to be taken here, because the loop below demands a member after the
      // brace and after each comma. So {"a":1,} fails with "a key expected".
      if (eat('}')) return v;
      do {
        if (pos_ >= text_.size() || text_[pos_] != '"') fail("a key expected");
        v.keys.push_back(string());
        if (!eat(':')) fail("':' expected");
        v.items.push_back(value());
      } while (eat(','));
      if (!eat('}')) fail("'}' expected");
    } else if (eat('[')) {
      v.kind = Json::Array;
      if (eat(']')) return v;
      // As with objects, a comma must be followed by an item: in [1,] value() meets the bracket
      // and fails.
      do {
        v.items.push_back(value());
      } while (eat(','));
      if (!eat(']')) fail("']' expected");
    } else if (text_[pos_] == '"') {
      v.kind = Json::String;
      v.string = string();
    } else if (text_[pos_] >= '0' && text_[pos_] <= '9') {
      v.kind = Json::Number;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
        // Builds the number digit by digit: "42" gives 4, then 4 * 10 + 2. A sign is refused as no
        // value at all, and of "1.5" only the 1 is taken, so the point fails in whoever reads on.
        v.number = v.number * 10 + uint64_t(text_[pos_++] - '0');
      }
    } else if (word("true") || word("false")) {
      v.kind = Json::Bool;
      // pos_ is already past the word, so its last two letters decide: "ue" is true, "se" is
      // false.
      v.boolean = text_[pos_ - 1] == 'e' && text_[pos_ - 2] == 'u';
    } else if (!word("null")) {
      fail("a value expected");
    }
    return v;
  }

  std::string string() {
    std::string out;
    // Steps over the opening quotation mark, which the callers have looked at but not taken.
    ++pos_;
    while (pos_ < text_.size() && text_[pos_] != '"') {
      // Unsigned, so that the bytes of UTF-8 characters from 0x80 up do not compare as negative
      // and pass for control characters below.
      const auto c = static_cast<unsigned char>(text_[pos_++]);
      if (c < 0x20) fail("a raw control character");
      if (c != '\\') {
        out.push_back(char(c));
        continue;
      }
      // A backslash that ends the text yields '?', which no case takes, so it is reported as an
      // unknown escape.
      const char e = pos_ < text_.size() ? text_[pos_++] : '?';
      switch (e) {
        case '"':
          out.push_back('"');
          break;
        case '\\':
          out.push_back('\\');
          break;
        case '/':
          out.push_back('/');
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'n':
          out.push_back('\n');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'u': {
          const uint32_t u = std::stoul(std::string(text_.substr(pos_, 4)), nullptr, 16);
          pos_ += 4;
          if (u >= 0x80) fail("\\u above U+007F, which the writer leaves as UTF-8");
          out.push_back(char(u));
          break;
        }
        default:
          fail("an unknown escape");
      }
    }
    if (!eat('"')) fail("an unterminated string");
    return out;
  }

  std::string_view text_;
  // Index of the next byte to read.
  size_t pos_ = 0;
  std::string error_;
};

// Compares the writer's bytes, quotation marks included. In the malformed rows each bad byte
// becomes its own U+FFFD (EF BF BD): the cut character of two bytes gives two, the surrogate of
// three bytes gives three.
TEST(JsonString, Escapes) {
  struct Row {
    const char* name;
    // A std::string and not a C string, because one row holds a NUL byte that must count as text.
    std::string text;
    std::string expected;
  } rows[] = {
      {"plain", "module m;", R"("module m;")"},
      {"empty", "", R"("")"},
      {"quote and backslash", R"(a"b\c)", R"("a\"b\\c")"},
      {"named control characters", "\t\n\r\b\f", R"("\t\n\r\b\f")"},
      {"other control characters and delete", std::string("\x01\x1f\x7f\0", 4),
       R"("\u0001\u001f\u007f\u0000")"},
      {"well-formed UTF-8 as it is", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "\"\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
      {"a lone continuation byte", "a\x80z", "\"a\xEF\xBF\xBDz\""},
      {"a cut character: each byte", "\xE2\x82", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"an overlong form", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"a surrogate", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const Row& r : rows) {
    std::string out;
    write_json_string(out, r.text);
    EXPECT_EQ(out, r.expected) << r.name;
  }
}

// Walks a node of the document in order: appends each "text" to `joined` and checks that its "offset"
// is where it lands, that its "line" counts the line feeds before it, and that its "source" names a
// file of the document's "sources".
void join_texts(const Json& node, size_t sources, std::string& joined, uint64_t& line, std::string& fault) {
  // The type is checked first because the later messages name the node by it.
  const Json* type = node.member("type");
  if (node.kind != Json::Object || !type || type->kind != Json::String) {
    fault = "a node without its type";
    return;
  }
  if (const Json* text = node.member("text")) {
    const Json* offset = node.member("offset");
    const Json* at_line = node.member("line");
    // joined still ends before this node's text, so its size is the offset the node must state.
    // After "module" at offset 0, the next text must say offset 6. Both numbers are compared
    // before anything is appended, so a gap or a repeated token shows at the first node after it.
    if (!offset || offset->number != joined.size() || !at_line || at_line->number != line) {
      fault = type->string + " \"" + text->string + "\" not at offset " + std::to_string(joined.size()) +
              ", line " + std::to_string(line);
      return;
    }
    // The source may be absent. When present it is a pair of file index and offset; the size is
    // tested first so that items[0] exists when it is read.
    if (const Json* source = node.member("source");
        source && (source->items.size() != 2 || source->items[0].number >= sources)) {
      fault = type->string + " \"" + text->string + "\" with a source outside the sources";
      return;
    }
    joined += text->string;
    // Updated after the comparison: a text holding line feeds is placed on the line where it
    // starts, and the texts after it on the later one.
    for (char c : text->string) line += c == '\n';
  } else if (!node.member("children")) {
    fault = type->string + " with neither text nor children";
    return;
  }
  // The order matters: a node's own text comes first, then its white space, then its children.
  // Swapping the two lists would break the offsets wherever a node has both.
  for (const char* items : {"ws", "children"}) {
    if (const Json* list = node.member(items)) {
      for (const Json& item : list->items) {
        join_texts(item, sources, joined, line, fault);
        // The first fault ends the whole walk, since after it each later offset would be wrong
        // too.
        if (!fault.empty()) return;
      }
    }
  }
}

// The first node of the document, in order, with the given text.
const Json* find_text(const Json& node, std::string_view text) {
  // A node is tested before what it holds, which makes the result the first in document order. The
  // pointer belongs to the document passed in, so that must not be a temporary.
  if (const Json* t = node.member("text"); t && t->string == text) return &node;
  for (const char* items : {"ws", "children"}) {
    if (const Json* list = node.member(items)) {
      for (const Json& item : list->items) {
        if (const Json* found = find_text(item, text)) return found;
      }
    }
  }
  return nullptr;
}

Json read_document(const std::string& text) {
  Reader reader(text);
  Json doc = reader.document();
  // EXPECT and not ASSERT, because ASSERT may only be used in a function that returns void. After
  // an error the caller still gets whatever was read.
  EXPECT_EQ(reader.error(), "") << text.substr(0, 400);
  return doc;
}

TEST(Json, SourcesOfIncludedAndExpandedTokens) {
  testing::TempDir dir;
  const fs::path top =
      dir.write("top.sv", "`include \"inc.svh\"\n`define NAME m2\nmodule `NAME; endmodule\n");
  const fs::path inc = dir.write("inc.svh", "module m1;\nendmodule\n");
  Expected<Parsed> parsed = kestle(top, {}, {dir.path()});
  ASSERT_TRUE(parsed.ok()) << to_string(parsed.error());
  std::ostringstream out;
  write_json(out, top, parsed.value().tree);
  const Json doc = read_document(out.str());
  // The files in the order their text first appears: the include comes first.
  const Json& sources = *doc.member("sources");
  // Fatal, since the next lines index both items.
  ASSERT_EQ(sources.items.size(), 2u);
  EXPECT_EQ(sources.items[0].string, inc.string());
  EXPECT_EQ(sources.items[1].string, top.string());
  // Offsets in the token's own file: "module " puts m1 at 7, and the first line of 11 bytes puts
  // endmodule at 11. The top file also has an endmodule, but find_text meets the included one
  // first. For m2, the lines of 19 and 16 bytes and "module " give 42.
  struct Row {
    const char* text;
    uint64_t file;
    uint64_t offset;
  } rows[] = {{"m1", 0, 7}, {"endmodule", 0, 11}, {"m2", 1, 42}};
  for (const Row& r : rows) {
    const Json* token = find_text(*doc.member("tree"), r.text);
    ASSERT_NE(token, nullptr) << r.text;
    const Json* source = token->member("source");
    ASSERT_NE(source, nullptr) << r.text;
    EXPECT_EQ(source->items[0].number, r.file) << r.text;
    // A macro's text counts on from the start of its use, "`NAME" at 42 (the body starts with its blank).
    const uint64_t span = r.text == std::string_view("m2") ? 5 : 1;
    // With a span of 1 the two bounds allow only the exact offset; for m2 they allow 42 to 46, the
    // five bytes of the use.
    EXPECT_GE(source->items[1].number, r.offset) << r.text;
    EXPECT_LT(source->items[1].number, r.offset + span) << r.text;
  }
}

TEST(Json, Failures) {
  testing::TempDir dir;
  dir.write("good.sv", "module m; endmodule\n");
  dir.write("bad.sv", "module m;\n  wire w\nendmodule\n");
  // kestle goes on after a failed file: one document per file, one per line, and status 1.
  const testing::KestleRun run =
      testing::run_kestle(OSTREL_KESTLE, {dir.path(), "good.sv"}, "--json missing.sv bad.sv");
  // The status stays 1 although good.sv, the last of the three, parses.
  EXPECT_EQ(run.status, 1);
  std::vector<Json> docs;
  // Cuts the output after each line feed and keeps it in the piece, as document() accepts one at
  // the end. The assertion also keeps the loop finite: with npos, end + 1 would wrap to 0 and
  // start over.
  for (size_t begin = 0, end; begin < run.out.size(); begin = end + 1) {
    end = run.out.find('\n', begin);
    ASSERT_NE(end, std::string::npos);
    docs.push_back(read_document(run.out.substr(begin, end + 1 - begin)));
  }
  // Must be fatal, because the loop below uses the index of a document to pick its row.
  ASSERT_EQ(docs.size(), 3u) << run.out;
  struct Row {
    const char* file;
    bool success;
    Json::Kind line;
  } rows[] = {
      {"missing.sv", false, Json::Null}, {"bad.sv", false, Json::Number}, {"good.sv", true, Json::Null}};
  for (size_t i = 0; i < docs.size(); ++i) {
    EXPECT_EQ(docs[i].member("file")->string, rows[i].file);
    EXPECT_EQ(docs[i].member("success")->boolean, rows[i].success) << rows[i].file;
    if (rows[i].success) continue;
    const Json& error = *docs[i].member("error");
    EXPECT_EQ(error.member("file")->string, rows[i].file);
    // A file that cannot be opened has no place, so line and column are null; a parse failure
    // gives numbers for both.
    EXPECT_EQ(error.member("line")->kind, rows[i].line) << rows[i].file;
    EXPECT_EQ(error.member("column")->kind, rows[i].line) << rows[i].file;
    EXPECT_NE(error.member("message")->string, "");
  }
  // The place is the one kestle's location block names.
  const std::string plain = testing::run_kestle(OSTREL_KESTLE, {dir.path(), "bad.sv"}).out;
  const Json& error = *docs[1].member("error");
  const std::string place = " bad.sv:" + std::to_string(error.member("line")->number) + ":" +
                            std::to_string(error.member("column")->number) + "\n";
  // The blank before and the line feed after make the match exact: ":3:1" is not found inside
  // ":3:10".
  EXPECT_NE(plain.find(place), std::string::npos) << plain;
}

// Places are counted as the location block counts them, whatever ends the lines; the documents stay
// UTF-8 whatever bytes the files hold.
TEST(Json, PlacesAndBytesOfHostileFiles) {
  testing::TempDir dir;
  struct Row {
    const char* file;
    std::string text;
    bool success;
    uint64_t line, column;  // of the failure
    // nullptr leaves the message unchecked.
    const char* message;
  } rows[] = {
      {"latin1.sv", "// caf\xe9\nmodule m; initial $display(\"\xe9\"); endmodule\n", true, 0, 0, ""},
      {"byte.sv", "module m;\n  wire \xff;\nendmodule\n", false, 2, 8,
       "a byte that is not UTF-8, outside a comment or string literal"},
      {"cr.sv", "module m;\r  // c\r  wire w\rendmodule\r", false, 4, 1, nullptr},
      {"bom.sv",
       "\xEF\xBB\xBF"
       "module m;\n  wire ) w;\nendmodule\n",
       false, 2, 8, nullptr},
      {"dir", "", false, 0, 0, "File error: \"dir\": is a directory"},
  };
  for (const Row& r : rows) {
    if (std::string_view(r.file) == "dir") {
      std::filesystem::create_directory(dir.path() / r.file);
    } else {
      dir.write(r.file, r.text);
    }
    const std::string out = testing::run_kestle(OSTREL_KESTLE, {dir.path(), r.file}, "--json").out;
    // Steps through the output one character at a time. A length of 0 means malformed bytes;
    // stopping there is also needed for the loop to end, as nothing would be removed.
    for (std::string_view rest = out; !rest.empty();) {
      const size_t n = utf8_char_length(rest);
      ASSERT_NE(n, 0u) << r.file << ": not UTF-8 at " << out.size() - rest.size();
      rest.remove_prefix(n);
    }
    const Json doc = read_document(out);
    EXPECT_EQ(doc.member("success")->boolean, r.success) << r.file;
    if (r.success) continue;
    const Json& error = *doc.member("error");
    if (r.line == 0) {
      EXPECT_EQ(error.member("line")->kind, Json::Null) << r.file;
    } else {
      EXPECT_EQ(error.member("line")->number, r.line) << r.file;
      EXPECT_EQ(error.member("column")->number, r.column) << r.file;
      // The place is the one kestle's location block names.
      const std::string plain = testing::run_kestle(OSTREL_KESTLE, {dir.path(), r.file}).out;
      const std::string place =
          " " + std::string(r.file) + ":" + std::to_string(r.line) + ":" + std::to_string(r.column) + "\n";
      EXPECT_NE(plain.find(place), std::string::npos) << plain;
    }
    if (r.message) {
      EXPECT_EQ(error.member("message")->string, r.message) << r.file;
    }
  }
}

// The walk keeps its own stack: a tree far deeper than the call stack allows to recurse writes whole.
TEST(Json, DeepTree) {
  // Deep enough to matter for a recursive writer; the source has as many opening as closing
  // parentheses.
  const int depth = 15000;
  testing::TempDir dir;
  const fs::path file = dir.write("deep.sv", "module m; assign a = " + std::string(depth, '(') + "b" +
                                                 std::string(depth, ')') + "; endmodule\n");
  Expected<Parsed> parsed = kestle(file, {}, {});
  ASSERT_TRUE(parsed.ok()) << to_string(parsed.error());
  std::ostringstream out;
  write_json(out, file, parsed.value().tree);
  const std::string json = out.str();
  ASSERT_TRUE(json.ends_with("}}\n"));
  // Balanced counts stand in for reading the document back. They work because the source itself
  // holds no braces or square brackets, and JSON adds no parentheses of its own, so the count
  // below must equal depth.
  EXPECT_EQ(std::count(json.begin(), json.end(), '{'), std::count(json.begin(), json.end(), '}'));
  EXPECT_EQ(std::count(json.begin(), json.end(), '['), std::count(json.begin(), json.end(), ']'));
  EXPECT_EQ(std::count(json.begin(), json.end(), '('), depth);
}

class JsonAcceptance : public ::testing::TestWithParam<AcceptanceCase> {};

// Checks one acceptance case against two references: expected.txt for success, status and the
// place of a failure, and a preprocessing run in this process for the text that the tree must give
// back.
TEST_P(JsonAcceptance, ReadsBack) {
  const AcceptanceCase& c = GetParam();
  const testing::KestleRun run = testing::run_kestle(OSTREL_KESTLE, c, "--json");
  Reader reader(run.out);
  const Json doc = reader.document();
  // Uses a Reader directly, and not read_document, so that a malformed document ends the test
  // before its members are followed.
  ASSERT_EQ(reader.error(), "") << run.out.substr(0, 400);
  ASSERT_EQ(doc.kind, Json::Object);
  EXPECT_EQ(doc.keys.front(), "format");
  EXPECT_EQ(doc.member("format")->number, uint64_t(kJsonFormat));
  EXPECT_EQ(doc.member("file")->string, c.file);
  const std::string expected = testing::read_file(c.dir / "expected.txt");
  const bool success = expected.find("parse failed: ") == std::string::npos;
  // Fatal because the branches below follow pointers to "error" or to "tree" and "sources", which
  // depend on the outcome.
  ASSERT_EQ(doc.member("success")->boolean, success);
  EXPECT_EQ(run.status, success ? 0 : 1);

  if (!success) {
    // The place kestle's location block gives: " top.sv:LINE:COLUMN".
    std::smatch place;
    // The groups are file, line and column. The match refers into expected, so that string must
    // stay alive and unchanged while place is used.
    ASSERT_TRUE(std::regex_search(expected, place, std::regex("\n (.*):([0-9]+):([0-9]+)\n")));
    const Json& error = *doc.member("error");
    EXPECT_EQ(error.member("file")->string, place[1].str());
    EXPECT_EQ(error.member("line")->number, std::stoull(place[2].str()));
    EXPECT_EQ(error.member("column")->number, std::stoull(place[3].str()));
    EXPECT_NE(error.member("message")->string, "");
    return;
  }

  std::vector<fs::path> includes;
  if (fs::is_directory(c.dir / "include")) includes.push_back(c.dir / "include");
  // The macros the case defines on its command line (its args file), as kestle does.
  Defines defines;
  std::istringstream args(fs::exists(c.dir / "args") ? testing::read_file(c.dir / "args") : "");
  // After "-D" the second read overwrites word with the definition itself: "-D A=1" hands over
  // "A=1". Other words are passed by, and a case without an args file gives an empty stream and no
  // turns.
  for (std::string word; args >> word;) {
    if (word == "-D" && args >> word) {
      ASSERT_FALSE(add_command_line_define(defines, word));
    }
  }
  // Must see the same macros and include directories as the kestle run, or the texts compared at
  // the end differ for no fault of the JSON.
  Expected<Preprocessed> pre = preprocess(c.dir / c.file, defines, includes);
  ASSERT_TRUE(pre.ok()) << to_string(pre.error());
  const Json& sources = *doc.member("sources");
  // Searched for and not expected first, since an included file's text may come before the case's
  // own.
  EXPECT_NE(std::find_if(sources.items.begin(), sources.items.end(),
                         [&](const Json& source) { return source.string == c.file; }),
            sources.items.end());
  std::string joined, fault;
  // Lines count from 1, and join_texts only adds to this.
  uint64_t line = 1;
  join_texts(*doc.member("tree"), sources.items.size(), joined, line, fault);
  // Checked before the text, because after a fault joined holds only the part walked so far.
  ASSERT_EQ(fault, "");
  EXPECT_EQ(joined, pre.value().text.text());
}

INSTANTIATE_TEST_SUITE_P(Whole, JsonAcceptance,
                         ::testing::ValuesIn(testing::load_acceptance_cases(OSTREL_ACCEPTANCE_DIR)),
                         testing::acceptance_case_name);

}  // namespace
}  // namespace ostrel
