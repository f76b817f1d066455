// PreprocessedText: appending pieces, merging included texts and mapping offsets back to sources.
#include <algorithm>
#include <utility>

#include <ostrel/preprocessed_text.hpp>

namespace ostrel {

void PreprocessedText::push(std::string_view text, std::filesystem::path source_path, Range source_range) {
  if (text.empty()) return;
  const uint64_t n = text_.size();
  text_.append(text);
  origins_.push_back(OriginEntry{Range(n, n + text.size()), std::move(source_path), source_range});
}

void PreprocessedText::merge(PreprocessedText other) {
  if (text_.empty()) {
    // Nothing to shift by: take the other's storage as it is.
    *this = std::move(other);
    return;
  }
  const uint64_t n = text_.size();
  text_ += other.text_;
  origins_.reserve(origins_.size() + other.origins_.size());
  for (OriginEntry& e : other.origins_) {
    origins_.push_back(
        OriginEntry{Range(e.range.begin() + n, e.range.end() + n), std::move(e.source_path), e.source_range});
  }
  for (ExpansionEntry& e : other.expansions_) {
    e.range = Range(e.range.begin() + n, e.range.end() + n);
    expansions_.push_back(std::move(e));
  }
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

std::optional<Origin> PreprocessedText::origin(uint64_t offset) const {
  // Also keeps the probe's end from wrapping for the largest offset.
  if (offset >= text_.size()) return std::nullopt;
  const Range probe(offset, offset + 1);
  const auto it = std::lower_bound(origins_.begin(), origins_.end(), probe,
                                   [](const OriginEntry& e, const Range& r) { return e.range < r; });
  if (it == origins_.end() || it->range != probe) return std::nullopt;
  return Origin{it->source_path, offset - it->range.begin() + it->source_range.begin()};
}

}  // namespace ostrel
