// The character scans of the directive grammar that the preprocessor also runs on texts it reads itself.
#pragma once

#include <cstddef>
#include <string_view>

namespace ostrel::parser {

// The length of the run of plain text that t starts with: everything up to a backtick, a comment
// start or the end of t. A string is taken whole, so nothing inside it starts a comment or directive.
size_t plain_text_length(std::string_view t);

// The length of an argument text (a default text or an actual argument): up to a "," or ")" outside
// any group, string or comment, or up to a group, string or block comment that is not closed.
size_t argument_length(std::string_view t);

// The length of the comment that t starts with: "//" up to its line feed, "/*" through its "*/". 0
// where t starts no comment, npos where a block comment is not closed.
size_t comment_length(std::string_view t);

// True when `word` is the word of a directive form other than the macro use.
bool directive_word(std::string_view word);

// True when `word` is a reserved word that names a directive ("include", "else"): the one kind of
// reserved word that is no macro name.
bool reserved_directive_name(std::string_view word);

}  // namespace ostrel::parser
