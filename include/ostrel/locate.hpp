// Locate: the place of one token, white-space run or comment in the preprocessed text.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <ostrel/node_fwd.hpp>
#include <ostrel/vocabulary.hpp>

namespace ostrel {

class RefNode;
using RefNodes = std::vector<RefNode>;

// 12 bytes: a text is shorter than 4 GiB (preprocessing refuses longer ones: kMaxTextBytes), so its
// offsets, line numbers and lengths fit in 32 bits. A token's record (its Locate and the white space after
// it, which holds a run's Locate in place) is thus 32 bytes.
struct Locate {
  uint32_t offset = 0;  // byte offset of the first byte from the start of the whole text
  uint32_t line = 1;    // line of the first byte in that text, from 1
  uint32_t len = 0;     // length in bytes

  // The bytes offset .. offset + len of the text the Locate was taken from; the part that lies inside
  // the text when the Locate does not fit it.
  std::string_view str(std::string_view text) const noexcept {
    if (offset >= text.size()) return {};
    return text.substr(offset, len);
  }

  // One Locate covering all the text of a directive-text node: its leaves joined, which must be
  // adjacent. Fails when the node holds no Locate or its leaves leave a gap.
  static Opt<Locate> try_from(const MacroText& node);
  static Opt<Locate> try_from(const DefaultText& node);
  static Opt<Locate> try_from(const SourceDescriptionNotDirective& node);
  static Opt<Locate> try_from(const KeywordsDirective& node);
  static Opt<Locate> try_from(const EndkeywordsDirective& node);

  bool operator==(const Locate&) const = default;
  void push_children(RefNodes&) const noexcept {}
  RefNodes next() const;
};

}  // namespace ostrel
