// Block item declarations: the declarations at the head of a procedural scope, each after its own
// attribute instances.
#include "behavioral_statements/statement_shapes.hpp"
#include "framework/fast_path.hpp"
#include "framework/parser.hpp"
#include "general/identifiers.hpp"
#include "source_text/leading_keyword.hpp"

namespace ostrel::parser {

// block_item_declaration ::= { attribute_instance } data_declaration
//   | { attribute_instance } local_parameter_declaration ;
//   | { attribute_instance } parameter_declaration ;
//   | { attribute_instance } let_declaration
// Each form reads the attributes itself; after the first form they come from the memo table.
namespace {

PResult<BlockItemDeclaration> block_item_declaration_generic(Span s) {
  Choice<BlockItemDeclaration> c(s);
  if (c.alt_union(&block_item_declaration_data)) return c.done();
  if (c.alt_union(&block_item_declaration_local_parameter)) return c.done();
  if (c.alt_union(&block_item_declaration_parameter)) return c.done();
  if (c.alt_union(&block_item_declaration_let)) return c.done();
  return c.fail();
}

// Whether a reserved word begins a statement, or closes a list of them, and begins no declaration: no
// data type, qualifier ("const", "var", a lifetime), "typedef", "import", "nettype", "localparam",
// "parameter", "let" nor attribute. Where one stands, every form meets it as its first token: the
// keyword forms and the data type's keywords fail at its start, and each name form (a type name, the
// variable name after an implicit type) refuses it just after it.
bool begins_no_declaration(std::string_view word) noexcept {
  static constexpr std::string_view kWords[] = {
      "this",    "super",       "foreach", "for",     "forever",  "repeat",  "while", "do",       "return",
      "break",   "continue",    "if",      "case",    "casex",    "casez",   "begin", "fork",     "wait",
      "disable", "assign",      "force",   "release", "deassign", "end",     "join",  "join_any", "join_none",
      "endtask", "endfunction", "endcase", "unique",  "unique0",  "priority"};
  return is_one_of(word, kWords);
}

// What follows a plain name (shapes::starts_with_plain_name) where a statement goes on and no
// declaration can: "=" (not "=="), "<=", "+=", "-=", "++", "--", ".", ";" or a call's "(". A type read
// from the name ends at it (its dimensions, parameters and scope would need "[", "#" or "::"), where the
// variable name is refused. With the empty implicit type the variable name is the name itself, which
// that lookahead takes (with its "=" and right side where "=" follows), but an implicit type stands only
// after "var" or a lifetime, which are absent: that form fails at the start. The other forms need a
// reserved word or "(*" first. So the failure is at the start, and the furthest refusal is the
// lookahead's, or the variable name's just after the name.
bool statement_after_name(std::string_view after) noexcept {
  if (after.starts_with("==")) return false;
  if (after.starts_with('(')) return shapes::byte_after_blanks(after, 1) != '*';
  return after.starts_with('=') || after.starts_with("<=") || after.starts_with("+=") ||
         after.starts_with("-=") || after.starts_with("++") || after.starts_with("--") ||
         after.starts_with('.') || after.starts_with(';');
}

// The text after the word that t starts with and the blanks after it.
std::string_view after_word(std::string_view t) noexcept {
  size_t n = shapes::word_length(t);
  while (n < t.size() && is_blank(t[n])) ++n;
  return t.substr(n);
}

// The failure of every form before a statement that starts with lvalue and a plain "=" (the right side
// starting no "new" nor class scope, which the class form would take): the name forms end where "="
// stands (a variable name would be needed there, or after the type read from the lvalue's name and
// selects), but the implicit type's lookahead reads the variable name with those selects as its
// dimensions and the right side as its value, and after it tests that no "=" follows. The expression is
// read here, at the place where that value and the statement's right side read it, so that the
// refusals noted are the lookahead's. Where it fails, or "=" follows it (which the lookahead refuses),
// the generic body runs.
[[gnu::noinline]] PResult<BlockItemDeclaration> refused_before_right_side(Span s, Span lvalue_end) {
  PResult<Symbol> eq = symbol(lvalue_end, "=");
  if (!eq.ok()) return eq.recoverable() ? block_item_declaration_generic(s) : eq.take_failure();
  PResult<Expression> value = expression(eq.rest());
  if (!value.ok()) return value.recoverable() ? block_item_declaration_generic(s) : value.take_failure();
  if (value.rest().rest.starts_with('=')) return block_item_declaration_generic(s);
  note_refusal(value.rest(), TriedItem::symbol("="));
  return fail(s, EntryKind::Refused);
}

// Whether the text just past a lvalue is a plain "=" whose right side starts no control, "new" or class
// scope (shapes::may_start_control_or_new).
bool plain_equals(std::string_view after) noexcept {
  return after.starts_with('=') && !after.starts_with("==") &&
         !shapes::may_start_control_or_new(after.substr(1));
}

PResult<BlockItemDeclaration> refused_after_name(const Span& s) {
  PResult<Identifier> name = simple_identifier_token(s);
  if (!name.ok()) return block_item_declaration_generic(s);
  if (plain_equals(name.rest().rest)) return refused_before_right_side(s, name.rest());
  if (name.rest().rest.starts_with('=')) {
    PResult<VariableDeclAssignment> lookahead = variable_decl_assignment(s);
    // Where it fails, the implicit type's failure is its own, past the start.
    if (!lookahead.ok())
      return lookahead.recoverable() ? block_item_declaration_generic(s) : lookahead.take_failure();
  }
  note_refusal(name.rest(), TriedItem::token(kIdentifierToken));
  return fail(s, EntryKind::Refused);
}

// A plain name and "[": the lvalue that a statement reads there (a name without scope and its selects)
// and then "<=" or a plain "=". A type read from the name takes its packed dimensions from those selects
// at most and then needs the variable name where the lvalue ends; the implicit type needs "var" or a
// lifetime, so the data declaration fails at the start, and the other forms need a reserved word or
// "(*" first. The implicit type's lookahead reads the name with those selects as its dimensions, and
// before "<=" refuses what stands there, as the variable name after the type does; before "=" it reads
// the value too (refused_before_right_side). Where the lookahead's dimensions end short of the lvalue
// (inside a select that the lvalue reads whole, "+:" or "-:", or before a member after a select), the
// refusal noted here lies past the lookahead's but not past the statement's, which reads the same lvalue
// and what follows it. Any other lvalue, or another token after it, goes to the generic body.
PResult<BlockItemDeclaration> refused_after_selects(const Span& s) {
  PResult<VariableLvalue> lvalue = variable_lvalue(s);
  if (!lvalue.ok() && !lvalue.recoverable()) return lvalue.take_failure();
  if (!shapes::plain_lvalue(lvalue)) return block_item_declaration_generic(s);
  const std::string_view after = lvalue.rest().rest;
  if (plain_equals(after)) return refused_before_right_side(s, lvalue.rest());
  if (!after.starts_with("<=")) return block_item_declaration_generic(s);
  note_refusal(lvalue.rest(), TriedItem::token(kIdentifierToken));
  return fail(s, EntryKind::Refused);
}

}  // namespace

OSTREL_RULE(BlockItemDeclaration, block_item_declaration, kFirstDataType | FirstSet("(")) {
  if (const std::string_view word = leading_keyword(s); !word.empty() && begins_no_declaration(word)) {
    return with_fast_path<BlockItemDeclaration>(
        "block_item_declaration", s,
        [n = word.size()](Span at) -> PResult<BlockItemDeclaration> { return reserved_word_refusal(at, n); },
        &block_item_declaration_generic);
  }
  // A system name ("$" and a word, neither "$unit" nor "$root") begins no type and no declaration: every
  // form refuses it where it starts.
  if (shapes::system_name_length(s.rest) != 0) {
    return with_fast_path<BlockItemDeclaration>(
        "block_item_declaration", s,
        [](Span at) -> PResult<BlockItemDeclaration> {
          note_refusal(at, TriedItem::token(kIdentifierToken));
          return fail(at, EntryKind::Refused);
        },
        &block_item_declaration_generic);
  }
  if (shapes::starts_with_plain_name(s.rest)) {
    const std::string_view after = after_word(s.rest);
    PResult<BlockItemDeclaration> (*fast)(const Span&) = statement_after_name(after) ? &refused_after_name
                                                         : after.starts_with('[')    ? &refused_after_selects
                                                                                     : nullptr;
    if (fast)
      return with_fast_path<BlockItemDeclaration>("block_item_declaration", s, fast,
                                                  &block_item_declaration_generic);
  }
  return block_item_declaration_generic(s);
}

// { attribute_instance } data_declaration
OSTREL_GUARDED_CASE_RULE(BlockItemDeclaration, BlockItemDeclarationData, block_item_declaration_data,
                         kFirstDataType | FirstSet("(")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(decl, data_declaration(s));
  return ok(s, BlockItemDeclarationData(std::move(attrs), std::move(decl)));
}

// { attribute_instance } local_parameter_declaration ;
OSTREL_CASE_RULE(BlockItemDeclaration, BlockItemDeclarationLocalParameter,
                 block_item_declaration_local_parameter, FirstSet("(l")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(decl, local_parameter_declaration(s));
  OSTREL_TRY(semicolon, symbol(s, ";"));
  return ok(s, BlockItemDeclarationLocalParameter(std::move(attrs), std::move(decl), std::move(semicolon)));
}

// { attribute_instance } parameter_declaration ;
OSTREL_CASE_RULE(BlockItemDeclaration, BlockItemDeclarationParameter, block_item_declaration_parameter,
                 FirstSet("(p")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(decl, parameter_declaration(s));
  OSTREL_TRY(semicolon, symbol(s, ";"));
  return ok(s, BlockItemDeclarationParameter(std::move(attrs), std::move(decl), std::move(semicolon)));
}

// { attribute_instance } let_declaration
OSTREL_CASE_RULE(BlockItemDeclaration, BlockItemDeclarationLet, block_item_declaration_let, FirstSet("(l")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(decl, let_declaration(s));
  return ok(s, BlockItemDeclarationLet(std::move(attrs), std::move(decl)));
}

}  // namespace ostrel::parser
