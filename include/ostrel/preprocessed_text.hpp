// PreprocessedText: the preprocessed text and the map from its pieces back to their source files.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <ostrel/range.hpp>

namespace ostrel {

// One appended piece: where it lies in the text and where it came from.
struct OriginEntry {
  Range range;                        // the piece's bytes in the preprocessed text
  std::filesystem::path source_path;  // the file the piece came from
  Range source_range;                 // the bytes of that file's text the piece came from
};

// A stretch of a source file that the text does not hold, recorded where it stood: a comment (unless
// comments are kept), a directive, a group a conditional does not take, a macro use as written (its
// expansion is in the text, mapped to the use), a protected envelope. `offset` is the length of the text
// when it was dropped: the token before it is the last one that begins before that offset.
struct DroppedEntry {
  std::filesystem::path source_path;
  Range source_range;
  uint64_t offset = 0;
  std::string_view text;  // the bytes, valid while the PreprocessedText lives unchanged
};

// A stretch of the text that one macro expansion gave: the macro's name and the place its body was
// defined (the file and the byte offset of the body there, or of the use that defined it). The
// expansions nested in it hold stretches inside its own. The file is shared by the entries of the
// definitions made in it, since a text may hold many thousands of expansions; it is never null.
struct ExpansionEntry {
  Range range;
  std::string name;
  std::shared_ptr<const std::filesystem::path> definition_path;
  uint64_t definition_offset = 0;
};

// A stretch of the text that one included file gave (with the files it includes): the file holding the
// directive and the directive's line there.
struct IncludeEntry {
  Range range;
  std::filesystem::path from;
  uint32_t line = 0;
};

// Where a byte of the preprocessed text came from. `path` refers into the PreprocessedText that gave
// it and is valid while that text lives unchanged.
struct Origin {
  const std::filesystem::path& path;
  uint64_t offset;
};

// The text is only ever appended to, and every non-empty piece gets an entry, so the entries are
// disjoint, in increasing order and cover every byte: a sorted vector searched by bisection serves as
// the ordered map. Each piece names its file by an index into a table of the distinct paths, so that
// a piece costs no copy of its path; the entries with their paths are made when first asked for.
class PreprocessedText {
 public:
  PreprocessedText() = default;
  PreprocessedText(const PreprocessedText& other);
  PreprocessedText(PreprocessedText&& other) noexcept;
  PreprocessedText& operator=(const PreprocessedText& other);
  PreprocessedText& operator=(PreprocessedText&& other) noexcept;
  ~PreprocessedText();

  // Appends a piece that came from `source_range` of `source_path`. An empty piece adds nothing.
  void push(std::string_view text, const std::filesystem::path& source_path, Range source_range);
  // Appends `text` as pieces of `width` bytes (the last one shorter), each from the bytes of `source_path`
  // that begin at `begin`, or from its last bytes where those would pass `source_size`, its end: the
  // pushes of each piece in turn, at the cost of one.
  void push_spread(std::string_view text, const std::filesystem::path& source_path, uint64_t begin,
                   uint64_t width, uint64_t source_size);
  // Appends another text with its own origins and expansions, shifted to where it now lies.
  void merge(PreprocessedText other);

  // Registers one reading of a source file (a file included twice is read twice) of `size` bytes; the
  // number it returns names that reading in push_copy and drop.
  uint32_t add_source(const std::filesystem::path& path, uint64_t size);
  // Appends `text`, which is the bytes `source_range` of reading `source`, copied. With `join`, a copy
  // that goes on from the last piece's bytes lengthens that piece rather than adding one.
  void push_copy(std::string_view text, uint32_t source, Range source_range, bool join = false);
  // Records that `bytes`, the bytes `source_range` of reading `source`, stand here, left out of the text.
  // An empty range records nothing.
  void drop(uint32_t source, Range source_range, std::string_view bytes);
  // The readings of source files, in the order they began (the main file first).
  size_t source_count() const noexcept { return sources_.size(); }
  const std::filesystem::path& source_path(size_t source) const { return paths_[sources_[source].path]; }
  uint64_t source_size(size_t source) const { return sources_[source].size; }
  // Reading `source` made again from the pieces of the text copied from it and its dropped pieces, in
  // source order; nothing when they leave a byte out or hold one twice.
  std::optional<std::string> rebuild(size_t source) const;
  // The reading and the offset in it of byte `offset` of the text, when the byte is a copy of that
  // reading's byte; nothing for text the preprocessor made (an expansion) or past the end.
  std::optional<std::pair<uint32_t, uint64_t>> copied_from(uint64_t offset) const;
  // Every dropped piece, in text order, with its bytes.
  std::vector<DroppedEntry> dropped() const;
  // Records an expansion whose text has been pushed; the entries need no order.
  void add_expansion(ExpansionEntry e) { expansions_.push_back(std::move(e)); }
  const std::vector<ExpansionEntry>& expansions() const noexcept { return expansions_; }
  // The expansions that gave byte `offset` of the text, the innermost first.
  std::vector<const ExpansionEntry*> expansions_at(uint64_t offset) const;

  // Records an included file whose text has been pushed; the entries need no order.
  void add_include(IncludeEntry e) { includes_.push_back(std::move(e)); }
  // The includes that gave byte `offset` of the text, the innermost first.
  std::vector<const IncludeEntry*> includes_at(uint64_t offset) const;

  std::string_view text() const noexcept { return text_; }
  // The origin map in text order. Made on the first call (safe from several threads at once) and kept
  // until the text changes.
  const std::vector<OriginEntry>& origins() const;

  // The source file and byte offset in it that byte `offset` of the text came from, or nothing when
  // no piece holds that byte (an empty text, an offset at or past the end). Within a piece the offset
  // counts on from the start of its source range, also past the range's end when the piece is longer
  // than its source (a macro expansion).
  std::optional<Origin> origin(uint64_t offset) const;

 private:
  // One piece: its bytes in the text, its file as an index into paths_, the bytes of that file; `copy`
  // is one more than the reading of sources_ it is a copy of, 0 for text made by the preprocessor.
  struct Piece {
    Range range;
    uint32_t path;
    uint32_t copy = 0;
    Range source_range;
  };
  struct Source {
    uint32_t path;
    uint64_t size;
  };
  struct Dropped {
    uint32_t source;
    Range source_range;
    uint64_t offset;
  };
  // The index of `p` in paths_, which it joins when it is not there yet.
  uint32_t path_index(const std::filesystem::path& p);
  // Drops the entries made by origins(): the pieces are about to change.
  void drop_entries() noexcept;

  std::string text_;
  std::vector<Piece> pieces_;
  std::vector<std::filesystem::path> paths_;  // the distinct paths of the pieces
  uint32_t last_path_ = 0;                    // the index the last push used
  std::vector<ExpansionEntry> expansions_;
  std::vector<IncludeEntry> includes_;
  std::vector<Source> sources_;
  std::vector<Dropped> dropped_;
  std::string dropped_text_;  // the bytes of the dropped pieces, one after the other
  mutable std::atomic<const std::vector<OriginEntry>*> entries_{nullptr};
};

}  // namespace ostrel
