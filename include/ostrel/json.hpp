// The JSON form of a parsed file or of its failure, streamed to an std::ostream.
#pragma once

#include <filesystem>
#include <ostream>
#include <string_view>
#include <vector>

#include <ostrel/errors.hpp>
#include <ostrel/facade.hpp>
#include <ostrel/report.hpp>

namespace ostrel {

// The number in the "format" member of every document; it changes when the form does.
inline constexpr int kJsonFormat = 1;

// Writes one JSON document on one line, ended by a line feed: the file `file`, "success": true, the
// source files of the origin map and the tree, node by node as the walk meets them. Nothing of the tree
// is copied: the text is written as it is made. The stream's failure state tells whether the write
// succeeded. The form is described in docs/api.md.
void write_json(std::ostream& out, const std::filesystem::path& file, const SyntaxTree& tree);

// The same for a failure: "success": false and the error's file, line, column (from 1, in bytes) and
// message, its display text. Line and column are null when the error has no position or its file can no
// longer be read. `read` gives the text of the files the error's places lie in, each read once.
void write_json(std::ostream& out, const std::filesystem::path& file, const Error& error,
                const ReadFile& read = read_source_file);
// The document of a file parsed with errors (recovery): "success" false, "error" the first of them as
// the failure's document gives it, "errors" all of them, then "sources" and "tree" as for a file that
// parsed. Without errors it is the document of a file that parsed. Each file the errors lie in is read
// once through `read`, however many there are.
void write_json(std::ostream& out, const std::filesystem::path& file, const SyntaxTree& tree,
                const std::vector<Error>& errors, const ReadFile& read = read_source_file);

// `text` as a JSON string between double quotes. The double quote, the backslash and the control
// characters are escaped; well-formed UTF-8 is written as it is, and each byte that does not belong to a
// well-formed UTF-8 character is written as U+FFFD.
void write_json_string(std::string& out, std::string_view text);

}  // namespace ostrel
