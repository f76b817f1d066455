// Reserved-word tables per language version, their lookup index and the per-thread version stack.
#include "framework/keywords.hpp"

#include <cstddef>
#include <cstdint>

#include "framework/memo.hpp"
#include "framework/tokens.hpp"

namespace ostrel::parser {
namespace {

// The tables written out in full, each a subset of the 1800-2017 one: 1800-2012 equals 1800-2017,
// 1800-2009 lacks "implements", "interconnect", "nettype" and "soft", 1800-2005 lacks the checker and
// temporal-operator words that 1800-2009 added, 1364-2005 lacks every SystemVerilog word, 1364-2001 lacks
// "uwire", 1364-2001-noconfig lacks the configuration words, and 1364-1995 lacks those as well as
// "automatic", "localparam" and the generate, signedness and pulse-style words.

// clang-format off
// 1364-1995: 102 words.
constexpr std::string_view kVersion0Words[] = {
    "always", "and", "assign", "begin", "buf", "bufif0", "bufif1", "case", "casex", "casez", "cmos",
    "deassign", "default", "defparam", "disable", "edge", "else", "end", "endcase", "endfunction",
    "endmodule", "endprimitive", "endspecify", "endtable", "endtask", "event", "for", "force", "forever",
    "fork", "function", "highz0", "highz1", "if", "ifnone", "initial", "inout", "input", "integer", "join",
    "large", "macromodule", "medium", "module", "nand", "negedge", "nmos", "nor", "not", "notif0", "notif1",
    "or", "output", "parameter", "pmos", "posedge", "primitive", "pull0", "pull1", "pulldown", "pullup",
    "rcmos", "real", "realtime", "reg", "release", "repeat", "rnmos", "rpmos", "rtran", "rtranif0",
    "rtranif1", "scalared", "small", "specify", "specparam", "strong0", "strong1", "supply0", "supply1",
    "table", "task", "time", "tran", "tranif0", "tranif1", "tri", "tri0", "tri1", "triand", "trior", "trireg",
    "vectored", "wait", "wand", "weak0", "weak1", "while", "wire", "wor", "xnor", "xor",
};

// 1364-2001: 123 words.
constexpr std::string_view kVersion1Words[] = {
    "always", "and", "assign", "automatic", "begin", "buf", "bufif0", "bufif1", "case", "casex", "casez",
    "cell", "cmos", "config", "deassign", "default", "defparam", "design", "disable", "edge", "else", "end",
    "endcase", "endconfig", "endfunction", "endgenerate", "endmodule", "endprimitive", "endspecify",
    "endtable", "endtask", "event", "for", "force", "forever", "fork", "function", "generate", "genvar",
    "highz0", "highz1", "if", "ifnone", "incdir", "include", "initial", "inout", "input", "instance",
    "integer", "join", "large", "liblist", "library", "localparam", "macromodule", "medium", "module", "nand",
    "negedge", "nmos", "nor", "noshowcancelled", "not", "notif0", "notif1", "or", "output", "parameter",
    "pmos", "posedge", "primitive", "pull0", "pull1", "pulldown", "pullup", "pulsestyle_ondetect",
    "pulsestyle_onevent", "rcmos", "real", "realtime", "reg", "release", "repeat", "rnmos", "rpmos", "rtran",
    "rtranif0", "rtranif1", "scalared", "showcancelled", "signed", "small", "specify", "specparam", "strong0",
    "strong1", "supply0", "supply1", "table", "task", "time", "tran", "tranif0", "tranif1", "tri", "tri0",
    "tri1", "triand", "trior", "trireg", "unsigned", "use", "vectored", "wait", "wand", "weak0", "weak1",
    "while", "wire", "wor", "xnor", "xor",
};

// 1364-2001-noconfig: 113 words.
constexpr std::string_view kVersion2Words[] = {
    "always", "and", "assign", "automatic", "begin", "buf", "bufif0", "bufif1", "case", "casex", "casez",
    "cmos", "deassign", "default", "defparam", "disable", "edge", "else", "end", "endcase", "endfunction",
    "endgenerate", "endmodule", "endprimitive", "endspecify", "endtable", "endtask", "event", "for", "force",
    "forever", "fork", "function", "generate", "genvar", "highz0", "highz1", "if", "ifnone", "initial",
    "inout", "input", "integer", "join", "large", "localparam", "macromodule", "medium", "module", "nand",
    "negedge", "nmos", "nor", "noshowcancelled", "not", "notif0", "notif1", "or", "output", "parameter",
    "pmos", "posedge", "primitive", "pull0", "pull1", "pulldown", "pullup", "pulsestyle_ondetect",
    "pulsestyle_onevent", "rcmos", "real", "realtime", "reg", "release", "repeat", "rnmos", "rpmos", "rtran",
    "rtranif0", "rtranif1", "scalared", "showcancelled", "signed", "small", "specify", "specparam", "strong0",
    "strong1", "supply0", "supply1", "table", "task", "time", "tran", "tranif0", "tranif1", "tri", "tri0",
    "tri1", "triand", "trior", "trireg", "unsigned", "vectored", "wait", "wand", "weak0", "weak1", "while",
    "wire", "wor", "xnor", "xor",
};

// 1364-2005: 124 words.
constexpr std::string_view kVersion3Words[] = {
    "always", "and", "assign", "automatic", "begin", "buf", "bufif0", "bufif1", "case", "casex", "casez",
    "cell", "cmos", "config", "deassign", "default", "defparam", "design", "disable", "edge", "else", "end",
    "endcase", "endconfig", "endfunction", "endgenerate", "endmodule", "endprimitive", "endspecify",
    "endtable", "endtask", "event", "for", "force", "forever", "fork", "function", "generate", "genvar",
    "highz0", "highz1", "if", "ifnone", "incdir", "include", "initial", "inout", "input", "instance",
    "integer", "join", "large", "liblist", "library", "localparam", "macromodule", "medium", "module", "nand",
    "negedge", "nmos", "nor", "noshowcancelled", "not", "notif0", "notif1", "or", "output", "parameter",
    "pmos", "posedge", "primitive", "pull0", "pull1", "pulldown", "pullup", "pulsestyle_ondetect",
    "pulsestyle_onevent", "rcmos", "real", "realtime", "reg", "release", "repeat", "rnmos", "rpmos", "rtran",
    "rtranif0", "rtranif1", "scalared", "showcancelled", "signed", "small", "specify", "specparam", "strong0",
    "strong1", "supply0", "supply1", "table", "task", "time", "tran", "tranif0", "tranif1", "tri", "tri0",
    "tri1", "triand", "trior", "trireg", "unsigned", "use", "uwire", "vectored", "wait", "wand", "weak0",
    "weak1", "while", "wire", "wor", "xnor", "xor",
};

// 1800-2005: 221 words.
constexpr std::string_view kVersion4Words[] = {
    "alias", "always", "always_comb", "always_ff", "always_latch", "and", "assert", "assign", "assume",
    "automatic", "before", "begin", "bind", "bins", "binsof", "bit", "break", "buf", "bufif0", "bufif1",
    "byte", "case", "casex", "casez", "cell", "chandle", "class", "clocking", "cmos", "config", "const",
    "constraint", "context", "continue", "cover", "covergroup", "coverpoint", "cross", "deassign", "default",
    "defparam", "design", "disable", "dist", "do", "edge", "else", "end", "endcase", "endclass",
    "endclocking", "endconfig", "endfunction", "endgenerate", "endgroup", "endinterface", "endmodule",
    "endpackage", "endprimitive", "endprogram", "endproperty", "endsequence", "endspecify", "endtable",
    "endtask", "enum", "event", "expect", "export", "extends", "extern", "final", "first_match", "for",
    "force", "foreach", "forever", "fork", "forkjoin", "function", "generate", "genvar", "highz0", "highz1",
    "if", "iff", "ifnone", "ignore_bins", "illegal_bins", "import", "incdir", "include", "initial", "inout",
    "input", "inside", "instance", "int", "integer", "interface", "intersect", "join", "join_any",
    "join_none", "large", "liblist", "library", "local", "localparam", "logic", "longint", "macromodule",
    "matches", "medium", "modport", "module", "nand", "negedge", "new", "nmos", "nor", "noshowcancelled",
    "not", "notif0", "notif1", "null", "or", "output", "package", "packed", "parameter", "pmos", "posedge",
    "primitive", "priority", "program", "property", "protected", "pull0", "pull1", "pulldown", "pullup",
    "pulsestyle_ondetect", "pulsestyle_onevent", "pure", "rand", "randc", "randcase", "randsequence", "rcmos",
    "real", "realtime", "ref", "reg", "release", "repeat", "return", "rnmos", "rpmos", "rtran", "rtranif0",
    "rtranif1", "scalared", "sequence", "shortint", "shortreal", "showcancelled", "signed", "small", "solve",
    "specify", "specparam", "static", "string", "strong0", "strong1", "struct", "super", "supply0", "supply1",
    "table", "tagged", "task", "this", "throughout", "time", "timeprecision", "timeunit", "tran", "tranif0",
    "tranif1", "tri", "tri0", "tri1", "triand", "trior", "trireg", "type", "typedef", "union", "unique",
    "unsigned", "use", "uwire", "var", "vectored", "virtual", "void", "wait", "wait_order", "wand", "weak0",
    "weak1", "while", "wildcard", "wire", "with", "within", "wor", "xnor", "xor",
};

// 1800-2009: 244 words.
constexpr std::string_view kVersion5Words[] = {
    "accept_on", "alias", "always", "always_comb", "always_ff", "always_latch", "and", "assert", "assign",
    "assume", "automatic", "before", "begin", "bind", "bins", "binsof", "bit", "break", "buf", "bufif0",
    "bufif1", "byte", "case", "casex", "casez", "cell", "chandle", "checker", "class", "clocking", "cmos",
    "config", "const", "constraint", "context", "continue", "cover", "covergroup", "coverpoint", "cross",
    "deassign", "default", "defparam", "design", "disable", "dist", "do", "edge", "else", "end", "endcase",
    "endchecker", "endclass", "endclocking", "endconfig", "endfunction", "endgenerate", "endgroup",
    "endinterface", "endmodule", "endpackage", "endprimitive", "endprogram", "endproperty", "endsequence",
    "endspecify", "endtable", "endtask", "enum", "event", "eventually", "expect", "export", "extends",
    "extern", "final", "first_match", "for", "force", "foreach", "forever", "fork", "forkjoin", "function",
    "generate", "genvar", "global", "highz0", "highz1", "if", "iff", "ifnone", "ignore_bins", "illegal_bins",
    "implies", "import", "incdir", "include", "initial", "inout", "input", "inside", "instance", "int",
    "integer", "interface", "intersect", "join", "join_any", "join_none", "large", "let", "liblist",
    "library", "local", "localparam", "logic", "longint", "macromodule", "matches", "medium", "modport",
    "module", "nand", "negedge", "new", "nexttime", "nmos", "nor", "noshowcancelled", "not", "notif0",
    "notif1", "null", "or", "output", "package", "packed", "parameter", "pmos", "posedge", "primitive",
    "priority", "program", "property", "protected", "pull0", "pull1", "pulldown", "pullup",
    "pulsestyle_ondetect", "pulsestyle_onevent", "pure", "rand", "randc", "randcase", "randsequence", "rcmos",
    "real", "realtime", "ref", "reg", "reject_on", "release", "repeat", "restrict", "return", "rnmos",
    "rpmos", "rtran", "rtranif0", "rtranif1", "s_always", "s_eventually", "s_nexttime", "s_until",
    "s_until_with", "scalared", "sequence", "shortint", "shortreal", "showcancelled", "signed", "small",
    "solve", "specify", "specparam", "static", "string", "strong", "strong0", "strong1", "struct", "super",
    "supply0", "supply1", "sync_accept_on", "sync_reject_on", "table", "tagged", "task", "this", "throughout",
    "time", "timeprecision", "timeunit", "tran", "tranif0", "tranif1", "tri", "tri0", "tri1", "triand",
    "trior", "trireg", "type", "typedef", "union", "unique", "unique0", "unsigned", "until", "until_with",
    "untyped", "use", "uwire", "var", "vectored", "virtual", "void", "wait", "wait_order", "wand", "weak",
    "weak0", "weak1", "while", "wildcard", "wire", "with", "within", "wor", "xnor", "xor",
};

// 1800-2012: 248 words.
constexpr std::string_view kVersion6Words[] = {
    "accept_on", "alias", "always", "always_comb", "always_ff", "always_latch", "and", "assert", "assign",
    "assume", "automatic", "before", "begin", "bind", "bins", "binsof", "bit", "break", "buf", "bufif0",
    "bufif1", "byte", "case", "casex", "casez", "cell", "chandle", "checker", "class", "clocking", "cmos",
    "config", "const", "constraint", "context", "continue", "cover", "covergroup", "coverpoint", "cross",
    "deassign", "default", "defparam", "design", "disable", "dist", "do", "edge", "else", "end", "endcase",
    "endchecker", "endclass", "endclocking", "endconfig", "endfunction", "endgenerate", "endgroup",
    "endinterface", "endmodule", "endpackage", "endprimitive", "endprogram", "endproperty", "endsequence",
    "endspecify", "endtable", "endtask", "enum", "event", "eventually", "expect", "export", "extends",
    "extern", "final", "first_match", "for", "force", "foreach", "forever", "fork", "forkjoin", "function",
    "generate", "genvar", "global", "highz0", "highz1", "if", "iff", "ifnone", "ignore_bins", "illegal_bins",
    "implements", "implies", "import", "incdir", "include", "initial", "inout", "input", "inside", "instance",
    "int", "integer", "interconnect", "interface", "intersect", "join", "join_any", "join_none", "large",
    "let", "liblist", "library", "local", "localparam", "logic", "longint", "macromodule", "matches",
    "medium", "modport", "module", "nand", "negedge", "nettype", "new", "nexttime", "nmos", "nor",
    "noshowcancelled", "not", "notif0", "notif1", "null", "or", "output", "package", "packed", "parameter",
    "pmos", "posedge", "primitive", "priority", "program", "property", "protected", "pull0", "pull1",
    "pulldown", "pullup", "pulsestyle_ondetect", "pulsestyle_onevent", "pure", "rand", "randc", "randcase",
    "randsequence", "rcmos", "real", "realtime", "ref", "reg", "reject_on", "release", "repeat", "restrict",
    "return", "rnmos", "rpmos", "rtran", "rtranif0", "rtranif1", "s_always", "s_eventually", "s_nexttime",
    "s_until", "s_until_with", "scalared", "sequence", "shortint", "shortreal", "showcancelled", "signed",
    "small", "soft", "solve", "specify", "specparam", "static", "string", "strong", "strong0", "strong1",
    "struct", "super", "supply0", "supply1", "sync_accept_on", "sync_reject_on", "table", "tagged", "task",
    "this", "throughout", "time", "timeprecision", "timeunit", "tran", "tranif0", "tranif1", "tri", "tri0",
    "tri1", "triand", "trior", "trireg", "type", "typedef", "union", "unique", "unique0", "unsigned", "until",
    "until_with", "untyped", "use", "uwire", "var", "vectored", "virtual", "void", "wait", "wait_order",
    "wand", "weak", "weak0", "weak1", "while", "wildcard", "wire", "with", "within", "wor", "xnor", "xor",
};

// 1800-2017: 248 words.
constexpr std::string_view kVersion7Words[] = {
    "accept_on", "alias", "always", "always_comb", "always_ff", "always_latch", "and", "assert", "assign",
    "assume", "automatic", "before", "begin", "bind", "bins", "binsof", "bit", "break", "buf", "bufif0",
    "bufif1", "byte", "case", "casex", "casez", "cell", "chandle", "checker", "class", "clocking", "cmos",
    "config", "const", "constraint", "context", "continue", "cover", "covergroup", "coverpoint", "cross",
    "deassign", "default", "defparam", "design", "disable", "dist", "do", "edge", "else", "end", "endcase",
    "endchecker", "endclass", "endclocking", "endconfig", "endfunction", "endgenerate", "endgroup",
    "endinterface", "endmodule", "endpackage", "endprimitive", "endprogram", "endproperty", "endsequence",
    "endspecify", "endtable", "endtask", "enum", "event", "eventually", "expect", "export", "extends",
    "extern", "final", "first_match", "for", "force", "foreach", "forever", "fork", "forkjoin", "function",
    "generate", "genvar", "global", "highz0", "highz1", "if", "iff", "ifnone", "ignore_bins", "illegal_bins",
    "implements", "implies", "import", "incdir", "include", "initial", "inout", "input", "inside", "instance",
    "int", "integer", "interconnect", "interface", "intersect", "join", "join_any", "join_none", "large",
    "let", "liblist", "library", "local", "localparam", "logic", "longint", "macromodule", "matches",
    "medium", "modport", "module", "nand", "negedge", "nettype", "new", "nexttime", "nmos", "nor",
    "noshowcancelled", "not", "notif0", "notif1", "null", "or", "output", "package", "packed", "parameter",
    "pmos", "posedge", "primitive", "priority", "program", "property", "protected", "pull0", "pull1",
    "pulldown", "pullup", "pulsestyle_ondetect", "pulsestyle_onevent", "pure", "rand", "randc", "randcase",
    "randsequence", "rcmos", "real", "realtime", "ref", "reg", "reject_on", "release", "repeat", "restrict",
    "return", "rnmos", "rpmos", "rtran", "rtranif0", "rtranif1", "s_always", "s_eventually", "s_nexttime",
    "s_until", "s_until_with", "scalared", "sequence", "shortint", "shortreal", "showcancelled", "signed",
    "small", "soft", "solve", "specify", "specparam", "static", "string", "strong", "strong0", "strong1",
    "struct", "super", "supply0", "supply1", "sync_accept_on", "sync_reject_on", "table", "tagged", "task",
    "this", "throughout", "time", "timeprecision", "timeunit", "tran", "tranif0", "tranif1", "tri", "tri0",
    "tri1", "triand", "trior", "trireg", "type", "typedef", "union", "unique", "unique0", "unsigned", "until",
    "until_with", "untyped", "use", "uwire", "var", "vectored", "virtual", "void", "wait", "wait_order",
    "wand", "weak", "weak0", "weak1", "while", "wildcard", "wire", "with", "within", "wor", "xnor", "xor",
};
// clang-format on

constexpr std::array<std::span<const std::string_view>, kVersionCount> kTables = {
    kVersion0Words, kVersion1Words, kVersion2Words, kVersion3Words,
    kVersion4Words, kVersion5Words, kVersion6Words, kVersion7Words,
};

// Indexed by version number, in the order of kTables. The counts are written out apart from the
// tables so that a word dropped from or added to one of them by accident stops the build; a
// deliberate change has to be made in both places.
constexpr std::array<std::size_t, kVersionCount> kTableSizes = {102, 123, 113, 124, 221, 244, 248, 248};

// Compares counts alone, so a misspelt word passes here. index_matches_tables below catches that
// case when the misspelling is not in the 1800-2017 list; one listed word standing in place of
// another passes both.
constexpr bool tables_have_expected_sizes() {
  for (int v = 0; v < kVersionCount; ++v) {
    if (kTables[v].size() != kTableSizes[v]) return false;
  }
  return true;
}
// Evaluated while compiling, so a wrong count is a build error and costs nothing at run time.
static_assert(tables_have_expected_sizes());

// Every table is a subset of the 1800-2017 one, so a single open-addressed hash set over those words,
// each slot carrying one bit per version that reserves the word, answers for every version in one probe
// sequence. Built at compile time; 248 words in 1024 slots keep probe sequences short.
constexpr std::size_t kSlotCount = 1024;
// The mask stands for a modulo only because kSlotCount is a power of two: after slot 1023, (1023 +
// 1) & 1023 gives 0 and the probing goes on from the start. Another size must be a power of two as
// well.
constexpr std::size_t kSlotMask = kSlotCount - 1;

// One entry of the hash set. It holds an index instead of the text, which keeps it small, and its
// length lets a lookup pass over most other words without reading their characters.
struct Slot {
  // This is the only sign of an empty slot, since the zero in `word` is also the valid index of
  // "accept_on". Test it before trusting the other two fields.
  std::uint8_t length = 0;    // 0 marks an empty slot; no reserved word is empty
  // "soft", reserved by versions 6 and 7, has 0xC0. "config" has 0xFA: versions 1 and 3 to 7
  // reserve it, but 2, the noconfig one, does not. A later version therefore need not reserve all
  // that an earlier one does, and a single "since version" number could not replace the bits.
  std::uint8_t versions = 0;  // bit v set when version v reserves the word
  // Refers to the 1800-2017 table whatever version is asked about, so that table's order may
  // change freely: the index is rebuilt with it.
  std::uint16_t word = 0;     // index into kVersion7Words
};

// With a ninth version, 1u << 8 narrowed to eight bits would be 0 and its words would lose their
// mark, so `versions` must be widened first.
static_assert(kVersionCount <= 8, "Slot::versions holds one bit per version");

// Derived from the table so that a longer new word moves the limit by itself. At present the
// longest is "pulsestyle_ondetect" with 19 characters.
constexpr std::size_t max_word_length() {
  std::size_t longest = 0;
  for (std::string_view w : kVersion7Words) longest = w.size() > longest ? w.size() : longest;
  return longest;
}
// Serves twice: is_keyword refuses longer words by it, and Shapes has one row for each length up
// to it. The two must stay the same number, or a length let through could index past the last row.
constexpr std::size_t kMaxWordLength = max_word_length();
// build_index narrows lengths to eight bits; a word of 256 characters would be stored with length
// 0 and read as an empty slot.
static_assert(kMaxWordLength <= UINT8_MAX);

// The length and four bytes (the first two, the middle and the last one) mixed: no loop over the word,
// and the reserved words that share all five are few, so probe sequences stay short.
constexpr std::uint32_t hash_word(std::string_view word) {
  // The word must not be empty: the first and last byte are read without a test. is_keyword
  // refuses empty words before it hashes, and all_begin_lowercase keeps them out of the tables.
  const std::size_t n = word.size();
  const auto at = [&](std::size_t i) {
    // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended over the
    // other fields of the hash.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(word[i]));
  };
  // Packs one value per byte: the length lowest, then the first, second and last byte. "if" gives
  // 0x66666902: length 2, 'i' (0x69), 'f' as the second byte and 'f' again as the last. A word of
  // one letter uses its first byte in place of the missing second.
  const std::uint32_t h =
      static_cast<std::uint32_t>(n) | at(0) << 8 | at(n > 1 ? 1 : 0) << 16 | at(n - 1) << 24;
  // The products wrap modulo 2^32, which is well defined for unsigned values. The low bits of a
  // product depend only on the low bits of its factors, so the upper half is returned, where more
  // of the word has been mixed in; callers mask it down to a slot number.
  return ((h ^ at(n / 2) * 0x9E3779B1u) * 0x85EBCA77u) >> 16;
}

// The slot holding `word`, or kSlotCount when it is not a 1800-2017 word.
constexpr std::size_t find_slot(const std::array<Slot, kSlotCount>& slots, std::string_view word) {
  // Linear probing from the word's home slot. The loop has no count of its own: it ends because
  // 248 words leave most of the 1024 slots empty, so a table filled completely would make it run
  // forever on an unknown word.
  for (std::size_t at = hash_word(word) & kSlotMask;; at = (at + 1) & kSlotMask) {
    // Words are placed in the first free slot of their sequence and none is ever removed, so an
    // empty slot proves that the word stands nowhere further on.
    if (slots[at].length == 0) return kSlotCount;
    // Different words can share a slot sequence, so only the full text decides.
    if (kVersion7Words[slots[at].word] == word) return at;
  }
}

// Works in two passes: the first gives every 1800-2017 word its slot, the second finds those slots
// again to set the version bits. The second needs the first complete, since find_slot takes an
// empty slot as proof of absence.
constexpr std::array<Slot, kSlotCount> build_index() {
  std::array<Slot, kSlotCount> slots{};
  for (std::size_t i = 0; i < std::size(kVersion7Words); ++i) {
    // Starts where find_slot starts and steps as it does; if the two sequences differed, words
    // would be stored where no lookup finds them.
    std::size_t at = hash_word(kVersion7Words[i]) & kSlotMask;
    while (slots[at].length != 0) at = (at + 1) & kSlotMask;
    // Storing the length is also what marks the slot as taken for the words that follow.
    slots[at].length = static_cast<std::uint8_t>(kVersion7Words[i].size());
    slots[at].word = static_cast<std::uint16_t>(i);
  }
  // The 1800-2017 table takes part as version 7 like the others, so its words get their own bit
  // here and not in the first pass.
  for (int v = 0; v < kVersionCount; ++v) {
    for (std::string_view w : kTables[v]) {
      std::size_t at = find_slot(slots, w);
      // A word missing from the 1800-2017 list is passed over here, and one listed twice in a
      // table sets the same bit again. Either leaves fewer bits than table entries, which
      // index_matches_tables turns into a build error.
      if (at != kSlotCount) slots[at].versions |= static_cast<std::uint8_t>(1u << v);
    }
  }
  return slots;
}

// A constant that is never written at run time, so all threads can read it without a lock and no
// order of static initialisation matters.
constexpr std::array<Slot, kSlotCount> kIndex = build_index();

// The longest probe sequence of a reserved word: the slots looked at before its own.
constexpr std::size_t longest_probe() {
  // Measured on the finished index, since the distance of a word depends on those placed before it
  // as well as on its own hash.
  std::size_t longest = 0;
  for (std::string_view w : kVersion7Words) {
    std::size_t probes = 0;
    // Ends because build_index has given each of these words a slot. An empty slot on the way
    // would read as word 0, "accept_on", which is placed first and so sits in its home slot with 0
    // probes.
    for (std::size_t at = hash_word(w) & kSlotMask; kVersion7Words[kIndex[at].word] != w;
         at = (at + 1) & kSlotMask)
      ++probes;
    longest = probes > longest ? probes : longest;
  }
  return longest;
}
// A reserved word is thus found within four slots. Should a new word break this, change the hash
// or the slot count. The bound does not cover other words, which are probed until an empty slot
// turns up.
static_assert(longest_probe() <= 3, "the hash spreads the reserved words");

// The index must give exactly the tables' answers: one set bit per table entry means no word is missing
// from the 1800-2017 list and none appears twice in a table.
constexpr bool index_matches_tables() {
  // Each table entry can set at most one new bit, so the bits never outnumber the entries, and
  // equal sums mean that every entry set a bit of its own. With the present tables both sums are
  // 1423.
  std::size_t bits = 0;
  std::size_t entries = 0;
  for (const Slot& slot : kIndex) {
    for (int v = 0; v < kVersionCount; ++v) bits += (slot.versions >> v) & 1u;
  }
  // Counts the tables as written, duplicates included, which is what makes a repeated word show up
  // as a difference.
  for (const auto& table : kTables) entries += table.size();
  return bits == entries;
}
static_assert(index_matches_tables());

// Most words asked about are names, which the index would hash and probe for nothing. Every reserved
// word begins with a lowercase letter; a bit per (length, first letter, class of the last byte) tells
// most names at once that no reserved word has their shape.
constexpr unsigned last_byte_class(char c) {
  // Gives 0 to 25 for a lowercase letter, 26 for any digit, 27 for "_" and 28 for the rest: 29
  // classes, which fit the 32 bits of a Shapes entry. No reserved word ends in class 27 or 28, so
  // names ending in "_", "$" or a capital always fail the shape test.
  if (c >= 'a' && c <= 'z') return static_cast<unsigned>(c - 'a');
  if (c >= '0' && c <= '9') return 26;
  return c == '_' ? 27 : 28;
}

// Both build_shapes, which subtracts 'a' from the first byte to get an index, and is_keyword,
// which refuses any other first byte unseen, rest on this.
constexpr bool all_begin_lowercase() {
  for (std::string_view w : kVersion7Words) {
    // The test for an empty word comes first because w[0] may not be read without it.
    if (w.empty() || w[0] < 'a' || w[0] > 'z') return false;
  }
  return true;
}
static_assert(all_begin_lowercase());

// The classes worked out once for all byte values, so that is_keyword needs one load in place of a
// chain of compares. The index must be an unsigned char, as a negative char would fall outside.
constexpr std::array<std::uint8_t, 256> kLastByteClass = [] {
  std::array<std::uint8_t, 256> t{};
  // Bytes from 0x80 up may turn negative in this cast, depending on the platform's char; they land
  // in class 28 either way.
  for (unsigned c = 0; c < 256; ++c) t[c] = static_cast<std::uint8_t>(last_byte_class(static_cast<char>(c)));
  return t;
}();

using Shapes = std::array<std::array<std::uint32_t, 26>, kMaxWordLength + 1>;
// Row by length, column by first letter, one bit per last-byte class; row 0 stays empty. "dist"
// sets bit 19 ('t') in shapes[4][3]. The 1800-2017 words contain those of every other version, so
// one set of shapes never refuses a word that some version reserves.
constexpr Shapes build_shapes() {
  Shapes shapes{};
  for (std::string_view w : kVersion7Words) shapes[w.size()][w[0] - 'a'] |= 1u << last_byte_class(w.back());
  return shapes;
}
// Can only rule words out. "data" stops here, as no reserved word of four letters goes from 'd' to
// 'a', while "dirt" has the shape of "dist" and must still be looked up in the index.
constexpr Shapes kShapes = build_shapes();

}  // namespace

// Returns the vector itself, not a copy, so changes made through the reference last. A caller can
// also put numbers in it that push_version would not, which is why is_keyword and keyword_table
// check their range.
std::vector<int>& version_stack() { return thread_versions(); }

// The text must equal one of kVersionTexts exactly, case and spaces included; any other text
// leaves the stack as it was, and the caller is not told.
void push_version(std::string_view text) {
  for (int v = 0; v < kVersionCount; ++v) {
    if (text == kVersionTexts[v]) {
      // The position in kVersionTexts becomes the version number, so that list must keep the order
      // of kTables and of the bits in Slot::versions.
      version_stack().push_back(v);
      return;
    }
  }
}

// Does nothing on an empty stack, where pop_back would be undefined behaviour; one pop too many
// therefore leaves the default version in force.
void pop_version() {
  std::vector<int>& stack = version_stack();
  if (!stack.empty()) stack.pop_back();
}

// The innermost version pushed, or kDefaultVersion while the stack is empty. The number is given
// as found, without a range check.
int current_version() {
  const std::vector<int>& stack = parser_state().versions;
  return stack.empty() ? kDefaultVersion : stack.back();
}

// Runs from the cheapest test to the dearest: length, first letter, shape, version, and only then
// the hash. The answer depends on the version in force, so the same word can get different answers
// at different places in a text.
bool is_keyword(std::string_view word) {
  const std::size_t n = word.size();
  // Has to stay the first test: word[0], word[n - 1] and the row kShapes[n] are in range only for
  // lengths from 1 to kMaxWordLength.
  if (n - 1 >= kMaxWordLength) return false;  // empty (n - 1 wraps) or longer than every reserved word
  // Unsigned, so bytes below 'a' wrap to large numbers and the one compare that follows refuses
  // both sides: 'A' wraps, and '{' gives 26.
  const unsigned first = static_cast<unsigned char>(word[0]) - unsigned{'a'};
  if (first >= 26) return false;
  // Needs no version, so most names are refused before the thread's state is read.
  if (!((kShapes[n][first] >> kLastByteClass[static_cast<unsigned char>(word[n - 1])]) & 1u)) return false;
  // A number outside 0..7 only arrives through a caller writing the stack directly; it reserves nothing.
  const unsigned version = static_cast<unsigned>(current_version());
  // A negative number becomes a large unsigned one, so this compare covers both ends and keeps the
  // shift by `version` below within the eight bits.
  if (version >= static_cast<unsigned>(kVersionCount)) return false;
  // The same probe sequence as in find_slot, written out here to compare lengths before any text
  // is read.
  for (std::size_t at = hash_word(word) & kSlotMask;; at = (at + 1) & kSlotMask) {
    const Slot& slot = kIndex[at];
    // End of the sequence: the word has the shape of a reserved one but is a plain name in every
    // version.
    if (slot.length == 0) return false;
    // The equal lengths make a match of the beginning a match of the whole word; without them
    // "strong" could be taken for "strong0".
    if (slot.length == word.size() && begins_with(word, kVersion7Words[slot.word])) {
      // Final even when the bit is clear, since a word has only one slot. "soft" with bits 0xC0
      // gives 0 under version 5, where it is an ordinary name, and 1 under version 6.
      return ((slot.versions >> version) & 1u) != 0;
    }
  }
}

// The span points into constant tables that live as long as the program, so callers may keep it. A
// number that is no version gives an empty span, in line with is_keyword, which reserves nothing
// there.
std::span<const std::string_view> keyword_table(int version) {
  if (version < 0 || version >= kVersionCount) return {};
  return kTables[version];
}

}  // namespace ostrel::parser
