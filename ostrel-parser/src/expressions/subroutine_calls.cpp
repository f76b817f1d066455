// Task, function, system and method calls, their roots, bodies and argument lists, and the built-in
// array and randomize methods.
#include "behavioral_statements/statement_shapes.hpp"
#include "expressions/name_primary.hpp"
#include "framework/fast_path.hpp"
#include "framework/parser.hpp"
#include "general/identifiers.hpp"
#include "source_text/leading_keyword.hpp"

namespace ostrel::parser {

namespace {

constexpr CharSet kNotMethodName(".[");
// What may make a call's result the root of a method call or a sequence instance: ".", "[" and "(".
constexpr CharSet kCallGoesOn(".[(");
// What may make a called name go on past its first word: a step, a select or a scope.
constexpr CharSet kNameGoesOn(".[:#");

PResult<HierarchicalTfIdentifier> hierarchical_tf_identifier(Span s) {
  return map(s, &hierarchical_identifier,
             [](HierarchicalIdentifier id) { return HierarchicalTfIdentifier(std::move(id)); });
}

PResult<Opt<Expression>> optional_expression(Span s) { return optional(s, &expression); }

// An optional argument of a system call, never a type reference alone: that is the data type form.
PResult<Opt<Expression>> optional_system_argument(Span s) { return optional(s, &expression_not_bare_type); }

// The package-scope form of a called name, or its class-scope form where the package-scope form leaves
// "::" or "#" unread and the class scope reads the name further: C::type_id::create, C#(T)::f.
PResult<PsOrHierarchicalTfIdentifier> package_or_class_scoped_tf_identifier(Span s) {
  auto scoped = ps_or_hierarchical_tf_identifier_package_scope(s);
  if (!scoped.ok() || !(scoped.rest().rest.starts_with("::") || scoped.rest().rest.starts_with('#'))) {
    return scoped;
  }
  return further_of(std::move(scoped), ps_or_hierarchical_tf_identifier_class_scope(s));
}

// name { attribute_instance } [ ( list_of_arguments ) ], as R: a call by name.
template <class R, class F>
PResult<R> named_call_form(Span s, F&& name) {
  OSTREL_TRY(id, name(s));
  OSTREL_MANY(attrs, &operand_attribute_instance);
  OSTREL_OPT(args, in_paren(&list_of_arguments));
  return ok(s, R(std::move(id), std::move(attrs), std::move(args)));
}

using NamedArgument = Tuple<Symbol, Symbol, Identifier, Paren<Opt<Expression>>>;

// , . name ( [ expression ] )
PResult<NamedArgument> named_argument(Span s) {
  OSTREL_TRY(comma, symbol(s, ","));
  OSTREL_TRY(dot, symbol(s, "."));
  OSTREL_TRY(name, identifier(s));
  OSTREL_TRY(expr, paren(s, &optional_expression));
  return ok(s, NamedArgument{std::move(comma), std::move(dot), std::move(name), std::move(expr)});
}

// A "," of the positional arguments: the one before a named argument belongs to that argument.
PResult<Symbol> positional_comma(Span s) {
  OSTREL_TRY(comma, symbol(s, ","));
  if (auto dot = not_ahead(s, sym(".")); !dot.ok()) return dot.take_failure();
  return ok(s, std::move(comma));
}

// A "," of a system call's expressions: the one before a clocking event belongs to the event.
PResult<Symbol> expression_comma(Span s) {
  OSTREL_TRY(comma, symbol(s, ","));
  if (auto event = not_ahead(s, &clocking_event); !event.ok()) return event.take_failure();
  return ok(s, std::move(comma));
}

// , [ clocking_event ]
PResult<Tuple<Symbol, Opt<ClockingEvent>>> event_tail(Span s) {
  return sequence(s, sym(","), [](Span s) { return optional(s, &clocking_event); });
}

// The places of a call's arguments from s to the ")" that ends them, each an argument read by `item` or
// nothing, as a list separated by ",": the list and the last place's end. Where a "," has a byte of
// `later` after it (where the list's separator refuses it: a later part of the arguments begins there)
// or neither "," nor ")" follows a place, `other_shape` is set and the failure is recoverable. The
// refusals lie where the list ends, before the ")", where the separator and the later part that the
// generic body tries there refuse it.
template <auto item>
PResult<List<Symbol, Opt<Expression>>> places_to_paren(Span s, CharSet later, bool& other_shape) {
  PResult<Opt<Expression>> first = item(s);
  if (!first.ok()) return first.take_failure();
  Span at = first.rest();
  Vec<Tuple<Symbol, Opt<Expression>>> rest;
  while (!at.rest.starts_with(')')) {
    if (!at.rest.starts_with(',')) {
      other_shape = true;
      return fail(at, EntryKind::Refused);
    }
    PResult<Symbol> comma = symbol(at, ",");
    if (!comma.ok()) {
      other_shape = comma.recoverable();
      return comma.take_failure();
    }
    if (const std::string_view after = comma.rest().rest;
        !after.empty() && later.has(static_cast<unsigned char>(after[0]))) {
      other_shape = true;
      return fail(at, EntryKind::Refused);
    }
    PResult<Opt<Expression>> place = item(comma.rest());
    if (!place.ok()) return place.take_failure();
    at = place.rest();
    rest.push_back(Tuple<Symbol, Opt<Expression>>{comma.take_node(), place.take_node()});
  }
  note_refusal(at, TriedItem::symbol(","));
  return ok(at, List<Symbol, Opt<Expression>>{first.take_node(), std::move(rest)});
}

using SystemExpressions = Tuple<List<Symbol, Opt<Expression>>, Opt<Tuple<Symbol, Opt<ClockingEvent>>>>;

// [ expression ] { , [ expression ] } [ , [ clocking_event ] ]
PResult<SystemExpressions> system_expressions_generic(Span s) {
  OSTREL_TRY(items, list(s, &expression_comma, &optional_system_argument));
  OSTREL_OPT(tail, &event_tail);
  return ok(s, SystemExpressions{std::move(items), std::move(tail)});
}

// The expressions up to the ")" with no clocking event after them (no "," has "@" after it):
// places_to_paren. Elsewhere the generic body.
PResult<SystemExpressions> system_expressions_fast(Span s) {
  bool other_shape = false;
  PResult<List<Symbol, Opt<Expression>>> items =
      places_to_paren<&optional_system_argument>(s, CharSet("@"), other_shape);
  if (other_shape) return system_expressions_generic(s);
  if (!items.ok()) return items.take_failure();
  return PResult<SystemExpressions>(items.rest(), SystemExpressions{items.take_node(), {}});
}

PResult<SystemExpressions> system_expressions(Span s) {
  return with_fast_path<SystemExpressions>("system_expressions", s, &system_expressions_fast,
                                           &system_expressions_generic);
}

// data_type [ , expression ]
PResult<Tuple<DataType, Opt<Tuple<Symbol, Expression>>>> type_and_expression(Span s) {
  OSTREL_TRY(type, data_type(s));
  OSTREL_OPT(expr, sequence_of(sym(","), &expression));
  return ok(s, Tuple<DataType, Opt<Tuple<Symbol, Expression>>>{std::move(type), std::move(expr)});
}

using RandomizeWith = Tuple<Keyword, Opt<Paren<Opt<IdentifierList>>>, ConstraintBlock>;

PResult<Paren<Opt<IdentifierList>>> constrained_names(Span s) {
  return paren(s, [](Span s) { return optional(s, &identifier_list); });
}

// The with-part of randomize: "with" [ ( [ identifier_list ] ) ] constraint_block.
PResult<RandomizeWith> randomize_with(Span s) {
  OSTREL_TRY(with, keyword(s, "with"));
  OSTREL_OPT(names, &constrained_names);
  OSTREL_TRY(block, constraint_block(s));
  return ok(s, RandomizeWith{std::move(with), std::move(names), std::move(block)});
}

PResult<Paren<Opt<VariableIdentifierListOrNull>>> randomize_variables(Span s) {
  return paren(s, [](Span s) { return optional(s, &variable_identifier_list_or_null); });
}

// A method named randomize with an inline constraint block: read whole by randomize_call, which the
// array method form would stop in front of "with" "{". Without its with-part it is refused here, and
// the call is the array method form.
PResult<RandomizeCall> randomize_with_constraints(Span s) {
  OSTREL_TRY(call, randomize_call(s));
  if (!call.with_part) return fail(s, EntryKind::Unwanted);
  return ok(s, std::move(call));
}

// A method call as the root of the next one: obj.get().m() calls m on obj.get().
MethodCallRoot call_as_root(MethodCall call) {
  FunctionSubroutineCall as_call(SubroutineCall(SubroutineCall::MethodCall{}, std::move(call)));
  Primary primary(Primary::FunctionSubroutineCall{}, std::move(as_call));
  return MethodCallRoot(MethodCallRoot::Primary{}, std::move(primary));
}

// A name that goes on with "." or "[": no method's name, since neither follows a method call's name.
PResult<Tuple<Identifier, Span>> name_going_on(Span s) {
  return sequence(s, &identifier, [](Span s) { return char_of(s, kNotMethodName); });
}

PResult<Span> dot_follows(Span s) {
  return look_ahead(s, [](Span s) { return char_is(s, '.'); });
}

// A step of a root's dotted name, kept only while the name after its "." is no method.
PResult<Tuple<Identifier, ConstantBitSelect, Symbol>> root_step(Span s) {
  OSTREL_TRY(step, triple(s, &identifier, &constant_bit_select, sym(".")));
  if (auto next = look_ahead(s, &name_going_on); !next.ok()) return next.take_failure();
  return ok(s, std::move(step));
}

using MemberStep = Tuple<Symbol, MemberIdentifier, BitSelect>;

// The indices and part select that end a root's select, and the "." after them.
PResult<Tuple<BitSelect, Opt<Bracket<PartSelectRange>>, Symbol>> select_end_then_dot(Span s) {
  if (auto next = char_of(s, kNotMethodName); !next.ok()) return next.take_failure();
  return sequence(
      s, &bit_select, [](Span s) { return optional(s, in_bracket(&part_select_range)); }, sym("."));
}

// A member step of a root's select, kept only when "." name and a select's end and "." follow it.
PResult<MemberStep> root_member_step(Span s) {
  OSTREL_TRY(step, triple(s, sym("."), &identifier_as<MemberIdentifier>, &bit_select));
  if (auto next = look_ahead(s, sequence_of(sym("."), &identifier, &select_end_then_dot)); !next.ok()) {
    return next.take_failure();
  }
  return ok(s, std::move(step));
}

using MemberPart = Tuple<Vec<MemberStep>, Symbol, MemberIdentifier>;

// The member part of a root's select; its last member must be followed by the select's end and ".".
PResult<MemberPart> root_members(Span s) {
  OSTREL_MANY(steps, &root_member_step);
  OSTREL_TRY(dot, symbol(s, "."));
  OSTREL_TRY(last, identifier_as<MemberIdentifier>(s));
  if (auto next = look_ahead(s, &select_end_then_dot); !next.ok()) return next.take_failure();
  return ok(s, MemberPart{std::move(steps), std::move(dot), std::move(last)});
}

using RootStep = Tuple<Identifier, ConstantBitSelect, Symbol>;

// The hierarchical form of a root read with its dotted name ending at each of its names in turn, and a
// select whose members read the rest: the furthest that the method's "." follows, else `greedy`.
PResult<Primary> root_split_further(Span s, PResult<Primary>&& greedy) {
  OSTREL_OPT(qualifier, &class_qualifier_or_package_scope);
  OSTREL_OPT(top, &root);
  std::vector<RootStep> steps;
  PResult<Primary> best = std::move(greedy);
  for (;;) {
    PResult<Identifier> name = identifier(s);
    if (!name.ok()) break;
    PResult<Select> sel = select_method_call_root(name.rest());
    if (sel.ok() && sel.rest().offset > best.rest().offset && dot_follows(sel.rest()).ok()) {
      HierarchicalIdentifier id(top, Vec<RootStep>(steps), name.take_node());
      best = ok(sel.rest(), Primary(Primary::PrimaryHierarchical{},
                                    PrimaryHierarchical(qualifier, std::move(id), sel.take_node())));
    }
    PResult<RootStep> step = triple(s, &identifier, &constant_bit_select, sym("."));
    if (!step.ok()) break;
    s = step.rest();
    steps.push_back(step.take_node());
  }
  return best;
}

// Whether a root's select ends with indices or a part select: where a step's index may have been no
// constant expression.
bool root_ends_with_index(const Primary& root) {
  const PrimaryHierarchical* named = root.get_if<Primary::PrimaryHierarchical>();
  return named && (!named->select.bits.indices.empty() || named->select.part);
}

// The hierarchical form of a root, accepted only where the method's "." follows it. Where the root
// ends with indices and the name after that "." goes on with "." or "[", which no method's name does, a
// step's index was no constant expression ("q . p [$] . x [1] . m ()"): the root whose select reads
// further as members is taken then.
PResult<Primary> hierarchical_root(Span s) {
  PResult<Primary> root = primary_hierarchical_method_call_root(s);
  if (!root.ok()) return root;
  if (auto next = dot_follows(root.rest()); !next.ok()) return next.take_failure();
  if (!root_ends_with_index(root.node()) ||
      !look_ahead(root.rest(), sequence_of(sym("."), &name_going_on)).ok()) {
    return root;
  }
  return root_split_further(s, std::move(root));
}

// The "." and method bodies of a method call after its root: every further "." and method body makes the
// call so far the root of the next one.
[[gnu::always_inline]] inline PResult<MethodCall> method_call_after_root(Span s, MethodCallRoot root) {
  OSTREL_TRY(dot, symbol(s, "."));
  OSTREL_TRY(body, method_call_body(s));
  OSTREL_MANY(more, sequence_of(sym("."), &method_call_body));
  MethodCall call(std::move(root), std::move(dot), std::move(body));
  for (const auto& next : more) call = MethodCall(call_as_root(std::move(call)), next._0, next._1);
  return ok(s, std::move(call));
}

// The method call read at start whose root is a sequence method call, where it reads further than
// `first`, a call that stops before "(". The root's dotted name stops before a name that "(" follows,
// which is then a method, so where the arguments after it are no call's ("a . s (x or y) . t . m"),
// the sequence instance that takes them is the root's start.
[[gnu::noinline]] PResult<MethodCall> sequence_root_further(Span start, PResult<MethodCall>&& first) {
  PResult<SequenceMethodCall> seq = sequence_method_call(start);
  if (!seq.ok()) return seq.recoverable() ? std::move(first) : PResult<MethodCall>(seq.take_failure());
  Span s = seq.rest();
  MethodCallRoot root(MethodCallRoot::Primary{}, Primary(Primary::SequenceMethodCall{}, seq.take_node()));
  PResult<MethodCall> call = method_call_after_root(s, std::move(root));
  if (!call.ok()) return call.recoverable() ? std::move(first) : std::move(call);
  if (call.rest().offset <= first.rest().offset) return first;
  return call;
}

// The form Form, refused where it stops before "(".
template <auto Form>
auto not_before_paren(Span s) -> decltype(Form(s)) {
  auto r = Form(s);
  if (r.ok() && r.rest().rest.starts_with('(')) return fail(r.rest(), EntryKind::Unwanted);
  return r;
}

// "this" as a root by itself, but not in front of "." "super": the handle this.super is the root then.
PResult<Keyword> this_root(Span s) {
  OSTREL_TRY(kw_this, keyword(s, "this"));
  if (auto super = not_ahead(s, sequence_of(sym("."), kw("super"))); !super.ok()) return super.take_failure();
  return ok(s, std::move(kw_this));
}

// The randomize form, or a method call on it where "." follows the call: "randomize . f",
// "std::randomize () . f". The method call's root reaches the randomize form again under the method
// call's guard, which refuses the method call there.
PResult<SubroutineCall> randomize_or_method_on_it(Span s) {
  PResult<SubroutineCall> call = subroutine_call_randomize(s);
  if (call.ok() && call.rest().rest.starts_with('.')) {
    PResult<MethodCall> method = method_call(s);
    if (method.ok()) {
      call = ok(method.rest(), SubroutineCall(SubroutineCall::MethodCall{}, method.take_node()));
    } else if (!method.recoverable()) {
      call = method.take_failure();
    }
  }
  return call;  // the one object returned, built in place
}

// The most bytes that no_apostrophe_in_extent reads, and the deepest nesting of brackets it reads
// through. It runs at every level of a nesting and at every call of a long argument list, so reading
// each extent to its end would take time quadratic in the nesting or the list; past either it answers
// false, and the generic body runs.
constexpr size_t kMostExtentBytes = 4096;
constexpr int kMostExtentNesting = 32;

// Whether no "'" stands in t before the end of the text, a bracket closed that t did not open, or a ";",
// "," or operator outside brackets (a primary holds none of them but in brackets); false also where a
// comment, an escaped name or a directive comes first, whose text is not looked into, and where the
// extent is longer than kMostExtentBytes or nests deeper than kMostExtentNesting. Strings are skipped.
bool no_apostrophe_in_extent(std::string_view t) {
  int depth = 0;
  const bool cut = t.size() > kMostExtentBytes;
  if (cut) t = t.substr(0, kMostExtentBytes);
  for (size_t i = 0; i < t.size(); ++i) {
    switch (t[i]) {
      case '\'':
      case '\\':
      case '`':
        return false;
      case '/':
        if (i + 1 < t.size() && (t[i + 1] == '/' || t[i + 1] == '*')) return false;
        if (depth == 0) return true;
        break;
      case ':':
        // "::" of a scope goes on; a ":" alone ends an operand.
        if (depth > 0) break;
        if (i + 1 < t.size() && t[i + 1] == ':') {
          ++i;
          break;
        }
        return true;
      case ',':
      case '?':
      case '=':
      case '+':
      case '-':
      case '*':
      case '%':
      case '&':
      case '|':
      case '^':
      case '~':
      case '!':
      case '<':
      case '>':
        if (depth == 0) return true;
        break;
      case '"':
        for (++i; i < t.size() && t[i] != '"'; ++i) {
          if (t[i] == '\\') ++i;
        }
        if (i >= t.size()) return false;
        break;
      case '(':
      case '[':
      case '{':
        if (++depth > kMostExtentNesting) return false;
        break;
      case ')':
      case ']':
      case '}':
        if (depth == 0) return true;
        --depth;
        break;
      case ';':
        if (depth == 0) return true;
        break;
      default:
        break;
    }
  }
  return !cut;
}

PResult<SubroutineCall> subroutine_call_generic(Span s) {
  using U = SubroutineCall;
  Choice<U> c(s);
  if (c.alt_union(&randomize_or_method_on_it)) return c.done();
  if (c.alt<U::MethodCall>(&method_call)) return c.done();
  if (c.alt<U::TfCall>(&tf_call)) return c.done();
  if (c.alt<U::SystemTfCall>(&system_tf_call)) return c.done();
  return c.fail();
}

// A system call ("$" and a name other than "$unit" and "$root") with no "'" up to the end of what a
// primary there can read (no_apostrophe_in_extent): no randomize form or task name starts with "$", and
// a method call needs a root that "." follows. Of the roots only the call itself can start here (no
// cast's type, without "'"; no "$" alone, no hierarchical name, no sequence instance), and the root
// reads it as the system call (the method call being refused at this position), which is then the
// result where neither "." nor "[" follows it; the method call's refusal of the missing "." is noted there.
// Elsewhere the generic body runs.
// Whether t starts with a name that is no reserved word, "randomize" or "std", and (past blanks) a "("
// that opens no attribute: the name of a task or function call with no scope, step, select or attribute.
bool plain_call_name_at(const Span& s) {
  const size_t n = shapes::word_length(s.rest);
  if (n == 0) return false;
  size_t j = n;
  while (j < s.rest.size() && is_blank(s.rest[j])) ++j;
  if (!s.rest.substr(j).starts_with('(') || s.rest.substr(j).starts_with("(*")) return false;
  const std::string_view word = s.rest.substr(0, n);
  return word != "randomize" && word != "std" && leading_keyword(s).empty();
}

// A plain name that "(" follows (plain_call_name_at), with no "'" up to the end of what a primary there
// can read (no_apostrophe_in_extent): the randomize form needs "randomize" or "std". The method call
// needs "." after its root; of the roots only the call itself reads past the name (the dotted name is
// refused where "(" stands for its "."; a cast's type would need "'"; a sequence instance reads the
// same parentheses, or none where its arguments read no further than the call's), and the root reads
// it as the task call (the method call being refused at this position). So where the task call reads
// its arguments and neither ".", "[" nor "(" follows it, it is the result, and the method call's
// refusal of the missing "." is noted there. Absent elsewhere.
Opt<PResult<SubroutineCall>> plain_call_in_place(Span s) {
  using U = SubroutineCall;
  if (!no_apostrophe_in_extent(s.rest)) return {};
  PResult<TfCall> call = tf_call(s);
  if (!call.ok() && !call.recoverable()) return PResult<SubroutineCall>(call.take_failure());
  if (!call.ok() || !call.node().args ||
      (!call.rest().rest.empty() && kCallGoesOn.has(static_cast<unsigned char>(call.rest().rest[0]))))
    return {};
  note_refusal(call.rest(), TriedItem::symbol("."));
  return PResult<SubroutineCall>(call.rest(), U(U::TfCall{}, call.take_node()));
}

// A system call by the same argument, where no "." or "[" follows it: selects after the call extend the
// method call's root, whose refusal of the "." lies past them.
Opt<PResult<SubroutineCall>> system_call_in_place(Span s) {
  using U = SubroutineCall;
  if (shapes::system_name_length(s.rest) == 0 || !no_apostrophe_in_extent(s.rest)) return {};
  PResult<SystemTfCall> call = system_tf_call(s);
  if (!call.ok() && !call.recoverable()) return PResult<SubroutineCall>(call.take_failure());
  if (!call.ok() || call.rest().rest.starts_with('.') || call.rest().rest.starts_with('[')) return {};
  note_refusal(call.rest(), TriedItem::symbol("."));
  return PResult<SubroutineCall>(call.rest(), U(U::SystemTfCall{}, call.take_node()));
}

// The method's name in t after its first word and a "." (each past blanks), where "(" that opens no
// attribute follows it past blanks; empty where t goes on otherwise.
std::string_view method_name_after_root(std::string_view t) {
  size_t i = shapes::word_length(t);
  while (i < t.size() && is_blank(t[i])) ++i;
  if (i == t.size() || t[i] != '.') return {};
  for (++i; i < t.size() && is_blank(t[i]); ++i) {
  }
  const size_t m = shapes::word_length(t.substr(i));
  size_t j = i + m;
  while (j < t.size() && is_blank(t[j])) ++j;
  if (m == 0 || j == t.size() || t[j] != '(' || t.substr(j).starts_with("(*")) return {};
  return t.substr(i, m);
}

// Whether t starts with the root and method that method_call_in_place reads: "this", "super", or a name
// that is no reserved word, "randomize" or "std"; then a method's name that is no reserved word (so
// neither "super" nor "new") with its "(" (method_name_after_root).
bool in_place_method_at(std::string_view t) {
  const std::string_view method = method_name_after_root(t);
  if (method.empty() || is_keyword(method)) return false;
  if (shapes::starts_with_class_handle(t)) return true;
  const std::string_view root = t.substr(0, shapes::word_length(t));
  return shapes::starts_with_plain_name(t) && root != "randomize" && root != "std";
}

// The built-in method call at s, whose method's name is no reserved word: built_in_method_call's forms
// in its order, the randomize form with constraints tried only where the name is "randomize".
PResult<BuiltInMethodCall> in_place_method_body(Span s) {
  using U = BuiltInMethodCall;
  if (s.rest.starts_with("randomize") && shapes::word_length(s.rest) == 9) {
    PResult<RandomizeCall> randomize = randomize_with_constraints(s);
    if (randomize.ok()) return PResult<U>(randomize.rest(), U(U::RandomizeCall{}, randomize.take_node()));
    if (!randomize.recoverable()) return randomize.take_failure();
  }
  PResult<ArrayManipulationCall> call = array_manipulation_call(s);
  if (!call.ok()) return call.take_failure();
  return PResult<U>(call.rest(), U(U::ArrayManipulationCall{}, call.take_node()));
}

// The root "this" or "super" at s, before its method's "." and name: "this" as the primary "this" (no
// "." "super" follows it), "super" (no primary) as the class handle.
PResult<MethodCallRoot> handle_root(Span s) {
  using U = MethodCallRoot;
  return s.rest.starts_with('t')
             ? map(s, kw("this"),
                   [](Keyword k) { return U(U::Primary{}, Primary(Primary::This{}, std::move(k))); })
             : map(s, &implicit_class_handle,
                   [](ImplicitClassHandle h) { return U(U::ImplicitClassHandle{}, std::move(h)); });
}

// A method call "name . method ( ... )", "this . method ( ... )" or "super . method ( ... )"
// (in_place_method_at), with no "'" up to the end of what a primary there can read
// (no_apostrophe_in_extent), where the method call's guard and the class qualifier's are not set at s.
// No randomize form starts with the name or handle; the method call's root is the name as the
// hierarchical form (the primary that name_before_method_call gives) or the handle (handle_root), and its
// body, whose method is no reserved word, the randomize call with an inline constraint block where
// "randomize" has one, else the array method form, which takes every name. Where neither ".", "[" nor "("
// follows the body, no further method, sequence instance or call reads on, and the method call is the result;
// the refusal of a further method's "." is noted there. Absent elsewhere.
Opt<PResult<SubroutineCall>> method_call_in_place(Span s) {
  using U = SubroutineCall;
  if (!in_place_method_at(s.rest) || !no_apostrophe_in_extent(s.rest)) return {};
  if (read_guard_flag(s, guard_slot::method_call) || read_guard_flag(s, guard_slot::class_qualifier))
    return {};
  Opt<PResult<MethodCallRoot>> root;
  if (shapes::starts_with_class_handle(s.rest)) {
    root = handle_root(s);
  } else if (PResult<Identifier> id = identifier(s); id.ok()) {
    const Span end = id.rest();
    root = PResult<MethodCallRoot>(
        end, MethodCallRoot(MethodCallRoot::Primary{}, plain_name_primary(id.take_node())));
  }
  if (!root || !root->ok()) return {};
  PResult<Symbol> dot = symbol(root->rest(), ".");
  if (!dot.ok()) return {};
  PResult<BuiltInMethodCall> body = in_place_method_body(dot.rest());
  if (!body.ok() && !body.recoverable()) return PResult<SubroutineCall>(body.take_failure());
  if (!body.ok() ||
      (!body.rest().rest.empty() && kCallGoesOn.has(static_cast<unsigned char>(body.rest().rest[0]))))
    return {};
  note_refusal(body.rest(), TriedItem::symbol("."));  // of a further method
  MethodCallBody method(MethodCallBody::BuiltInMethodCall{}, body.take_node());
  return PResult<SubroutineCall>(
      body.rest(), U(U::MethodCall{}, MethodCall(root->take_node(), dot.take_node(), std::move(method))));
}

PResult<SubroutineCall> subroutine_call_fast(Span s) {
  if (Opt<PResult<SubroutineCall>> r = subroutine_call_in_place(s)) return std::move(*r);
  return subroutine_call_generic(s);
}

}  // namespace

Opt<PResult<SubroutineCall>> subroutine_call_in_place(Span s) {
  if (plain_call_name_at(s)) return plain_call_in_place(s);
  if (s.rest.starts_with('$')) return system_call_in_place(s);
  return method_call_in_place(s);
}

// subroutine_call ::= tf_call | system_tf_call | method_call | [ std :: ] randomize_call
// The randomize form comes first (a method call on it where "." follows), then the method call, which
// takes every dotted name before the task or function call could take its first name alone.
OSTREL_RULE(SubroutineCall, subroutine_call, kFirstPrimary) {
  return with_fast_path<SubroutineCall>("subroutine_call", s, &subroutine_call_fast,
                                        &subroutine_call_generic);
}

// [ std :: ] randomize_call
OSTREL_CASE_RULE(SubroutineCall, SubroutineCallRandomize, subroutine_call_randomize, FirstSet("sr")) {
  OSTREL_OPT(prefix, sequence_of(kw("std"), sym("::")));
  OSTREL_TRY(call, randomize_call(s));
  return ok(s, SubroutineCallRandomize(std::move(prefix), std::move(call)));
}

// method_call ::= method_call_root . method_call_body
// Guarded: a root may be a call, which reaches this rule again at the same position. A call that stops
// before "(" tries a sequence method call as its root.
OSTREL_GUARDED_RULE(MethodCall, method_call, kFirstPrimary) {
  const Span start = s;
  OSTREL_TRY(root, method_call_root_before_method(s));
  OSTREL_TRY(call, method_call_after_root(s, std::move(root)));
  if (s.rest.starts_with('(')) return sequence_root_further(start, ok(s, std::move(call)));
  return ok(s, std::move(call));
}

// tf_call ::= ps_or_hierarchical_tf_identifier { attribute_instance } [ ( list_of_arguments ) ]
OSTREL_RULE(TfCall, tf_call, kFirstHierarchical) {
  return named_call_form<TfCall>(s, &ps_or_hierarchical_tf_identifier);
}

// ps_or_hierarchical_tf_identifier ::= [ package_scope ] tf_identifier | hierarchical_tf_identifier
// The dotted form where it goes past the first name ("a.b", "a[1].b"); else the package-scope form, or
// a name through a class scope where one goes on after the package-scope form; the dotted form is
// reached for "$root".
namespace {

PResult<PsOrHierarchicalTfIdentifier> ps_or_hierarchical_tf_identifier_generic(Span s) {
  using U = PsOrHierarchicalTfIdentifier;
  Choice<U> c(s);
  if (c.alt<U::HierarchicalTfIdentifier>(&dotted_past_name<HierarchicalTfIdentifier>)) return c.done();
  if (c.alt_union(&package_or_class_scoped_tf_identifier)) return c.done();
  if (c.alt<U::HierarchicalTfIdentifier>(&hierarchical_tf_identifier)) return c.done();
  return c.fail();
}

// A name that "(" or ";" follows: the dotted form fails just after the name (no "." or "[" there), the
// package scope's "::" is refused there and the package-scope form is the name alone, with no "::" or
// "#" after it for a class scope to read on. Elsewhere, and where no name stands, the generic body.
PResult<PsOrHierarchicalTfIdentifier> ps_or_hierarchical_tf_identifier_fast(Span s) {
  using U = PsOrHierarchicalTfIdentifier;
  PResult<Identifier> name = identifier(s);
  if (!name.ok())
    return name.recoverable() ? ps_or_hierarchical_tf_identifier_generic(s) : name.take_failure();
  const std::string_view after = name.rest().rest;
  if (!after.starts_with('(') && !after.starts_with(';')) return ps_or_hierarchical_tf_identifier_generic(s);
  note_refusal(name.rest(), TriedItem::symbol("::"));
  return ok(name.rest(), U(U::PsOrHierarchicalTfIdentifierPackageScope{},
                           PsOrHierarchicalTfIdentifierPackageScope({}, TfIdentifier(name.take_node()))));
}

}  // namespace

OSTREL_RULE(PsOrHierarchicalTfIdentifier, ps_or_hierarchical_tf_identifier, kFirstHierarchical) {
  // A step, a select or a scope right after the word is left to the generic body at once.
  const size_t n = shapes::word_length(s.rest);
  if (n == 0 || (n < s.rest.size() && kNameGoesOn.has(static_cast<unsigned char>(s.rest[n]))))
    return ps_or_hierarchical_tf_identifier_generic(s);
  return with_fast_path<PsOrHierarchicalTfIdentifier>("ps_or_hierarchical_tf_identifier", s,
                                                      &ps_or_hierarchical_tf_identifier_fast,
                                                      &ps_or_hierarchical_tf_identifier_generic);
}

// [ package_scope ] tf_identifier
OSTREL_CASE_RULE(PsOrHierarchicalTfIdentifier, PsOrHierarchicalTfIdentifierPackageScope,
                 ps_or_hierarchical_tf_identifier_package_scope, kFirstHierarchical) {
  OSTREL_OPT(scope, &package_scope);
  OSTREL_TRY(id, identifier_as<TfIdentifier>(s));
  return ok(s, PsOrHierarchicalTfIdentifierPackageScope(std::move(scope), std::move(id)));
}

// class_scope tf_identifier: a method called through its class.
OSTREL_CASE_RULE(PsOrHierarchicalTfIdentifier, ClassScope, ps_or_hierarchical_tf_identifier_class_scope,
                 kFirstHierarchical) {
  OSTREL_TRY(scope, class_scope(s));
  OSTREL_TRY(id, identifier_as<TfIdentifier>(s));
  return ok(s, Tuple<ClassScope, TfIdentifier>{std::move(scope), std::move(id)});
}

// system_tf_call ::= system_tf_identifier [ ( list_of_arguments ) ]
//   | system_tf_identifier ( data_type [ , expression ] )
//   | system_tf_identifier ( expression { , [ expression ] } [ , [ clocking_event ] ] )
// Tried from the last form: whatever reads as expressions is read as expressions.
OSTREL_RULE(SystemTfCall, system_tf_call, FirstSet("$")) {
  using U = SystemTfCall;
  Choice<U> c(s);
  if (c.alt_union(&system_tf_call_arg_expression)) return c.done();
  if (c.alt_union(&system_tf_call_arg_data_type)) return c.done();
  if (c.alt_union(&system_tf_call_arg_optional)) return c.done();
  return c.fail();
}

// system_tf_identifier ( expression { , [ expression ] } [ , [ clocking_event ] ] )
OSTREL_CASE_RULE(SystemTfCall, SystemTfCallArgExpression, system_tf_call_arg_expression, FirstSet("$")) {
  OSTREL_TRY(id, system_tf_identifier(s));
  OSTREL_TRY(args, paren(s, &system_expressions));
  return ok(s, SystemTfCallArgExpression(std::move(id), std::move(args)));
}

// system_tf_identifier ( data_type [ , expression ] )
OSTREL_CASE_RULE(SystemTfCall, SystemTfCallArgDataType, system_tf_call_arg_data_type, FirstSet("$")) {
  OSTREL_TRY(id, system_tf_identifier(s));
  OSTREL_TRY(args, paren(s, &type_and_expression));
  return ok(s, SystemTfCallArgDataType(std::move(id), std::move(args)));
}

// system_tf_identifier [ ( list_of_arguments ) ]
OSTREL_CASE_RULE(SystemTfCall, SystemTfCallArgOptional, system_tf_call_arg_optional, FirstSet("$")) {
  OSTREL_TRY(id, system_tf_identifier(s));
  OSTREL_OPT(args, in_paren(&list_of_arguments));
  return ok(s, SystemTfCallArgOptional(std::move(id), std::move(args)));
}

// function_subroutine_call ::= subroutine_call
OSTREL_RULE(FunctionSubroutineCall, function_subroutine_call, kFirstPrimary) {
  OSTREL_TRY(call, subroutine_call(s));
  return ok(s, FunctionSubroutineCall(std::move(call)));
}

// constant_function_call ::= function_subroutine_call
OSTREL_RULE(ConstantFunctionCall, constant_function_call, kFirstPrimary) {
  OSTREL_TRY(call, function_subroutine_call(s));
  return ok(s, ConstantFunctionCall(std::move(call)));
}

namespace {

PResult<ListOfArguments> list_of_arguments_generic(Span s) {
  using U = ListOfArguments;
  Choice<U> c(s);
  if (c.alt_union(&list_of_arguments_named)) return c.done();
  if (c.alt_union(&list_of_arguments_ordered)) return c.done();
  return c.fail();
}

// The positional form at s, where no "." starts the text (the named form needs one first), each place
// holds an expression or nothing, no "," has "." after it (which would begin the named arguments after
// the positional ones) and ")" follows the last place: that form's body in place, its guard tested and
// set at s as its protocol does, without its memo entry (a list is read once at a place). Its refusals
// lie where the list ends, at the ")". Elsewhere, or where a trace listens, the generic body.
PResult<ListOfArguments> list_of_arguments_fast(Span s) {
  using U = ListOfArguments;
  if (s.rest.starts_with('.') || parser_state().events) return list_of_arguments_generic(s);
  bool other_shape = false;
  PResult<ListOfArgumentsOrdered> r = guarded_in_place<ListOfArgumentsOrdered>(
      s, guard_slot::list_of_arguments_ordered, [&](Span t) -> PResult<ListOfArgumentsOrdered> {
        PResult<List<Symbol, Opt<Expression>>> places =
            places_to_paren<&optional_expression>(t, CharSet("."), other_shape);
        if (!places.ok()) return places.take_failure();
        return PResult<ListOfArgumentsOrdered>(places.rest(), ListOfArgumentsOrdered(places.take_node(), {}));
      });
  if (other_shape || (!r.ok() && r.recoverable())) return list_of_arguments_generic(s);
  if (!r.ok()) return r.take_failure();
  return PResult<U>(r.rest(), U(U::ListOfArgumentsOrdered{}, r.take_node()));
}

}  // namespace

// list_of_arguments ::= [ expression ] { , [ expression ] } { , . identifier ( [ expression ] ) }
//   | . identifier ( [ expression ] ) { , . identifier ( [ expression ] ) }
// The named form first: the positional form matches empty text, so it never fails on ordinary text.
OSTREL_RULE(ListOfArguments, list_of_arguments) {
  return with_fast_path<ListOfArguments>("list_of_arguments", s, &list_of_arguments_fast,
                                         &list_of_arguments_generic);
}

// . identifier ( [ expression ] ) { , . identifier ( [ expression ] ) }
OSTREL_CASE_RULE(ListOfArguments, ListOfArgumentsNamed, list_of_arguments_named, FirstSet(".")) {
  OSTREL_TRY(dot, symbol(s, "."));
  OSTREL_TRY(name, identifier(s));
  OSTREL_TRY(expr, paren(s, &optional_expression));
  OSTREL_MANY(named, &named_argument);
  return ok(s, ListOfArgumentsNamed(std::move(dot), std::move(name), std::move(expr), std::move(named)));
}

// [ expression ] { , [ expression ] } { , . identifier ( [ expression ] ) }
// Empty places are absent items; the positional list stops in front of the first ", .".
OSTREL_GUARDED_CASE_RULE(ListOfArguments, ListOfArgumentsOrdered, list_of_arguments_ordered) {
  OSTREL_TRY(items, list(s, &positional_comma, &optional_expression));
  OSTREL_MANY(named, &named_argument);
  return ok(s, ListOfArgumentsOrdered(std::move(items), std::move(named)));
}

// method_call_body ::= method_identifier { attribute_instance } [ ( list_of_arguments ) ]
//   | built_in_method_call
// The built-in form takes every method name, so the user form is reached only where no name follows.
OSTREL_RULE(MethodCallBody, method_call_body, kFirstIdentifier) {
  using U = MethodCallBody;
  Choice<U> c(s);
  if (c.alt<U::BuiltInMethodCall>(&built_in_method_call)) return c.done();
  if (c.alt_union(&method_call_body_user)) return c.done();
  return c.fail();
}

// method_identifier { attribute_instance } [ ( list_of_arguments ) ]
OSTREL_CASE_RULE(MethodCallBody, MethodCallBodyUser, method_call_body_user, kFirstIdentifier) {
  return named_call_form<MethodCallBodyUser>(s, &identifier_as<MethodIdentifier>);
}

// built_in_method_call ::= array_manipulation_call | randomize_call
// randomize with an inline constraint block comes first; any other method, randomize without one
// included, is an array method.
OSTREL_RULE(BuiltInMethodCall, built_in_method_call, kFirstIdentifier) {
  using U = BuiltInMethodCall;
  Choice<U> c(s);
  if (c.alt<U::RandomizeCall>(&randomize_with_constraints)) return c.done();
  if (c.alt<U::ArrayManipulationCall>(&array_manipulation_call)) return c.done();
  if (c.alt<U::RandomizeCall>(&randomize_call)) return c.done();
  return c.fail();
}

// array_manipulation_call ::= array_method_name { attribute_instance } [ ( list_of_arguments ) ]
//   [ with ( expression ) ]
OSTREL_RULE(ArrayManipulationCall, array_manipulation_call, kFirstIdentifier) {
  OSTREL_TRY(name, array_method_name(s));
  OSTREL_MANY(attrs, &operand_attribute_instance);
  OSTREL_OPT(args, in_paren(&list_of_arguments));
  OSTREL_OPT(with, sequence_of(kw("with"), in_paren(&expression)));
  return ok(s, ArrayManipulationCall(std::move(name), std::move(attrs), std::move(args), std::move(with)));
}

// array_method_name ::= method_identifier | unique | and | or | xor
// The keywords first, so that "unique" is the keyword also where it is no reserved word.
OSTREL_RULE(ArrayMethodName, array_method_name, kFirstIdentifier) {
  using U = ArrayMethodName;
  Choice<U> c(s);
  if (c.alt<U::Unique>(kw("unique"))) return c.done();
  if (c.alt<U::And>(kw("and"))) return c.done();
  if (c.alt<U::Or>(kw("or"))) return c.done();
  if (c.alt<U::Xor>(kw("xor"))) return c.done();
  if (c.alt<U::MethodIdentifier>(&identifier_as<MethodIdentifier>)) return c.done();
  return c.fail();
}

// randomize_call ::= randomize { attribute_instance } [ ( [ variable_identifier_list | null ] ) ]
//   [ with [ ( [ identifier_list ] ) ] constraint_block ]
OSTREL_RULE(RandomizeCall, randomize_call, FirstSet("r")) {
  OSTREL_TRY(randomize, keyword(s, "randomize"));
  OSTREL_MANY(attrs, &operand_attribute_instance);
  OSTREL_OPT(vars, &randomize_variables);
  OSTREL_OPT(with, boxed(&randomize_with));
  return ok(s, RandomizeCall(std::move(randomize), std::move(attrs), std::move(vars), std::move(with)));
}

namespace {

// constraint_primary { , constraint_primary }: the names of the wider randomize form.
PResult<Tuple<ConstraintPrimary, Vec<Tuple<Symbol, ConstraintPrimary>>>> randomized_names(Span s) {
  OSTREL_TRY(names, list(s, ",", &constraint_primary));
  return ok(s, Tuple<ConstraintPrimary, Vec<Tuple<Symbol, ConstraintPrimary>>>{std::move(names.first),
                                                                               std::move(names.rest)});
}

}  // namespace

// variable_identifier_list | null
// Simulators also take dotted names and selects, "randomize(a.b, c[1])", read as constraint primaries
// after the standard forms: the names are refused where anything but the ")" of the call follows them.
OSTREL_RULE(VariableIdentifierListOrNull, variable_identifier_list_or_null, kFirstHierarchical) {
  using U = VariableIdentifierListOrNull;
  Choice<U> c(s);
  if (c.alt<U::VariableIdentifierList>(followed_by(&variable_identifier_list, sym(")")))) return c.done();
  if (c.alt<U::Null>(kw("null"))) return c.done();
  if (c.alt<U::Names>(&randomized_names)) return c.done();
  return c.fail();
}

// method_call_root ::= primary | implicit_class_handle
// Read alone, a root is a whole primary, a method call included ("v . m", "this . randomize"), and the
// class handle where the primary stops before "." ("this . super"). method_call reads its root with
// method_call_root_before_method, which leaves the method unread.
OSTREL_RULE(MethodCallRoot, method_call_root, kFirstPrimary) {
  using U = MethodCallRoot;
  Choice<U> c(s);
  if (c.alt<U::Primary>(not_followed_by(&primary, sym(".")))) return c.done();
  if (c.alt<U::ImplicitClassHandle>(&implicit_class_handle)) return c.done();
  if (c.alt<U::Primary>(&primary)) return c.done();
  return c.fail();
}

namespace {

PResult<MethodCallRoot> method_call_root_before_method_generic(Span s) {
  using U = MethodCallRoot;
  Choice<U> c(s);
  if (c.alt<U::Primary>(&primary_method_call_root)) return c.done();
  if (c.alt<U::ImplicitClassHandle>(&implicit_class_handle)) return c.done();
  return c.fail();
}

// The length of "this" or "super", ".", and a name other than "super" that "(" follows (each past
// blanks), which t starts with; 0 where it starts otherwise.
size_t handle_method_length(std::string_view t) {
  if (!shapes::starts_with_class_handle(t)) return 0;
  size_t i = shapes::word_length(t);
  while (t[i] != '.') ++i;
  for (++i; i < t.size() && is_blank(t[i]); ++i) {
  }
  const size_t n = shapes::word_length(t.substr(i));
  if (n == 0 || t.substr(i, n) == "super" || shapes::byte_after_blanks(t, i + n) != '(') return 0;
  return i + n;
}

// A root "this" or "super" whose method's name "(" follows, with no "'" up to the end of what a primary
// there can read (no_apostrophe_in_extent), inside the method call at this position (its guard set):
// the hierarchical form takes the handle as its qualifier and the name, and is refused where "(" stands
// in place of the method's "."; no form before it starts with a reserved word but the cast, whose type
// would need "'"; the call form meets the method call's guard, and no task name is a reserved word.
// So "this" is the root "this" (this_root, "." "super" not following), and "super", which no primary
// is, the class handle. The hierarchical form's refusal of "." before "(" is noted. Elsewhere the
// generic body runs.
PResult<MethodCallRoot> method_call_root_before_method_fast(Span s) {
  using U = MethodCallRoot;
  const size_t extent = handle_method_length(s.rest);
  if (extent == 0 || !no_apostrophe_in_extent(s.rest) || !read_guard_flag(s, guard_slot::method_call))
    return method_call_root_before_method_generic(s);
  PResult<MethodCallRoot> root = handle_root(s);
  if (!root.ok()) return root.recoverable() ? method_call_root_before_method_generic(s) : root;
  PResult<Tuple<Symbol, Identifier>> method = sequence(root.rest(), sym("."), &identifier);
  if (!method.ok())
    return method.recoverable() ? method_call_root_before_method_generic(s) : method.take_failure();
  note_refusal(method.rest(), TriedItem::symbol("."));
  return root;
}

}  // namespace

// The root of a method call: a primary or class handle that leaves the method's "." and name unread.
OSTREL_RULE(MethodCallRoot, method_call_root_before_method, kFirstPrimary) {
  if (s.rest.starts_with('t') || s.rest.starts_with('s'))
    return with_fast_path<MethodCallRoot>("method_call_root_before_method", s,
                                          &method_call_root_before_method_fast,
                                          &method_call_root_before_method_generic);
  return method_call_root_before_method_generic(s);
}

// The forms of a primary, ordered for a root. The hierarchical form stops in front of the method's
// name, is taken only where the method's "." follows it, and comes before "this", so that this.a.m()
// has the root this.a and this.m() the root this. A name followed by "(" is left to the call form,
// whose call is then the root. A call or let form that stops before "(", arguments it cannot read, is
// refused: the sequence method call takes them ("s (a or b) . t").
namespace {

PResult<Primary> primary_method_call_root_generic(Span s) {
  using U = Primary;
  Choice<U> c(s);
  if (c.alt<U::Dollar>(kw("$"))) return c.done();
  if (c.alt<U::Null>(kw("null"))) return c.done();
  if (c.alt<U::AssignmentPatternExpression>(&assignment_pattern_expression)) return c.done();
  if (c.alt<U::PrimaryLiteral>(&primary_literal)) return c.done();
  if (c.alt<U::Cast>(&cast)) return c.done();
  if (c.alt_union(&hierarchical_root)) return c.done();
  if (c.alt<U::This>(&this_root)) return c.done();
  if (c.alt<U::EmptyUnpackedArrayConcatenation>(&empty_unpacked_array_concatenation)) return c.done();
  if (c.alt_union(&primary_concatenation)) return c.done();
  if (c.alt_union(&primary_multiple_concatenation)) return c.done();
  if (c.alt<U::FunctionSubroutineCall>(&not_before_paren<&function_subroutine_call>)) return c.done();
  if (c.alt<U::LetExpression>(&not_before_paren<&let_expression>)) return c.done();
  if (c.alt_union(&primary_mintypmax_expression)) return c.done();
  if (c.alt<U::StreamingConcatenation>(&streaming_concatenation)) return c.done();
  if (c.alt<U::SequenceMethodCall>(&sequence_method_call)) return c.done();
  return c.fail();
}

// A root that starts with "(" and has no "'" up to the end of what a primary there can read
// (no_apostrophe_in_extent): no form before the parenthesized one starts with "(" but the cast, whose
// type would need "'" after it, and the call form, which no call starts. So the parenthesized form is
// the result where it succeeds; the cast's type reads the same parentheses as a constant primary and is
// refused at their end, where that refusal is noted. Elsewhere the generic body runs.
PResult<Primary> parenthesized_root(Span s) {
  if (!no_apostrophe_in_extent(s.rest)) return primary_method_call_root_generic(s);
  PResult<Primary> root = primary_mintypmax_expression(s);
  if (!root.ok()) return root.recoverable() ? primary_method_call_root_generic(s) : root;
  note_refusal(root.rest(), TriedItem::symbol("'"));
  return root;
}

// The hierarchical form of a root at a simple name, "." and a method's name that "(" follows: the
// qualifier is the class qualifier that reads nothing (no "::" or "#" follows the name), unless its
// guard refuses it at s, which is left to the hierarchical form. The dotted name takes no step and the
// select no member, as the name after the "." goes on with neither "." nor "[", and the select no
// index; each is refused at the "(", where the method's "." is noted as refused. Where no attribute
// starts at the "(", `call_end` is set to where the task call of "name . method" ends: after the
// parentheses, empty or holding a list of arguments (which the method's body then finds in the table),
// or before the "(" where no such list stands there.
[[gnu::noinline]] Opt<PResult<Primary>> name_before_method_call(Span s, Opt<Span>& call_end) {
  if (read_guard_flag(s, guard_slot::class_qualifier)) return {};
  PResult<Identifier> id = identifier(s);
  if (!id.ok() || !id.rest().rest.starts_with('.')) return {};
  PResult<Tuple<Symbol, Identifier>> method = sequence(id.rest(), sym("."), &identifier);
  if (!method.ok() || !method.rest().rest.starts_with('(')) return {};
  note_refusal(method.rest(), TriedItem::symbol("."));
  if (PResult<Symbol> open = symbol(method.rest(), "("); open.ok() && open.rest().rest.starts_with(')')) {
    if (PResult<Symbol> close = symbol(open.rest(), ")"); close.ok()) call_end = close.rest();
  } else if (!method.rest().rest.starts_with("(*")) {
    PResult<Paren<ListOfArguments>> args = paren(method.rest(), &list_of_arguments);
    if (!args.ok() && !args.recoverable()) return PResult<Primary>(args.take_failure());
    call_end = args.ok() ? args.rest() : method.rest();
  }
  return PResult<Primary>(id.rest(), plain_name_primary(id.take_node()));
}

// A plain name first (shapes::starts_with_plain_name) and no "'" up to the end of what a primary there
// can read (no_apostrophe_in_extent: no primary reads past a ";" outside brackets or a bracket it did
// not open): the forms before the hierarchical one fail. "$" and "null" are no names; a pattern's type
// or a cast's type would need "'" after it; no literal starts with a name. So the hierarchical form is
// the result where it succeeds; elsewhere the generic body runs. The cast's type reads the name as a
// call (the method call around this root is refused at this position, so the task call reads it) and
// is refused at the call's end, where "'" is missing: the task call is read here, and that refusal noted.
PResult<Primary> primary_method_call_root_fast(Span s) {
  if (s.rest.starts_with('(')) return parenthesized_root(s);
  // The hierarchical form needs "." after the root, so "." or "[" after the first name.
  const char next = shapes::byte_after_blanks(s.rest, shapes::word_length(s.rest));
  if ((next != '.' && next != '[') || !shapes::starts_with_plain_name(s.rest) ||
      !no_apostrophe_in_extent(s.rest)) {
    return primary_method_call_root_generic(s);
  }
  Opt<Span> call_end;
  Opt<PResult<Primary>> shaped = name_before_method_call(s, call_end);
  PResult<Primary> root = shaped ? std::move(*shaped) : hierarchical_root(s);
  if (!root.ok()) return root.recoverable() ? primary_method_call_root_generic(s) : root;
  // The task call reads the dotted name "name . method" and, where they stand, the parentheses and
  // their list of arguments, and ends there, where the cast's "'" is refused.
  if (shaped && call_end) {
    note_refusal(*call_end, TriedItem::symbol("'"));
    return root;
  }
  PResult<TfCall> call = tf_call(s);
  if (call.ok()) {
    note_refusal(call.rest(), TriedItem::symbol("'"));
  } else if (!call.recoverable()) {
    return call.take_failure();
  }
  return root;
}

}  // namespace

OSTREL_RULE(Primary, primary_method_call_root, kFirstPrimary) {
  return with_fast_path<Primary>("primary_method_call_root", s, &primary_method_call_root_fast,
                                 &primary_method_call_root_generic);
}

// The hierarchical form of a primary for a root: [ class_qualifier | package_scope ], the dotted name
// without the method's name, and a select that leaves the method's "." unread.
OSTREL_CASE_RULE(Primary, PrimaryHierarchical, primary_hierarchical_method_call_root, kFirstHierarchical) {
  OSTREL_OPT(qualifier, &class_qualifier_or_package_scope);
  OSTREL_TRY(id, hierarchical_identifier_method_call_root(s));
  OSTREL_TRY(sel, select_method_call_root(s));
  return ok(s, PrimaryHierarchical(std::move(qualifier), std::move(id), std::move(sel)));
}

// A dotted name without its last "." name when that is the method: a step is taken only when the name
// after it goes on with "." or "[".
OSTREL_RULE(HierarchicalIdentifier, hierarchical_identifier_method_call_root, kFirstHierarchical) {
  OSTREL_OPT(top, &root);
  OSTREL_MANY(steps, &root_step);
  OSTREL_TRY(id, identifier(s));
  return ok(s, HierarchicalIdentifier(std::move(top), std::move(steps), std::move(id)));
}

// A select that leaves the method's "." name unread.
OSTREL_RULE(Select, select_method_call_root) {
  OSTREL_OPT(member, &root_members);
  OSTREL_TRY(bits, bit_select(s));
  OSTREL_OPT(part, in_bracket(&part_select_range));
  return ok(s, Select(std::move(member), std::move(bits), std::move(part)));
}

}  // namespace ostrel::parser
