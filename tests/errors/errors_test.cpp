// Tests of Error and ErrorKind: display texts, quoted paths, the Parse debug form, causes and copies.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <ostrel/errors.hpp>

namespace ostrel {
namespace {

// Checks the values that describe a failure: the kind and its display text, the quoting of paths
// inside that text, and the error that joins a kind to a cause or a backtrace. The first tests
// compare tables of inputs with exact strings, so a change of wording or escaping shows up here.
// The later ones build errors from a kind alone, from a system error code and from another error,
// then follow error_cause() inward until it is null. The function below supplies the system error
// that ends those chains.
std::error_code not_found() { return std::make_error_code(std::errc::no_such_file_or_directory); }

TEST(ErrorKind, DisplayTextsInKindOrder) {
  struct Case {
    ErrorKind kind;
    size_t index;
    std::string text;
  };
  // A detail's reason is joined in two ways: after a colon for Preprocess, which has no name to
  // show, and in parentheses where a macro or argument name comes first. A File without a Why ends
  // after its quoted path.
  const std::vector<Case> cases = {
      {ErrorKind::Io{}, 0, "IO error"},
      {ErrorKind::File{"a.sv"}, 1, "File error: \"a.sv\""},
      {ErrorKind::File{"a.sv", ErrorKind::File::Why::NotFound}, 1, "File error: \"a.sv\": not found"},
      {ErrorKind::File{"d", ErrorKind::File::Why::Directory}, 1, "File error: \"d\": is a directory"},
      {ErrorKind::File{"a.sv", ErrorKind::File::Why::PermissionDenied}, 1,
       "File error: \"a.sv\": permission denied"},
      {ErrorKind::Include{}, 2, "Include error"},
      {ErrorKind::Parse{}, 3, "Parse error: None"},
      {ErrorKind::Parse{SourcePosition{"a.sv", 118}}, 3, "Parse error: Some((\"a.sv\", 118))"},
      {ErrorKind::Preprocess{}, 4, "Preprocess error"},
      {ErrorKind::DefineArgNotFound{"foo"}, 5, "Define argument not found: foo"},
      {ErrorKind::DefineTextNotFound{"foo"}, 6, "Define text not found: foo"},
      {ErrorKind::DefineNotFound{"foo"}, 7, "Define text not found: foo"},
      // A reason follows the text that names the kind.
      {ErrorKind::Preprocess{ErrorKind::Detail{std::nullopt, {}, "`endif without `ifdef or `ifndef"}}, 4,
       "Preprocess error: `endif without `ifdef or `ifndef"},
      {ErrorKind::DefineArgNotFound{"b", ErrorKind::Detail{std::nullopt, {}, "too few arguments to macro M"}},
       5, "Define argument not found: b (too few arguments to macro M)"},
      {ErrorKind::DefineNotFound{"x", ErrorKind::Detail{std::nullopt, {}, "macro x is not defined"}}, 7,
       "Define text not found: x (macro x is not defined)"},
      // Names are written unchanged, not quoted or escaped.
      {ErrorKind::DefineNotFound{"\\a\"b "}, 7, "Define text not found: \\a\"b "},
      {ErrorKind::OutOfMemory{"a b.sv"}, 8, "out of memory while parsing \"a b.sv\""},
  };
  for (const Case& c : cases) {
    // The index is checked apart from the text because kinds 6 and 7 print the same words; a swap
    // of those two would pass a comparison of texts alone.
    EXPECT_EQ(c.kind.index(), c.index) << c.text;
    EXPECT_EQ(to_string(c.kind), c.text);
    std::ostringstream out;
    out << c.kind;
    EXPECT_EQ(out.str(), c.text);
  }
  // Same text, different kinds.
  EXPECT_NE(ErrorKind(ErrorKind::DefineNotFound{"foo"}), ErrorKind(ErrorKind::DefineTextNotFound{"foo"}));
}

TEST(QuotedPath, EscapesQuotesBackslashesAndUnprintables) {
  struct Case {
    std::string path;
    std::string quoted;
  };
  const std::vector<Case> cases = {
      {"a.sv", "\"a.sv\""},
      {"", "\"\""},
      {"dir/sub dir/a.sv", "\"dir/sub dir/a.sv\""},
      {"a\"b", "\"a\\\"b\""},
      {"a\\b", "\"a\\\\b\""},
      {"it's", "\"it\\'s\""},
      {"t\tr\rn\n", "\"t\\tr\\rn\\n\""},
      {std::string("nul\0", 4), "\"nul\\u{0}\""},
      {"\x1b[0m", "\"\\u{1b}[0m\""},
      {"del\x7f", "\"del\\u{7f}\""},
      {"c1\xc2\x85", "\"c1\\u{85}\""},              // U+0085, a C1 control
      {"zw\xe2\x80\x8b", "\"zw\\u{200b}\""},        // U+200B zero width space
      {"bom\xef\xbb\xbf", "\"bom\\u{feff}\""},      // U+FEFF
      {"nc\xf4\x8f\xbf\xbf", "\"nc\\u{10ffff}\""},  // the last noncharacter
      {"caf\xc3\xa9.sv", "\"caf\xc3\xa9.sv\""},     // printable UTF-8 stays as it is
      {"\xe2\x82\xac\xf0\x9f\x98\x80", "\"\xe2\x82\xac\xf0\x9f\x98\x80\""},
      {"bad\xff", "\"bad\\xFF\""},
      {"cut\xe2\x82"
       "a",
       "\"cut\\xE2\\x82a\""},                                  // a sequence cut short
      {"\xe2\xe2\x82\xac", "\"\\xE2\xe2\x82\xac\""},           // resynchronises on the next lead byte
      {"over\xc0\xaf", "\"over\\xC0\\xAF\""},                  // overlong form of '/'
      {"sur\xed\xa0\x80", "\"sur\\xED\\xA0\\x80\""},           // a surrogate
      {"big\xf4\x90\x80\x80", "\"big\\xF4\\x90\\x80\\x80\""},  // above U+10FFFF
      {"end\xc3", "\"end\\xC3\""},                             // truncated at the end
  };
  for (const Case& c : cases) EXPECT_EQ(quoted_path(c.path), c.quoted) << c.quoted;
}

TEST(ParseDebug, NoneOrSomeWithTheQuotedPath) {
  EXPECT_EQ(debug_string(std::optional<SourcePosition>{}), "None");
  EXPECT_EQ(debug_string(SourcePosition{"a.sv", 118}), "Some((\"a.sv\", 118))");
  // The backslash and the quote each gain a backslash, so the output holds three backslashes
  // before the quote. Offset 0 is still a position and prints as Some.
  EXPECT_EQ(debug_string(SourcePosition{"x\\\"y.sv", 0}), "Some((\"x\\\\\\\"y.sv\", 0))");
  // The largest offset must print unsigned, with all its digits.
  EXPECT_EQ(debug_string(SourcePosition{"a.sv", UINT64_MAX}), "Some((\"a.sv\", 18446744073709551615))");
}

TEST(Error, FromAKindAloneHasNoCauseAndABacktrace) {
  const Error e(ErrorKind::Parse{});
  EXPECT_TRUE(e.kind().is<ErrorKind::Parse>());
  EXPECT_FALSE(e.has_cause());
  EXPECT_EQ(e.system_cause(), nullptr);
  EXPECT_EQ(e.error_cause(), nullptr);
  // backtrace() gives a pointer that is null when no trace exists, so it is asserted before it is
  // followed.
  ASSERT_NE(e.backtrace(), nullptr);
  EXPECT_FALSE(e.backtrace()->empty());
  EXPECT_EQ(to_string(e), "Parse error: None");
}

TEST(Error, FileFailureKeepsTheSystemError) {
  const Error e(ErrorKind::File{"a.sv"}, not_found());
  EXPECT_EQ(to_string(e), "File error: \"a.sv\"");
  EXPECT_TRUE(e.has_cause());
  ASSERT_NE(e.system_cause(), nullptr);
  // Comparing with std::errc goes through the portable error condition, so the test doesn't depend
  // on the platform's own error number.
  EXPECT_EQ(*e.system_cause(), std::errc::no_such_file_or_directory);
  EXPECT_EQ(e.error_cause(), nullptr);
  // The system error takes the place of a backtrace; none is captured beside it.
  EXPECT_EQ(e.backtrace(), nullptr);
  ASSERT_NE(e.kind().get_if<ErrorKind::File>(), nullptr);
  EXPECT_EQ(e.kind().get_if<ErrorKind::File>()->path.string(), "a.sv");
}

TEST(Error, FromASystemErrorIsIo) {
  const Error e(std::make_error_code(std::errc::illegal_byte_sequence));
  EXPECT_TRUE(e.kind().is<ErrorKind::Io>());
  EXPECT_EQ(to_string(e), "IO error");
  ASSERT_NE(e.system_cause(), nullptr);
  EXPECT_EQ(*e.system_cause(), std::errc::illegal_byte_sequence);
}

TEST(Error, IncludeChainLeadsToTheInnermostFailure) {
  const Error missing(ErrorKind::File{"deep.svh"}, not_found());
  const Error inner(ErrorKind::Include{}, missing);
  const Error outer(ErrorKind::Include{}, inner);

  // The include's own text does not name the file; its cause does.
  EXPECT_EQ(to_string(outer), "Include error");
  std::ostringstream out;
  out << outer;
  EXPECT_EQ(out.str(), "Include error");

  // The walk visits outer, inner and missing, in that order. Only the last has no error_cause(),
  // and that one must hold the system error.
  const Error* e = &outer;
  std::vector<std::string> texts;
  while (e != nullptr) {
    texts.push_back(to_string(*e));
    if (e->error_cause() == nullptr) {
      ASSERT_NE(e->system_cause(), nullptr);
    }
    e = e->error_cause();
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"Include error", "Include error", "File error: \"deep.svh\""}));
  EXPECT_EQ(outer.backtrace(), nullptr);  // the chain ends in a system error
}

TEST(Error, BacktraceOfAWrappedErrorIsTheCauses) {
  const Error outer(ErrorKind::Include{}, Error(ErrorKind::DefineNotFound{"m"}));
  ASSERT_NE(outer.error_cause(), nullptr);
  ASSERT_NE(outer.backtrace(), nullptr);
  // The pointers are equal, not just the frames: the wrapper hands out its cause's trace, which
  // leads to where the failure began, instead of capturing one of its own.
  EXPECT_EQ(outer.backtrace(), outer.error_cause()->backtrace());

  // A backtrace given with the kind is taken over as it is.
  const Backtrace trace = Backtrace::capture();
  const Error given(ErrorKind::Parse{}, trace);
  ASSERT_NE(given.backtrace(), nullptr);
  EXPECT_EQ(given.backtrace()->frames(), trace.frames());
  EXPECT_FALSE(given.has_cause());
}

TEST(Error, CopiesOwnTheirWholeChain) {
  // Held in an optional so that it can be destroyed before the copies are read; a copy that merely
  // pointed into the original's chain would be left dangling.
  std::optional<Error> original;
  original.emplace(ErrorKind::Include{}, Error(ErrorKind::File{"a.sv"}, not_found()));
  Error copy = *original;
  // Starts as a different kind with a backtrace of its own, so the assignment has old state to
  // replace.
  Error assigned(ErrorKind::Io{});
  assigned = *original;
  original.reset();
  for (const Error* e : {&copy, &assigned}) {
    EXPECT_EQ(to_string(*e), "Include error");
    ASSERT_NE(e->error_cause(), nullptr);
    EXPECT_EQ(to_string(*e->error_cause()), "File error: \"a.sv\"");
    EXPECT_NE(e->error_cause()->system_cause(), nullptr);
  }
  const Error with_trace(ErrorKind::Parse{SourcePosition{"b.sv", 3}});
  const Error trace_copy = with_trace;
  EXPECT_EQ(trace_copy.kind(), with_trace.kind());
  ASSERT_NE(trace_copy.backtrace(), nullptr);
  // Frames are compared by value, which leaves open whether the copy shares the trace's storage.
  EXPECT_EQ(trace_copy.backtrace()->frames(), with_trace.backtrace()->frames());
}

TEST(Error, DebugFormHoldsTheCauseThenTheDisplayText) {
  const Error file(ErrorKind::File{"a.sv"}, not_found());
  const std::string d = debug_string(file);
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(d.rfind("Error { inner: ", 0), 0u) << d;
  // The wording of the system message varies by platform, so it is taken from the code itself.
  EXPECT_NE(d.find(not_found().message()), std::string::npos) << d;
  EXPECT_TRUE(d.ends_with("\n\nFile error: \"a.sv\" }")) << d;

  const std::string nested = debug_string(Error(ErrorKind::Include{}, file));
  // The form is recursive: the cause's whole debug string, closing brace included, becomes the
  // inner part, then a blank line and the wrapper's display text follow.
  EXPECT_EQ(nested, "Error { inner: " + d + "\n\nInclude error }");

  const std::string traced = debug_string(Error(ErrorKind::DefineArgNotFound{"x"}));
  // Without a cause the backtrace fills the inner part. Its frames differ from build to build, so
  // only the two ends of the string are compared.
  EXPECT_EQ(traced.rfind("Error { inner: Backtrace [", 0), 0u) << traced;
  EXPECT_TRUE(traced.ends_with("]\n\nDefine argument not found: x }")) << traced;
}

}  // namespace
}  // namespace ostrel
