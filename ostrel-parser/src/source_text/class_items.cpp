// Class items: properties, methods and constructors, their qualifiers, and the method prototypes that
// class methods, extern subroutines and modports declare.
#include "declarations/subroutine_bodies.hpp"
#include "framework/fast_path.hpp"
#include "framework/parser.hpp"
#include "framework/shapes.hpp"
#include "general/first_sets.hpp"
#include "general/identifiers.hpp"
#include "source_text/leading_keyword.hpp"

namespace ostrel::parser {

namespace {

// A class item starts with a name or a keyword, an attribute instance or the ";" of an empty item.
constexpr FirstSet kFirstClassItem = kFirstIdentifier | FirstSet("(;$");

// super . new [ ( list_of_arguments ) ] ; as one part: all five or nothing. Arguments that do not close
// are absent, and the ";" then fails at their "(".
PResult<Tuple<Keyword, Symbol, Keyword, Opt<Paren<ListOfArguments>>, Symbol>> super_new_call(Span s) {
  OSTREL_TRY(kw_super, keyword(s, "super"));
  OSTREL_TRY(dot, symbol(s, "."));
  OSTREL_TRY(kw_new, keyword(s, "new"));
  OSTREL_OPT(args, in_paren(&list_of_arguments));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, Tuple<Keyword, Symbol, Keyword, Opt<Paren<ListOfArguments>>, Symbol>{
                   std::move(kw_super), std::move(dot), std::move(kw_new), std::move(args), std::move(semi)});
}

// `count` property qualifiers, then a data declaration whose lifetime is the "static" that follows them.
PResult<ClassPropertyNonConst> static_as_lifetime(Span s, size_t count) {
  std::vector<PropertyQualifier> qualifiers;
  while (qualifiers.size() < count) {
    PResult<PropertyQualifier> qualifier = property_qualifier(s);
    if (!qualifier.ok()) return qualifier.take_failure();
    s = qualifier.rest();
    qualifiers.push_back(qualifier.take_node());
  }
  if (auto lifetime = look_ahead(s, kw("static")); !lifetime.ok()) return lifetime.take_failure();
  OSTREL_TRY(declaration, data_declaration(s));
  return ok(s, ClassPropertyNonConst(Vec<PropertyQualifier>(std::move(qualifiers)), std::move(declaration)));
}

}  // namespace

// class_item ::= { attribute_instance } class_property | { attribute_instance } class_method
//   | { attribute_instance } class_constraint | { attribute_instance } class_declaration
//   | { attribute_instance } covergroup_declaration | local_parameter_declaration ;
//   | parameter_declaration ; | ;
// Properties come first: a method or a constraint fails the property form, which gives its qualifiers
// back. The last three forms take no attributes.
namespace {

PResult<ClassItem> class_item_generic(Span s) {
  using U = ClassItem;
  Choice<U> c(s);
  if (c.alt_union(&class_item_property)) return c.done();
  if (c.alt_union(&class_item_method)) return c.done();
  if (c.alt_union(&class_item_constraint)) return c.done();
  if (c.alt_union(&class_item_declaration)) return c.done();
  if (c.alt_union(&class_item_covergroup)) return c.done();
  if (c.alt<U::LocalParameter>(sequence_of(&local_parameter_declaration, sym(";")))) return c.done();
  if (c.alt<U::Parameter>(sequence_of(&parameter_declaration, sym(";")))) return c.done();
  if (c.alt<U::Empty>(sym(";"))) return c.done();
  return c.fail();
}

// The text after the blanks that follow the word at the start of t.
std::string_view after_word_and_blanks(std::string_view t, size_t n) noexcept {
  while (n < t.size() && is_blank(t[n])) ++n;
  return t.substr(n);
}

// Whether a run of the method qualifiers "static", "protected", "local" and "virtual", blanks between,
// ends at "function" or "task", where t follows the first of them, a reserved word. The version that
// reserves one of the four reserves them all, and "function" and "task" are reserved in every version.
bool qualifiers_before_subroutine(std::string_view t) noexcept {
  static constexpr std::string_view kQualifiers[] = {"static", "protected", "local", "virtual"};
  for (int i = 0; i < 4; ++i) {
    if (t.empty() || !is_blank(t[0])) return false;
    t = after_word_and_blanks(t, 0);
    const std::string_view word = leading_word(t);
    if (word == "function" || word == "task") return true;
    if (!is_one_of(word, kQualifiers)) return false;
    t = t.substr(word.size());
  }
  return false;
}

// Where the reserved word at the start of s ends a pure virtual prototype's item: a word that begins no
// item or port declaration of a function or task body, no statement, and is no "endfunction" nor
// "endtask"; or "virtual" before "function" or "task", where the virtual interface type of a declaration
// refuses the reserved word just after "virtual", which is noted here.
bool ends_prototype_item(const Span& s) {
  static constexpr std::string_view kWords[] = {"pure",       "extern",    "function", "task", "endclass",
                                                "constraint", "protected", "rand",     "randc"};
  const std::string_view word = leading_keyword(s);
  if (is_one_of(word, kWords)) return true;
  if (word != "virtual") return false;
  PResult<Keyword> kw_virtual = keyword(s, "virtual");
  if (!kw_virtual.ok()) return false;
  const std::string_view next = leading_keyword(kw_virtual.rest());
  if (next != "function" && next != "task") return false;
  note_refusal(kw_virtual.rest(), TriedItem::token(kIdentifierToken));
  return true;
}

// pure virtual { class_item_qualifier } method_prototype ; where the method form is the first to read
// the item. The task and function forms read "pure virtual" and the same qualifiers as method
// qualifiers, then a task or function whose header is the prototype's, up to the same ";"; where
// ends_prototype_item holds after it, the body refuses that word, and only the prototype form is left.
// Elsewhere the whole method form decides.
PResult<ClassItem> pure_virtual_item(Span s) {
  PResult<ClassMethod> method = class_method_pure_virtual(s);
  if (!method.ok() && !method.recoverable()) return method.take_failure();
  if (!method.ok() || !ends_prototype_item(method.rest())) return class_item_method(s);
  const Span rest = method.rest();
  note_refusal(rest, TriedItem::token(kIdentifierToken));
  return ok(rest, ClassItem(ClassItem::ClassItemMethod{},
                            ClassItemMethod(Vec<AttributeInstance>(), method.take_node())));
}

// An item that begins with the reserved "constraint" and is a constraint declaration: the prototype,
// tried first, reads no qualifier nor "static" there, then the same name, and refuses the "{" of the
// block. Otherwise the constraint form decides.
PResult<ClassItem> constraint_item(Span s) {
  PResult<ConstraintDeclaration> declaration = constraint_declaration(s);
  if (!declaration.ok())
    return declaration.recoverable() ? class_item_constraint(s) : declaration.take_failure();
  const Span rest = declaration.rest();
  return ok(rest, ClassItem(ClassItem::ClassItemConstraint{},
                            ClassItemConstraint(Vec<AttributeInstance>(),
                                                ClassConstraint(ClassConstraint::ConstraintDeclaration{},
                                                                declaration.take_node()))));
}

// Whether w is one of the words class_item_fast takes, told by its first letter: this test runs before
// every class item.
bool is_fast_class_item_word(std::string_view w) noexcept {
  if (w.empty()) return false;
  switch (w[0]) {
    case 'f':
      return w == "function";
    case 't':
      return w == "task";
    case 'e':
      return w == "extern";
    case 'v':
      return w == "virtual";
    case 'p':
      return w == "pure" || w == "protected";
    case 'c':
      return w == "constraint" || w == "covergroup";
    case 's':
      return w == "static";
    case 'l':
      return w == "local";
    default:
      return false;
  }
}

// The reserved word at s where class_item_fast applies, else empty. The cheap test of the word comes
// before the test that it is reserved in the version in force.
std::string_view fast_class_item_word(const Span& s) noexcept {
  const std::string_view word = leading_word(s.rest);
  if (!is_fast_class_item_word(word)) return {};
  // A property's qualifiers are told apart before the keyword lookup.
  if ((word == "static" || word == "protected" || word == "local") &&
      !qualifiers_before_subroutine(s.rest.substr(word.size())))
    return {};
  return is_keyword(word) ? word : std::string_view{};
}

// An item that begins with the reserved "function", "task", "extern", "virtual", "pure", "constraint" or
// "covergroup", or with qualifiers "static", "protected" or "local" before "function" or "task" (an item
// that begins with "(*" or another word runs the generic body). No property qualifier nor data
// declaration begins with the first five, nor with "virtual" where a method follows it: the words a
// method reads after "virtual" (its qualifiers, "function", "task") are reserved, and none is the
// "interface" or interface name of a virtual interface type. After the qualifiers (a property's too)
// no data declaration, with "static" as its lifetime or not, begins with "function" or "task". So the
// method form is the first to succeed where it reads such an item; "constraint" and "covergroup" begin
// neither a property nor a method, nor "covergroup" a constraint or a class. Elsewhere, and where that
// form fails, the generic body runs.
PResult<ClassMethod> class_method_in_place(Span s);

// The method form at s, where a reserved word begins the text, as its rule reads it, without the rule's
// call (it keeps no memo entry): the attributes refused by their first byte, noted at s, then the method.
PResult<ClassItem> method_item_in_place(Span s) {
  (void)attribute_instance(s);
  PResult<ClassMethod> method = class_method_in_place(s);
  if (!method.ok()) return method.take_failure();
  const Span rest = method.rest();
  return ok(rest, ClassItem(ClassItem::ClassItemMethod{}, ClassItemMethod({}, method.take_node())));
}

PResult<ClassItem> class_item_fast(Span s, std::string_view word) {
  PResult<ClassItem> item = [&]() -> PResult<ClassItem> {
    if (word == "pure") return pure_virtual_item(s);
    if (word == "constraint") return constraint_item(s);
    if (word == "covergroup") return class_item_covergroup(s);
    return method_item_in_place(s);
  }();
  if (!item.ok()) return item.recoverable() ? class_item_generic(s) : std::move(item);
  note_refusal(s, TriedItem::token(kIdentifierToken));
  return item;
}

// Whether the item at s, which class_item_fast does not take, begins as most properties do: with a
// name that is no reserved word, a random qualifier, a class item qualifier or a reserved word that
// begins only a data type.
bool begins_property(const Span& s) noexcept {
  const std::string_view word = leading_word(s.rest);
  if (word.empty()) {
    const char c = s.rest.empty() ? '\0' : s.rest[0];
    return (c >= 'A' && c <= 'Z') || c == '_';
  }
  if (!is_keyword(word)) return true;
  static constexpr std::string_view kQualifiers[] = {"rand", "randc", "static", "protected", "local"};
  return is_one_of(word, kQualifiers) || is_data_type_word(word);
}

// An item without attributes that is a property without "const": the property form, tried first,
// reads no attribute where no "(" begins the item, then its first form, the same qualifiers and the
// same data declaration, and the item is that form's where the declaration succeeds. Where it fails
// (a "static" that is the declaration's lifetime, no declaration at all) the generic body runs.
PResult<ClassItem> class_property_item_fast(Span s) {
  const Span start = s;
  OSTREL_MANY(qualifiers, &property_qualifier);
  PResult<DataDeclaration> declaration = data_declaration(s);
  if (!declaration.ok()) {
    return declaration.recoverable() ? class_item_generic(start) : declaration.take_failure();
  }
  const Span rest = declaration.rest();
  return ok(rest,
            ClassItem(ClassItem::ClassItemProperty{},
                      ClassItemProperty(Vec<AttributeInstance>(),
                                        ClassProperty(ClassProperty::ClassPropertyNonConst{},
                                                      ClassPropertyNonConst(std::move(qualifiers),
                                                                            declaration.take_node())))));
}

}  // namespace

OSTREL_RULE(ClassItem, class_item, kFirstClassItem) {
  if (const std::string_view end = leading_end_word(s); !end.empty())
    return end_word_refusal<ClassItem>("class_item", s, end, &class_item_generic);
  const std::string_view word = fast_class_item_word(s);
  if (!word.empty()) {
    return with_fast_path<ClassItem>(
        "class_item", s, [word](Span at) { return class_item_fast(at, word); }, &class_item_generic);
  }
  if (!begins_property(s)) return class_item_generic(s);
  return with_fast_path<ClassItem>("class_item", s, &class_property_item_fast, &class_item_generic);
}

OSTREL_CASE_RULE(ClassItem, ClassItemProperty, class_item_property, kFirstIdentifier | FirstSet("($")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(property, class_property(s));
  return ok(s, ClassItemProperty(std::move(attrs), std::move(property)));
}

OSTREL_CASE_RULE(ClassItem, ClassItemMethod, class_item_method, kFirstIdentifier | FirstSet("(")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(method, class_method(s));
  return ok(s, ClassItemMethod(std::move(attrs), std::move(method)));
}

OSTREL_CASE_RULE(ClassItem, ClassItemConstraint, class_item_constraint, FirstSet("(epsc")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(constraint, class_constraint(s));
  return ok(s, ClassItemConstraint(std::move(attrs), std::move(constraint)));
}

OSTREL_CASE_RULE(ClassItem, ClassItemDeclaration, class_item_declaration, FirstSet("(vc")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(declaration, boxed(&class_declaration)(s));
  return ok(s, ClassItemDeclaration(std::move(attrs), std::move(declaration)));
}

OSTREL_CASE_RULE(ClassItem, ClassItemCovergroup, class_item_covergroup, FirstSet("(c")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(covergroup, boxed(&covergroup_declaration)(s));
  return ok(s, ClassItemCovergroup(std::move(attrs), std::move(covergroup)));
}

namespace {

using ConstQualified = Tuple<Keyword, Vec<ClassItemQualifier>, DataDeclaration>;

// const { class_item_qualifier } data_declaration
PResult<ConstQualified> const_qualified_property(Span s) {
  OSTREL_TRY(kw_const, keyword(s, "const"));
  OSTREL_MANY(qualifiers, &class_item_qualifier);
  OSTREL_TRY(declaration, data_declaration(s));
  return ok(s, ConstQualified{std::move(kw_const), std::move(qualifiers), std::move(declaration)});
}

}  // namespace

// class_property ::= { property_qualifier } data_declaration
//   | const { class_item_qualifier } data_type const_identifier [ = constant_expression ] ;
// The data declaration takes a leading "const" and lifetime itself, so the const form is reached only
// where a class item qualifier follows "const". Last, "const" and its qualifiers before a whole data
// declaration, whose value may be an object: a form simulators accept.
OSTREL_RULE(ClassProperty, class_property, kFirstDataType) {
  using U = ClassProperty;
  Choice<U> c(s);
  if (c.alt_union(&class_property_non_const)) return c.done();
  if (c.alt_union(&class_property_const)) return c.done();
  if (c.alt<U::ConstQualified>(&const_qualified_property)) return c.done();
  return c.fail();
}

// { property_qualifier } data_declaration. Where the declaration fails after a last qualifier "static",
// that "static" is the declaration's lifetime, which an implicit type needs: "static x [];",
// "rand static signed x;".
OSTREL_CASE_RULE(ClassProperty, ClassPropertyNonConst, class_property_non_const, kFirstDataType) {
  const Span start = s;
  OSTREL_MANY(qualifiers, &property_qualifier);
  PResult<DataDeclaration> declaration = data_declaration(s);
  if (declaration.ok()) {
    return ok(declaration.rest(), ClassPropertyNonConst(std::move(qualifiers), declaration.take_node()));
  }
  if (!declaration.recoverable() || qualifiers.empty()) return declaration.take_failure();
  PResult<ClassPropertyNonConst> with_lifetime = static_as_lifetime(start, qualifiers.size() - 1);
  if (with_lifetime.ok() || !with_lifetime.recoverable()) return with_lifetime;
  return declaration.take_failure();
}

OSTREL_CASE_RULE(ClassProperty, ClassPropertyConst, class_property_const, FirstSet("c")) {
  OSTREL_TRY(kw_const, keyword(s, "const"));
  OSTREL_MANY(qualifiers, &class_item_qualifier);
  OSTREL_TRY(type, data_type(s));
  OSTREL_TRY(id, identifier_as<ConstIdentifier>(s));
  OSTREL_OPT(value, equals_value(&constant_expression));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, ClassPropertyConst(std::move(kw_const), std::move(qualifiers), std::move(type), std::move(id),
                                  std::move(value), std::move(semi)));
}

// class_method ::= { method_qualifier } task_declaration | { method_qualifier } function_declaration
//   | pure virtual { class_item_qualifier } method_prototype ;
//   | extern { method_qualifier } method_prototype ;
//   | { method_qualifier } class_constructor_declaration
//   | extern { method_qualifier } class_constructor_prototype
// A constructor reaches its form only because a function name refuses the reserved "new"; an extern
// constructor only because a function prototype finds no return type and name in "function new".
namespace {

PResult<ClassMethod> class_method_generic(Span s) {
  Choice<ClassMethod> c(s);
  if (c.alt_union(&class_method_task)) return c.done();
  if (c.alt_union(&class_method_function)) return c.done();
  if (c.alt_union(&class_method_pure_virtual)) return c.done();
  if (c.alt_union(&class_method_extern_method)) return c.done();
  if (c.alt_union(&class_method_constructor)) return c.done();
  if (c.alt_union(&class_method_extern_constructor)) return c.done();
  return c.fail();
}

// Whether the reserved "new" follows the "function" at the start of t, blanks between.
bool function_new(std::string_view t) noexcept {
  const std::string_view after = after_word_and_blanks(t, std::string_view("function").size());
  return leading_word(after) == "new" && is_keyword("new");
}

// A method that begins with a method qualifier other than "pure", or with "function" or "task": the
// task, function and constructor forms read the same qualifiers, then the word after them picks the one
// that can match. At "task" the task form, the first, is the result where it matches. At "function" the
// task form fails; the function form is the result where it matches, but at "function new" it fails,
// its function name refusing the reserved "new", and so do the prototype forms, which need "pure" or
// "extern": the constructor form is then the result where it matches. Where the form picked fails, or
// another word follows the qualifiers, the generic body decides.
PResult<ClassMethod> class_method_fast(Span s) {
  using U = ClassMethod;
  const Span start = s;
  OSTREL_MANY(qualifiers, &method_qualifier);
  const std::string_view word = leading_keyword(s);
  PResult<U> method = [&]() -> PResult<U> {
    if (word == "task") {
      OSTREL_TRY(declaration, task_declaration(s));
      return ok(s, U(U::ClassMethodTask{}, ClassMethodTask(std::move(qualifiers), std::move(declaration))));
    }
    if (word != "function") return fail(s, EntryKind::Refused);
    if (function_new(s.rest)) {
      OSTREL_TRY(declaration, boxed(&class_constructor_declaration)(s));
      return ok(s, U(U::ClassMethodConstructor{},
                     ClassMethodConstructor(std::move(qualifiers), std::move(declaration))));
    }
    OSTREL_TRY(declaration, function_declaration(s));
    return ok(
        s, U(U::ClassMethodFunction{}, ClassMethodFunction(std::move(qualifiers), std::move(declaration))));
  }();
  if (!method.ok() && method.recoverable()) return class_method_generic(start);
  return method;
}

// class_method at s as its rule reads it, without the rule's call (it keeps no memo entry), where the
// rule's first-byte set admits s.
PResult<ClassMethod> class_method_in_place(Span s) {
  const std::string_view word = leading_word(s.rest);
  if (word == "pure" || word == "extern" || word.empty()) return class_method_generic(s);
  return class_method_fast(s);
}

}  // namespace

OSTREL_RULE(ClassMethod, class_method, FirstSet("pvspltfe")) {
  const std::string_view word = leading_word(s.rest);
  if (word == "pure" || word == "extern" || word.empty()) return class_method_generic(s);
  return with_fast_path<ClassMethod>("class_method", s, &class_method_fast, &class_method_generic);
}

OSTREL_CASE_RULE(ClassMethod, ClassMethodTask, class_method_task, FirstSet("pvsplt")) {
  OSTREL_MANY(qualifiers, &method_qualifier);
  OSTREL_TRY(declaration, task_declaration(s));
  return ok(s, ClassMethodTask(std::move(qualifiers), std::move(declaration)));
}

OSTREL_CASE_RULE(ClassMethod, ClassMethodFunction, class_method_function, FirstSet("pvsplf")) {
  OSTREL_MANY(qualifiers, &method_qualifier);
  OSTREL_TRY(declaration, function_declaration(s));
  return ok(s, ClassMethodFunction(std::move(qualifiers), std::move(declaration)));
}

OSTREL_CASE_RULE(ClassMethod, ClassMethodPureVirtual, class_method_pure_virtual, FirstSet("p")) {
  OSTREL_TRY(kw_pure, keyword(s, "pure"));
  OSTREL_TRY(kw_virtual, keyword(s, "virtual"));
  OSTREL_MANY(qualifiers, &class_item_qualifier);
  OSTREL_TRY(prototype, method_prototype(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, ClassMethodPureVirtual(std::move(kw_pure), std::move(kw_virtual), std::move(qualifiers),
                                      std::move(prototype), std::move(semi)));
}

OSTREL_CASE_RULE(ClassMethod, ClassMethodExternMethod, class_method_extern_method, FirstSet("e")) {
  OSTREL_TRY(kw_extern, keyword(s, "extern"));
  OSTREL_MANY(qualifiers, &method_qualifier);
  OSTREL_TRY(prototype, method_prototype(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, ClassMethodExternMethod(std::move(kw_extern), std::move(qualifiers), std::move(prototype),
                                       std::move(semi)));
}

OSTREL_CASE_RULE(ClassMethod, ClassMethodConstructor, class_method_constructor, FirstSet("pvsplf")) {
  OSTREL_MANY(qualifiers, &method_qualifier);
  OSTREL_TRY(declaration, boxed(&class_constructor_declaration)(s));
  return ok(s, ClassMethodConstructor(std::move(qualifiers), std::move(declaration)));
}

OSTREL_CASE_RULE(ClassMethod, ClassMethodExternConstructor, class_method_extern_constructor, FirstSet("e")) {
  OSTREL_TRY(kw_extern, keyword(s, "extern"));
  OSTREL_MANY(qualifiers, &method_qualifier);
  OSTREL_TRY(prototype, boxed(&class_constructor_prototype)(s));
  return ok(s,
            ClassMethodExternConstructor(std::move(kw_extern), std::move(qualifiers), std::move(prototype)));
}

// class_constructor_prototype ::= function new [ ( [ tf_port_list ] ) ] ;
OSTREL_RULE(ClassConstructorPrototype, class_constructor_prototype, FirstSet("f")) {
  OSTREL_TRY(kw_function, keyword(s, "function"));
  OSTREL_TRY(kw_new, keyword(s, "new"));
  OSTREL_OPT(ports, in_paren_optional(&tf_port_list));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, ClassConstructorPrototype(std::move(kw_function), std::move(kw_new), std::move(ports),
                                         std::move(semi)));
}

// class_constraint ::= constraint_prototype | constraint_declaration
// The prototype comes first: it fails at the "{" of a block, which the declaration then reads.
OSTREL_RULE(ClassConstraint, class_constraint, FirstSet("epsc")) {
  using U = ClassConstraint;
  Choice<U> c(s);
  if (c.alt<U::ConstraintPrototype>(&constraint_prototype)) return c.done();
  if (c.alt<U::ConstraintDeclaration>(&constraint_declaration)) return c.done();
  return c.fail();
}

// class_item_qualifier ::= static | protected | local
OSTREL_RULE(ClassItemQualifier, class_item_qualifier, FirstSet("spl")) {
  return one_of_keywords<ClassItemQualifier>(s, "static", "protected", "local");
}

// property_qualifier ::= random_qualifier | class_item_qualifier
OSTREL_RULE(PropertyQualifier, property_qualifier, FirstSet("rspl")) {
  using U = PropertyQualifier;
  Choice<U> c(s);
  if (c.alt<U::RandomQualifier>(&random_qualifier)) return c.done();
  if (c.alt<U::ClassItemQualifier>(&class_item_qualifier)) return c.done();
  return c.fail();
}

// random_qualifier ::= rand | randc
// "randc" is tried first; the keyword test keeps "rand" off its start either way.
OSTREL_RULE(RandomQualifier, random_qualifier, FirstSet("r")) {
  using U = RandomQualifier;
  Choice<U> c(s);
  if (c.alt<U::Randc>(kw("randc"))) return c.done();
  if (c.alt<U::Rand>(kw("rand"))) return c.done();
  return c.fail();
}

// method_qualifier ::= [ pure ] virtual | class_item_qualifier
// The pair comes first; "pure" alone is no qualifier.
OSTREL_RULE(MethodQualifier, method_qualifier, FirstSet("pvsl")) {
  using U = MethodQualifier;
  Choice<U> c(s);
  if (c.alt<U::PureVirtual>(sequence_of(kw("pure"), kw("virtual")))) return c.done();
  if (c.alt<U::Virtual>(kw("virtual"))) return c.done();
  if (c.alt<U::ClassItemQualifier>(&class_item_qualifier)) return c.done();
  return c.fail();
}

// method_prototype ::= task_prototype | function_prototype
OSTREL_RULE(MethodPrototype, method_prototype, FirstSet("ft")) {
  using U = MethodPrototype;
  Choice<U> c(s);
  if (c.alt<U::TaskPrototype>(&task_prototype)) return c.done();
  if (c.alt<U::FunctionPrototype>(&function_prototype)) return c.done();
  return c.fail();
}

// class_constructor_declaration ::= function [ class_scope ] new [ ( [ tf_port_list ] ) ] ;
//   { block_item_declaration } [ super . new [ ( list_of_arguments ) ] ; ] { function_statement_or_null }
//   endfunction [ : new ]
// The super call is tried once, after the declarations; one after a statement is a statement.
namespace {

// The body of class_constructor_declaration; Fast skips the calls that "endfunction" fails (body_part),
// and the class scope where the reserved word "new" follows "function": a scope begins with a class
// name, which fails at the word, and its refusals there lie short of what the constructor reads after.
template <bool Fast>
PResult<ClassConstructorDeclaration> class_constructor_form(Span s) {
  OSTREL_TRY(kw_function, keyword(s, "function"));
  Opt<Box<ClassScope>> scope;
  if (!Fast || leading_word(s.rest) != "new") {
    OSTREL_OPT(read, boxed(&class_scope));
    scope = std::move(read);
  }
  OSTREL_TRY(kw_new, keyword(s, "new"));
  OSTREL_OPT(ports, boxed(in_paren_optional(Fast ? &tf_port_list_in_place : &tf_port_list)));
  OSTREL_TRY(semi, symbol(s, ";"));
  Vec<BlockItemDeclaration> items;
  Opt<Box<Tuple<Keyword, Symbol, Keyword, Opt<Paren<ListOfArguments>>, Symbol>>> super_call;
  Vec<FunctionStatementOrNull> statements;
  if (Fast && at_end_word(s, "endfunction")) {
    // An empty body: the items, the super call and the statements each refuse the word here.
    note_refusal(s, TriedItem::token(kIdentifierToken));
  } else {
    if (Failure f; !body_part(s, items, &block_item_declaration, "endfunction", Fast, f)) return f;
    OSTREL_OPT(call, boxed(&super_new_call));
    super_call = std::move(call);
    if (Failure f; !body_part(s, statements, &function_statement_or_null, "endfunction", Fast, f)) return f;
  }
  OSTREL_TRY(kw_end, keyword(s, "endfunction"));
  OSTREL_OPT(label, colon_label(&new_));
  return ok(s, ClassConstructorDeclaration(std::move(kw_function), std::move(scope), std::move(kw_new),
                                           std::move(ports), std::move(semi), std::move(items),
                                           std::move(super_call), std::move(statements), std::move(kw_end),
                                           std::move(label)));
}

}  // namespace

OSTREL_RULE(ClassConstructorDeclaration, class_constructor_declaration, FirstSet("f")) {
  return with_fast_path<ClassConstructorDeclaration>(
      "class_constructor_declaration", s, &class_constructor_form<true>, &class_constructor_form<false>);
}

// new: the "new" of a constructor's end label.
OSTREL_RULE_KEY(New, new_, "new", FirstSet("n")) {
  OSTREL_TRY(kw_new, keyword(s, "new"));
  return ok(s, New(std::move(kw_new)));
}

}  // namespace ostrel::parser
