// PreprocessedText: appending pieces, merging included texts and mapping offsets back to sources.
#include <algorithm>
#include <memory>
#include <utility>

#include <ostrel/preprocessed_text.hpp>

namespace ostrel {

// Builds a text from appended pieces and keeps for each the path and source range it stands for,
// so that an offset can be traced back. Pieces are added at the end of the text, which keeps them
// sorted for the binary searches of the lookups. A source must be registered with add_source
// before copied or dropped bytes refer to it by number; rebuild joins both kinds back into the
// source. The list made by origins is cached in entries_, discarded when pieces are added, and not
// taken along by a copy.
PreprocessedText::PreprocessedText(const PreprocessedText& other)
    : text_(other.text_),
      pieces_(other.pieces_),
      paths_(other.paths_),
      last_path_(other.last_path_),
      expansions_(other.expansions_),
      includes_(other.includes_),
      sources_(other.sources_),
      dropped_(other.dropped_),
      dropped_text_(other.dropped_text_) {}

// The cached list is owned through a raw pointer, so it is exchanged for null in the source:
// otherwise both destructors would delete it.
PreprocessedText::PreprocessedText(PreprocessedText&& other) noexcept
    : text_(std::move(other.text_)),
      pieces_(std::move(other.pieces_)),
      paths_(std::move(other.paths_)),
      last_path_(other.last_path_),
      expansions_(std::move(other.expansions_)),
      includes_(std::move(other.includes_)),
      sources_(std::move(other.sources_)),
      dropped_(std::move(other.dropped_)),
      dropped_text_(std::move(other.dropped_text_)),
      entries_(other.entries_.exchange(nullptr)) {}

PreprocessedText& PreprocessedText::operator=(const PreprocessedText& other) {
  // The copy is complete before this object changes, so a copy that throws leaves it as it was.
  if (this != &other) *this = PreprocessedText(other);
  return *this;
}

PreprocessedText& PreprocessedText::operator=(PreprocessedText&& other) noexcept {
  if (this == &other) return *this;
  // The old list has to go before entries_ takes the other's pointer below, or nothing would own
  // it any more.
  drop_entries();
  text_ = std::move(other.text_);
  pieces_ = std::move(other.pieces_);
  paths_ = std::move(other.paths_);
  last_path_ = other.last_path_;
  expansions_ = std::move(other.expansions_);
  includes_ = std::move(other.includes_);
  sources_ = std::move(other.sources_);
  dropped_ = std::move(other.dropped_);
  dropped_text_ = std::move(other.dropped_text_);
  entries_.store(other.entries_.exchange(nullptr));
  return *this;
}

PreprocessedText::~PreprocessedText() { drop_entries(); }

void PreprocessedText::drop_entries() noexcept { delete entries_.exchange(nullptr); }

// Gives the index of the path in paths_, adding it when new. The last index found is tried first,
// as successive pieces tend to share a path; its bounds check also covers an empty list.
uint32_t PreprocessedText::path_index(const std::filesystem::path& p) {
  // The strings are compared, not the paths: cheaper, and two spellings of one file stay apart.
  if (last_path_ < paths_.size() && paths_[last_path_].native() == p.native()) return last_path_;
  for (uint32_t i = 0; i < paths_.size(); ++i) {
    if (paths_[i].native() == p.native()) return last_path_ = i;
  }
  paths_.push_back(p);
  return last_path_ = static_cast<uint32_t>(paths_.size() - 1);
}

void PreprocessedText::push(std::string_view text, const std::filesystem::path& source_path,
                            Range source_range) {
  if (text.empty()) return;
  drop_entries();
  const uint64_t n = text_.size();
  text_.append(text);
  // A copy of 0 marks text that is no copy of a registered source, so copied_from and rebuild pass
  // it by.
  pieces_.push_back(Piece{Range(n, n + text.size()), path_index(source_path), 0, source_range});
}

// Cuts the text into chunks of `width` bytes that all map to the source at `begin`, rather than to
// successive places. `width` must be above 0 for the loop to advance, and `source_size` no less
// than a chunk for the subtraction.
void PreprocessedText::push_spread(std::string_view text, const std::filesystem::path& source_path,
                                   uint64_t begin, uint64_t width, uint64_t source_size) {
  if (text.empty()) return;
  drop_entries();
  const uint32_t path = path_index(source_path);
  const uint64_t n = text_.size();
  text_.append(text);
  for (uint64_t k = 0; k < text.size(); k += width) {
    const uint64_t size = std::min<uint64_t>(width, text.size() - k);
    // A chunk that would run past the end of the source is moved back to end there. With begin 7,
    // width 4 and a source of 10 bytes, 10 bytes of text give chunks of 4, 4 and 2, mapped to [6,
    // 10), [6, 10) and [7, 9).
    const uint64_t from = begin + size <= source_size ? begin : source_size - size;
    pieces_.push_back(Piece{Range(n + k, n + k + size), path, 0, Range(from, from + size)});
  }
}

uint32_t PreprocessedText::add_source(const std::filesystem::path& path, uint64_t size) {
  sources_.push_back(Source{path_index(path), size});
  return static_cast<uint32_t>(sources_.size() - 1);
}

void PreprocessedText::push_copy(std::string_view text, uint32_t source, Range source_range, bool join) {
  if (text.empty()) return;
  drop_entries();
  const uint64_t n = text_.size();
  text_.append(text);
  // Text that continues the last piece in the same source lengthens it instead of adding one: [0,
  // 5) from source [10, 15), followed by 3 bytes from [15, 18), becomes [0, 8) from [10, 18).
  if (join && !pieces_.empty() && pieces_.back().copy == source + 1 &&
      pieces_.back().source_range.end() == source_range.begin()) {
    Piece& last = pieces_.back();
    last.range = Range(last.range.begin(), text_.size());
    last.source_range = Range(last.source_range.begin(), source_range.end());
    return;
  }
  // The source number is stored one higher, since 0 means not copied.
  pieces_.push_back(Piece{Range(n, n + text.size()), sources_[source].path, source + 1, source_range});
}

void PreprocessedText::drop(uint32_t source, Range source_range, std::string_view bytes) {
  if (source_range.begin() == source_range.end()) return;
  // The text's present size records where the dropped bytes would have stood. `bytes` must be as
  // long as the range: dropped_text_ holds no boundaries, and readers find each entry by adding up
  // the range lengths.
  dropped_.push_back(Dropped{source, source_range, text_.size()});
  dropped_text_.append(bytes);
}

std::optional<std::string> PreprocessedText::rebuild(size_t source) const {
  // The copied pieces and the dropped ones of the reading, each in source order already; merged.
  struct Part {
    Range source_range;
    std::string_view text;
  };
  std::vector<Part> parts;
  const uint64_t size = sources_[source].size;
  for (const Piece& p : pieces_) {
    if (p.copy == source + 1) {
      parts.push_back(Part{p.source_range,
                           std::string_view(text_).substr(p.range.begin(), p.range.end() - p.range.begin())});
    }
  }
  const size_t copied = parts.size();
  const std::string_view bytes = dropped_text_;
  uint64_t at = 0;  // where the bytes of the next dropped piece begin
  for (const Dropped& d : dropped_) {
    const uint64_t n = d.source_range.end() - d.source_range.begin();
    if (d.source == source) parts.push_back(Part{d.source_range, bytes.substr(at, n)});
    // Entries of other sources are stepped over too, as all share dropped_text_.
    at += n;
  }
  std::inplace_merge(
      parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(copied), parts.end(),
      [](const Part& a, const Part& b) { return a.source_range.begin() < b.source_range.begin(); });
  std::string out;
  out.reserve(size);
  for (const Part& p : parts) {
    // Each part must begin where the output ends, so a gap or an overlap gives nothing. Copied [0,
    // 4) and [6, 10) with dropped [4, 6) pass at sizes 0, 4 and 6.
    if (p.source_range.begin() != out.size()) return std::nullopt;
    out.append(p.text);
  }
  // Catches bytes missing at the end, which no later part would reveal.
  if (out.size() != size) return std::nullopt;
  return out;
}

std::vector<DroppedEntry> PreprocessedText::dropped() const {
  std::vector<DroppedEntry> out;
  out.reserve(dropped_.size());
  const std::string_view bytes = dropped_text_;
  uint64_t at = 0;
  for (const Dropped& d : dropped_) {
    const uint64_t n = d.source_range.end() - d.source_range.begin();
    out.push_back(
        DroppedEntry{paths_[sources_[d.source].path], d.source_range, d.offset, bytes.substr(at, n)});
    at += n;
  }
  return out;
}

void PreprocessedText::merge(PreprocessedText other) {
  if (text_.empty()) {
    // Nothing to shift by: take the other's storage as it is.
    *this = std::move(other);
    return;
  }
  drop_entries();
  const uint64_t n = text_.size();
  text_ += other.text_;
  std::vector<uint32_t> index(other.paths_.size());
  for (size_t i = 0; i < other.paths_.size(); ++i) index[i] = path_index(other.paths_[i]);
  pieces_.reserve(pieces_.size() + other.pieces_.size());
  for (const Piece& e : other.pieces_) {
    // sources_ must still have its old size here: with 2 sources present, the other's copy 1
    // becomes 3, which is source 2.
    pieces_.push_back(Piece{Range(e.range.begin() + n, e.range.end() + n), index[e.path],
                            e.copy == 0 ? 0 : e.copy + uint32_t(sources_.size()), e.source_range});
  }
  const uint32_t first_source = static_cast<uint32_t>(sources_.size());
  for (const Source& s : other.sources_) sources_.push_back(Source{index[s.path], s.size});
  // Bytes and entries are both appended in order, so the running sums over dropped_ still find the
  // right bytes.
  dropped_text_ += other.dropped_text_;
  for (const Dropped& d : other.dropped_) {
    dropped_.push_back(Dropped{d.source + first_source, d.source_range, d.offset + n});
  }
  expansions_.reserve(expansions_.size() + other.expansions_.size());
  for (ExpansionEntry& e : other.expansions_) {
    e.range = Range(e.range.begin() + n, e.range.end() + n);
    expansions_.push_back(std::move(e));
  }
  for (IncludeEntry& e : other.includes_) {
    e.range = Range(e.range.begin() + n, e.range.end() + n);
    includes_.push_back(std::move(e));
  }
}

// The reference holds until the cached list is dropped, as by the next piece added.
const std::vector<OriginEntry>& PreprocessedText::origins() const {
  if (const std::vector<OriginEntry>* e = entries_.load(std::memory_order_acquire)) return *e;
  auto made = std::make_unique<std::vector<OriginEntry>>();
  made->reserve(pieces_.size());
  for (const Piece& p : pieces_) made->push_back(OriginEntry{p.range, paths_[p.path], p.source_range});
  // Another thread may have made them meanwhile: the first stored is kept.
  const std::vector<OriginEntry>* expected = nullptr;
  // On success entries_ takes ownership; on failure `expected` receives the list stored first and
  // `made` frees this one.
  if (entries_.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel))
    return *made.release();
  return *expected;
}

std::vector<const ExpansionEntry*> PreprocessedText::expansions_at(uint64_t offset) const {
  std::vector<const ExpansionEntry*> out;
  for (const ExpansionEntry& e : expansions_) {
    if (e.range.begin() <= offset && offset < e.range.end()) out.push_back(&e);
  }
  // Nested expansions lie inside the ones around them: the shortest is the innermost.
  std::stable_sort(out.begin(), out.end(), [](const ExpansionEntry* a, const ExpansionEntry* b) {
    return a->range.end() - a->range.begin() < b->range.end() - b->range.begin();
  });
  return out;
}

std::vector<const IncludeEntry*> PreprocessedText::includes_at(uint64_t offset) const {
  std::vector<const IncludeEntry*> out;
  for (const IncludeEntry& e : includes_) {
    if (e.range.begin() <= offset && offset < e.range.end()) out.push_back(&e);
  }
  std::stable_sort(out.begin(), out.end(), [](const IncludeEntry* a, const IncludeEntry* b) {
    return a->range.end() - a->range.begin() < b->range.end() - b->range.begin();
  });
  return out;
}

// Gives the source number and the offset in it, or nothing for text that was not copied. Offset
// 105 in a piece [100, 120) with copy 2 and source range [40, 60) gives source 1, offset 45.
std::optional<std::pair<uint32_t, uint64_t>> PreprocessedText::copied_from(uint64_t offset) const {
  if (offset >= text_.size()) return std::nullopt;
  const Range probe(offset, offset + 1);
  const auto it = std::lower_bound(pieces_.begin(), pieces_.end(), probe,
                                   [](const Piece& e, const Range& r) { return e.range < r; });
  if (it == pieces_.end() || it->range != probe || it->copy == 0) return std::nullopt;
  return std::pair{it->copy - 1, offset - it->range.begin() + it->source_range.begin()};
}

std::optional<Origin> PreprocessedText::origin(uint64_t offset) const {
  // Also keeps the probe's end from wrapping for the largest offset.
  if (offset >= text_.size()) return std::nullopt;
  const Range probe(offset, offset + 1);
  // The search relies on Range comparing overlapping ranges as equal: the one-byte probe then
  // matches the piece that contains it.
  const auto it = std::lower_bound(pieces_.begin(), pieces_.end(), probe,
                                   [](const Piece& e, const Range& r) { return e.range < r; });
  if (it == pieces_.end() || it->range != probe) return std::nullopt;
  return Origin{paths_[it->path], offset - it->range.begin() + it->source_range.begin()};
}

}  // namespace ostrel
