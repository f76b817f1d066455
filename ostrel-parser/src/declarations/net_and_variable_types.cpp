// Net and variable types: data types with their struct, union, enum, virtual interface and class forms,
// class scopes, the keyword types, simple and casting types, type references, implicit and port types.
//
// There is no symbol table: whether a name is a class type, a type name or the name being declared is
// decided by the order of the forms and by what follows the type.
#include "declarations/net_and_variable_types.hpp"

#include "expressions/casts.hpp"
#include "framework/fast_path.hpp"
#include "framework/parser.hpp"
#include "general/identifiers.hpp"
#include "source_text/leading_keyword.hpp"

namespace ostrel::parser {

namespace {

// The class type form of a data type: a class type that no packed dimension follows.
PResult<ClassType> class_type_alone(Span s) { return not_followed_by(&class_type, &packed_dimension)(s); }

// "packed" [ signing ]
PResult<Tuple<Packed, Opt<Signing>>> packing(Span s) {
  OSTREL_TRY(kw_packed, packed(s));
  OSTREL_OPT(sign, &signing);
  return ok(s, Tuple<Packed, Opt<Signing>>{std::move(kw_packed), std::move(sign)});
}

using Members = Tuple<StructUnionMember, Vec<StructUnionMember>>;

// struct_union_member { struct_union_member }
PResult<Members> members(Span s) {
  OSTREL_TRY(first, recovery_point(&struct_union_member)(s));
  OSTREL_MANY(more, recovery_point(&struct_union_member));
  return ok(s, Members{std::move(first), std::move(more)});
}

// { enum_name_declaration { , enum_name_declaration } } { packed_dimension }, and the enum's record. The
// record is large, and each stage of building it takes a copy in its frame: apart from the rule's own
// frame, neither passes the limit of a rule frame.
[[gnu::noinline]] PResult<DataTypeEnum> enum_names_and_dimensions(Span s, Keyword kw_enum,
                                                                  Opt<EnumBaseType> base) {
  OSTREL_TRY(names, brace(s, comma_list(recovery_element(&enum_name_declaration))));
  OSTREL_MANY(dims, &packed_dimension);
  return ok(s, DataTypeEnum(std::move(kw_enum), std::move(base), std::move(names), std::move(dims)));
}

using EnumRange = Bracket<Tuple<IntegralNumber, Opt<Tuple<Symbol, IntegralNumber>>>>;

PResult<Tuple<Symbol, IntegralNumber>> colon_number(Span s) {
  return sequence(s, sym(":"), &integral_number);
}

PResult<Tuple<IntegralNumber, Opt<Tuple<Symbol, IntegralNumber>>>> enum_bounds(Span s) {
  OSTREL_TRY(first, integral_number(s));
  OSTREL_OPT(second, &colon_number);
  return ok(s,
            Tuple<IntegralNumber, Opt<Tuple<Symbol, IntegralNumber>>>{std::move(first), std::move(second)});
}

// [ integral_number [ : integral_number ] ], all or nothing.
PResult<EnumRange> enum_range(Span s) { return bracket(s, &enum_bounds); }

// . modport_identifier: without a name after it the "." stays unread.
PResult<Tuple<Symbol, ModportIdentifier>> modport_part(Span s) {
  return sequence(s, sym("."), &identifier_as<ModportIdentifier>);
}

using NestedClass = Tuple<Symbol, ClassIdentifier, Opt<ParameterValueAssignment>>;

// :: class_identifier [ parameter_value_assignment ]
PResult<NestedClass> nested_class(Span s) {
  OSTREL_TRY(colons, symbol(s, "::"));
  OSTREL_TRY(id, identifier_as<ClassIdentifier>(s));
  OSTREL_OPT(params, &parameter_value_assignment);
  return ok(s, NestedClass{std::move(colons), std::move(id), std::move(params)});
}

PResult<Tuple<Identifier, Symbol>> name_and_colons(Span s) { return sequence(s, &identifier, sym("::")); }

// Whether a class scope can start here: a name that "::" or "#" follows, or "$unit". Every scoped or
// qualified name tries a class scope, most of them plain names; this test fails them where the scope's
// own rules would, after the name (a memo hit for the scope's parse of it).
PResult<None> class_scope_can_start(Span s) {
  if (s.rest.starts_with('$')) return ok(s, None{});
  OSTREL_TRY(name, identifier(s));
  if (!s.rest.starts_with("::") && !s.rest.starts_with('#')) return fail(s, EntryKind::TextMismatch);
  return ok(s, None{});
}

// The package scope of a class scope's class name: "$unit::", or a package that a name and "::" follow.
PResult<PackageScope> class_scope_package(Span s) {
  if (s.rest.starts_with("$unit")) return package_scope(s);
  return followed_by(&package_scope, &name_and_colons)(s);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Data types

// casting_type ::= simple_type | constant_primary | signing | string | const
// A cast needs the "'" and "(" after its type, and the name forms are first tried only where it follows: so
// that a name is a simple type, a parameter's included, while a name that reads on (a member, a select, a
// call: "cfg.W'(x)", "p::c.W'(x)") is the constant primary, read without its cast form. Then the forms
// are taken as they read, in the order simple type, signing, keywords, constant primary. Before "'" the
// constant primary is tried only past a simple type's name that it may read on from: elsewhere the
// simple type or the last form gives what it would (constant_primary_past_simple_type). The guard
// refuses a casting type that a cast inside that primary (the root of a method call) would start at this
// same position.
OSTREL_GUARDED_RULE(CastingType, casting_type, kFirstPrimary) {
  using U = CastingType;
  constexpr auto apostrophe = sequence_of(sym("'"), sym("("));
  Choice<U> c(s);
  if (c.alt<U::SimpleType>(followed_by(&simple_type, apostrophe))) return c.done();
  if (c.alt<U::ConstantPrimary>(&constant_primary_past_simple_type)) return c.done();
  if (c.alt<U::SimpleType>(&simple_type)) return c.done();
  if (c.alt<U::Signing>(&signing)) return c.done();
  if (c.alt<U::String>(kw("string"))) return c.done();
  if (c.alt<U::Const>(kw("const"))) return c.done();
  if (c.alt<U::ConstantPrimary>(&casting_type_constant_primary)) return c.done();
  return c.fail();
}

// data_type ::= integer_vector_type [ signing ] { packed_dimension } | integer_atom_type [ signing ]
//   | non_integer_type | struct_union [ packed [ signing ] ] { struct_union_member
//   { struct_union_member } } { packed_dimension } | enum [ enum_base_type ] { enum_name_declaration
//   { , enum_name_declaration } } { packed_dimension } | string | chandle
//   | virtual [ interface ] interface_identifier [ parameter_value_assignment ] [ . modport_identifier ]
//   | [ class_scope | package_scope ] type_identifier { packed_dimension } | class_type | event
//   | ps_covergroup_identifier | type_reference
// The class type is tried before the type name: a name, scoped or not, is a class type unless a packed
// dimension follows it, and only then the type name with its dimensions. A name is never a covergroup.
namespace {

PResult<DataType> data_type_generic(Span s) {
  using U = DataType;
  Choice<U> c(s);
  if (c.alt_union(&data_type_vector)) return c.done();
  if (c.alt_union(&data_type_atom)) return c.done();
  if (c.alt<U::NonIntegerType>(&non_integer_type)) return c.done();
  if (c.alt_union(&data_type_struct_union)) return c.done();
  if (c.alt_union(&data_type_enum)) return c.done();
  if (c.alt<U::String>(kw("string"))) return c.done();
  if (c.alt<U::Chandle>(kw("chandle"))) return c.done();
  if (c.alt_union(&data_type_virtual)) return c.done();
  if (c.alt<U::ClassType>(&class_type_alone)) return c.done();
  if (c.alt_union(&data_type_type)) return c.done();
  if (c.alt<U::Event>(kw("event"))) return c.done();
  if (c.alt<U::PsCovergroupIdentifier>(&ps_covergroup_identifier)) return c.done();
  if (c.alt<U::TypeReference>(&type_reference)) return c.done();
  return c.fail();
}

// A data type that begins with an integer vector or atom word: the vector form or the atom form, the
// first two, each the only one its word begins. The signing is its word where one follows; a vector's
// packed dimensions are read by packed_dimension as the repetition reads them, up to the first that
// fails; the atom takes none. Empty where a token fails to read (white space the keyword does not
// take): the generic body reports that.
bool is_integer_vector_word(std::string_view w) { return w == "bit" || w == "logic" || w == "reg"; }
bool is_integer_word(std::string_view w) {
  return is_integer_vector_word(w) || w == "byte" || w == "shortint" || w == "int" || w == "longint" ||
         w == "integer" || w == "time";
}

[[gnu::noinline]] Opt<PResult<DataType>> integer_data_type_shape(Span s) {
  using U = DataType;
  const std::string_view word = leading_keyword(s);
  const bool vector = is_integer_vector_word(word);
  if (!is_integer_word(word)) return {};
  PResult<Keyword> kw = keyword(s, word);
  if (!kw.ok()) return {};
  Span cur = kw.rest();
  Opt<Signing> sign;
  if (const std::string_view sw = leading_keyword(cur); sw == "signed" || sw == "unsigned") {
    PResult<Keyword> sk = keyword(cur, sw);
    if (!sk.ok()) return {};
    cur = sk.rest();
    if (sw == "signed") {
      sign.emplace(Signing::Signed{}, sk.take_node());
    } else {
      sign.emplace(Signing::Unsigned{}, sk.take_node());
    }
  }
  if (!vector) {
    IntegerAtomType atom =
        keyword_case<IntegerAtomType>(word, kw.take_node(), IntegerAtomType::Cases{},
                                      {"byte", "shortint", "int", "longint", "integer", "time"});
    return PResult<U>(cur, U(U::DataTypeAtom{}, DataTypeAtom(std::move(atom), std::move(sign))));
  }
  Vec<PackedDimension> dims;
  while (cur.rest.starts_with('[')) {
    PResult<PackedDimension> dim = packed_dimension(cur);
    if (!dim.ok()) {
      if (!dim.recoverable()) return PResult<U>(dim.take_failure());
      break;
    }
    cur = dim.rest();
    dims.push_back(dim.take_node());
  }
  IntegerVectorType type = keyword_case<IntegerVectorType>(word, kw.take_node(), IntegerVectorType::Cases{},
                                                           {"bit", "logic", "reg"});
  return PResult<U>(
      cur, U(U::DataTypeVector{}, DataTypeVector(std::move(type), std::move(sign), std::move(dims))));
}

// A data type that is a plain name which no "::", "#" or "[" follows: the class type form, with no
// package scope, parameters or nested classes. The forms before it read reserved words, which the
// name is not in any version (each form reads its word whatever the version in force), and a class
// type that no packed dimension follows is the form itself. Empty where the shape does not hold.
[[gnu::noinline]] Opt<PResult<DataType>> class_name_data_type_shape(Span s) {
  using U = DataType;
  size_t n = 0;
  while (n < s.rest.size() && is_identifier_char(static_cast<unsigned char>(s.rest[n]))) ++n;
  const std::string_view word = s.rest.substr(0, n);
  if (is_data_type_word(word) || word == "virtual") return {};
  PResult<ClassIdentifier> id = identifier_as<ClassIdentifier>(s);
  if (!id.ok()) return {};
  const Span rest = id.rest();
  if (rest.rest.starts_with("::") || rest.rest.starts_with('#') || rest.rest.starts_with('[')) return {};
  return PResult<U>(rest, U(U::ClassType{}, ClassType(PsClassIdentifier({}, id.take_node()), {}, {})));
}

PResult<DataType> data_type_fast(Span s) {
  Opt<PResult<DataType>> type = integer_data_type_shape(s);
  if (!type) type = class_name_data_type_shape(s);
  if (!type) return data_type_generic(s);
  if (type->ok()) note_refusal(type->rest(), TriedItem::symbol("["));
  return std::move(*type);
}

}  // namespace

OSTREL_RULE(DataType, data_type, kFirstDataType) {
  // Another reserved word is no name, nor an integer type.
  if (!kFirstSimpleIdentifier.admits(s)) return data_type_generic(s);
  if (const std::string_view word = leading_keyword(s); !word.empty() && !is_integer_word(word))
    return data_type_generic(s);
  return with_fast_path<DataType>("data_type", s, &data_type_fast, &data_type_generic);
}

OSTREL_CASE_RULE(DataType, DataTypeVector, data_type_vector, FirstSet("blr")) {
  OSTREL_TRY(vector, integer_vector_type(s));
  OSTREL_OPT(sign, &signing);
  OSTREL_MANY(dims, &packed_dimension);
  return ok(s, DataTypeVector(std::move(vector), std::move(sign), std::move(dims)));
}

// The atom takes no packed dimensions: int [3:0] leaves the dimension.
OSTREL_CASE_RULE(DataType, DataTypeAtom, data_type_atom, FirstSet("bilst")) {
  OSTREL_TRY(atom, integer_atom_type(s));
  OSTREL_OPT(sign, &signing);
  return ok(s, DataTypeAtom(std::move(atom), std::move(sign)));
}

// A signing is taken only after "packed".
OSTREL_CASE_RULE(DataType, DataTypeStructUnion, data_type_struct_union, FirstSet("su")) {
  OSTREL_TRY(kind, struct_union(s));
  OSTREL_OPT(packed_part, &packing);
  OSTREL_TRY(body, brace(s, &members));
  OSTREL_MANY(dims, &packed_dimension);
  return ok(s,
            DataTypeStructUnion(std::move(kind), std::move(packed_part), std::move(body), std::move(dims)));
}

// A "," that no name follows is left in front of the "}", which then fails on it.
OSTREL_CASE_RULE(DataType, DataTypeEnum, data_type_enum, FirstSet("e")) {
  OSTREL_TRY(kw_enum, keyword(s, "enum"));
  OSTREL_OPT(base, &enum_base_type);
  return enum_names_and_dimensions(s, std::move(kw_enum), std::move(base));
}

OSTREL_CASE_RULE(DataType, DataTypeVirtual, data_type_virtual, FirstSet("v")) {
  OSTREL_TRY(kw_virtual, keyword(s, "virtual"));
  OSTREL_OPT(intf, &interface);
  OSTREL_TRY(id, identifier_as<InterfaceIdentifier>(s));
  OSTREL_OPT(params, &parameter_value_assignment);
  OSTREL_OPT(port, &modport_part);
  return ok(s, DataTypeVirtual(std::move(kw_virtual), std::move(intf), std::move(id), std::move(params),
                               std::move(port)));
}

// The scope is a package scope where one stands, else a class scope.
OSTREL_CASE_RULE(DataType, DataTypeType, data_type_type, kFirstHierarchical) {
  OSTREL_OPT(scope, &package_scope_or_class_scope);
  OSTREL_TRY(id, identifier_as<TypeIdentifier>(s));
  OSTREL_MANY(dims, &packed_dimension);
  return ok(s, DataTypeType(std::move(scope), std::move(id), std::move(dims)));
}

OSTREL_RULE(Interface, interface, FirstSet("i")) {
  OSTREL_TRY(kw_interface, keyword(s, "interface"));
  return ok(s, Interface(std::move(kw_interface)));
}

OSTREL_RULE(Packed, packed, FirstSet("p")) {
  OSTREL_TRY(kw_packed, keyword(s, "packed"));
  return ok(s, Packed(std::move(kw_packed)));
}

// implicit_data_type ::= [ signing ] { packed_dimension }
// Matches the empty text too.
OSTREL_RULE(ImplicitDataType, implicit_data_type) {
  OSTREL_OPT(sign, &signing);
  OSTREL_MANY(dims, &packed_dimension);
  return ok(s, ImplicitDataType(std::move(sign), std::move(dims)));
}

// ---------------------------------------------------------------------------------------------------
// Structures, unions and enumerations

// struct_union ::= struct | union [ tagged ]
// "union" "tagged" before the plain "union", which would otherwise leave "tagged" unread.
OSTREL_RULE(StructUnion, struct_union, FirstSet("su")) {
  using U = StructUnion;
  Choice<U> c(s);
  if (c.alt<U::Struct>(kw("struct"))) return c.done();
  if (c.alt<U::UnionTagged>([](Span s) { return sequence(s, kw("union"), kw("tagged")); })) return c.done();
  if (c.alt<U::Union>(kw("union"))) return c.done();
  return c.fail();
}

// struct_union_member ::= { attribute_instance } [ random_qualifier ] data_type_or_void
//   list_of_variable_decl_assignments ;
OSTREL_RULE(StructUnionMember, struct_union_member) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_OPT(qualifier, &random_qualifier);
  OSTREL_TRY(type, data_type_or_void(s));
  OSTREL_TRY(vars, list_of_variable_decl_assignments(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, StructUnionMember(std::move(attrs), std::move(qualifier), std::move(type), std::move(vars),
                                 std::move(semi)));
}

// enum_base_type ::= integer_atom_type [ signing ] | integer_vector_type [ signing ] [ packed_dimension ]
//   | type_identifier [ packed_dimension ]
// At most one packed dimension, and no scope before a type name. Simulators take both beyond that
// ("enum logic [1:0][3:0]", "enum p::t"): the standard forms come first, each refused where a further
// dimension or a "::" follows it (where the enum could not go on), and the wider forms after them.
namespace {

// Past a type name: a "::" that makes it a package, or a "[" of a further packed dimension.
PResult<Symbol> further_type_part(Span s) { return first_symbol(s, "::", "["); }

// integer_vector_type [ signing ] packed_dimension packed_dimension { packed_dimension }
PResult<Tuple<IntegerVectorType, Opt<Signing>, PackedDimension, Vec<PackedDimension>>> enum_vector_dimensions(
    Span s) {
  OSTREL_TRY(vector, integer_vector_type(s));
  OSTREL_OPT(sign, &signing);
  OSTREL_TRY(first, packed_dimension(s));
  OSTREL_TRY(more, one_or_more(s, &packed_dimension));
  return ok(s, Tuple<IntegerVectorType, Opt<Signing>, PackedDimension, Vec<PackedDimension>>{
                   std::move(vector), std::move(sign), std::move(first), std::move(more)});
}

// package_scope type_identifier { packed_dimension }
PResult<Tuple<PackageScope, TypeIdentifier, Vec<PackedDimension>>> enum_scoped_type(Span s) {
  OSTREL_TRY(scope, package_scope(s));
  OSTREL_TRY(id, identifier_as<TypeIdentifier>(s));
  OSTREL_MANY(dims, &packed_dimension);
  return ok(s, Tuple<PackageScope, TypeIdentifier, Vec<PackedDimension>>{std::move(scope), std::move(id),
                                                                         std::move(dims)});
}

// type_identifier packed_dimension packed_dimension { packed_dimension }
PResult<Tuple<TypeIdentifier, PackedDimension, Vec<PackedDimension>>> enum_type_dimensions(Span s) {
  OSTREL_TRY(id, identifier_as<TypeIdentifier>(s));
  OSTREL_TRY(first, packed_dimension(s));
  OSTREL_TRY(more, one_or_more(s, &packed_dimension));
  return ok(s, Tuple<TypeIdentifier, PackedDimension, Vec<PackedDimension>>{std::move(id), std::move(first),
                                                                            std::move(more)});
}

}  // namespace

OSTREL_RULE(EnumBaseType, enum_base_type, kFirstIdentifier) {
  using U = EnumBaseType;
  Choice<U> c(s);
  if (c.alt_union(&enum_base_type_atom)) return c.done();
  if (c.alt_union(not_followed_by(&enum_base_type_vector, sym("[")))) return c.done();
  if (c.alt_union(not_followed_by(&enum_base_type_type, &further_type_part))) return c.done();
  if (c.alt<U::VectorDimensions>(&enum_vector_dimensions)) return c.done();
  if (c.alt<U::ScopedType>(&enum_scoped_type)) return c.done();
  if (c.alt<U::TypeDimensions>(&enum_type_dimensions)) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(EnumBaseType, EnumBaseTypeAtom, enum_base_type_atom, FirstSet("bilst")) {
  OSTREL_TRY(atom, integer_atom_type(s));
  OSTREL_OPT(sign, &signing);
  return ok(s, EnumBaseTypeAtom(std::move(atom), std::move(sign)));
}

OSTREL_CASE_RULE(EnumBaseType, EnumBaseTypeVector, enum_base_type_vector, FirstSet("blr")) {
  OSTREL_TRY(vector, integer_vector_type(s));
  OSTREL_OPT(sign, &signing);
  OSTREL_OPT(dim, &packed_dimension);
  return ok(s, EnumBaseTypeVector(std::move(vector), std::move(sign), std::move(dim)));
}

OSTREL_CASE_RULE(EnumBaseType, EnumBaseTypeType, enum_base_type_type, kFirstIdentifier) {
  OSTREL_TRY(id, identifier_as<TypeIdentifier>(s));
  OSTREL_OPT(dim, &packed_dimension);
  return ok(s, EnumBaseTypeType(std::move(id), std::move(dim)));
}

// enum_name_declaration ::= enum_identifier [ [ integral_number [ : integral_number ] ] ]
//   [ = constant_expression ]
OSTREL_RULE(EnumNameDeclaration, enum_name_declaration, kFirstIdentifier) {
  OSTREL_TRY(id, identifier_as<EnumIdentifier>(s));
  OSTREL_OPT(range, &enum_range);
  OSTREL_OPT(value, equals_value(&constant_expression));
  return ok(s, EnumNameDeclaration(std::move(id), std::move(range), std::move(value)));
}

// ---------------------------------------------------------------------------------------------------
// Class scopes and class types

// class_scope ::= class_type ::
// The class type of a scope stops before its last "::", which the greedy class_type would take with
// the member name after it.
OSTREL_RULE(ClassScope, class_scope, kFirstHierarchical) {
  if (auto start = class_scope_can_start(s); !start.ok()) return start.take_failure();
  OSTREL_TRY(type, class_type_class_scope(s));
  OSTREL_TRY(colons, symbol(s, "::"));
  return ok(s, ClassScope(std::move(type), std::move(colons)));
}

// class_type ::= ps_class_identifier [ parameter_value_assignment ]
//   { :: class_identifier [ parameter_value_assignment ] }
OSTREL_RULE(ClassType, class_type, kFirstHierarchical) {
  OSTREL_TRY(id, ps_class_identifier(s));
  OSTREL_OPT(params, &parameter_value_assignment);
  OSTREL_MANY(nested, &nested_class);
  return ok(s, ClassType(std::move(id), std::move(params), std::move(nested)));
}

// The class type of a class scope: each nested class is taken only where another "::" follows it.
OSTREL_RULE(ClassType, class_type_class_scope, kFirstHierarchical) {
  OSTREL_TRY(id, ps_class_identifier_class_type_class_scope(s));
  OSTREL_OPT(params, &parameter_value_assignment);
  OSTREL_MANY(nested, followed_by(&nested_class, sym("::")));
  return ok(s, ClassType(std::move(id), std::move(params), std::move(nested)));
}

// The class name of a class scope: a package scope is taken only where a name and "::" follow it, so
// that in a::b:: the scope is a:: and in a::b#(2):: the class is a; "$unit::", which names no class,
// is always the scope.
OSTREL_RULE(PsClassIdentifier, ps_class_identifier_class_type_class_scope, kFirstHierarchical) {
  OSTREL_OPT(scope, &class_scope_package);
  OSTREL_TRY(id, identifier_as<ClassIdentifier>(s));
  return ok(s, PsClassIdentifier(std::move(scope), std::move(id)));
}

// ---------------------------------------------------------------------------------------------------
// Keyword types and signing. Each word is read with keyword(), which ignores the keyword version in
// force; a word needs its boundary, so the order of words only decides which failure is reported.

// integer_type ::= integer_vector_type | integer_atom_type
OSTREL_RULE(IntegerType, integer_type, FirstSet("bilrst")) {
  Choice<IntegerType> c(s);
  if (c.alt<IntegerType::IntegerVectorType>(&integer_vector_type)) return c.done();
  if (c.alt<IntegerType::IntegerAtomType>(&integer_atom_type)) return c.done();
  return c.fail();
}

// integer_atom_type ::= byte | shortint | int | longint | integer | time
OSTREL_RULE(IntegerAtomType, integer_atom_type, FirstSet("bilst")) {
  return one_of_keywords<IntegerAtomType>(s, "byte", "shortint", "int", "longint", "integer", "time");
}

// integer_vector_type ::= bit | logic | reg
OSTREL_RULE(IntegerVectorType, integer_vector_type, FirstSet("blr")) {
  return one_of_keywords<IntegerVectorType>(s, "bit", "logic", "reg");
}

// non_integer_type ::= shortreal | real | realtime
OSTREL_RULE(NonIntegerType, non_integer_type, FirstSet("rs")) {
  using U = NonIntegerType;
  Choice<U> c(s);
  if (c.alt<U::Shortreal>(kw("shortreal"))) return c.done();
  if (c.alt<U::Realtime>(kw("realtime"))) return c.done();
  if (c.alt<U::Real>(kw("real"))) return c.done();
  return c.fail();
}

// net_type ::= supply0 | supply1 | tri | triand | trior | trireg | tri0 | tri1 | uwire | wire | wand | wor
// "tri" is tried after the longer words that begin with it. Where no net type word begins the text (a
// name such as "state_t"), every keyword is refused at its start (no_net_type).
namespace {

PResult<NetType> net_type_generic(Span s) {
  using U = NetType;
  Choice<U> c(s);
  if (c.alt<U::Supply0>(kw("supply0"))) return c.done();
  if (c.alt<U::Supply1>(kw("supply1"))) return c.done();
  if (c.alt<U::Triand>(kw("triand"))) return c.done();
  if (c.alt<U::Trior>(kw("trior"))) return c.done();
  if (c.alt<U::Trireg>(kw("trireg"))) return c.done();
  if (c.alt<U::Tri0>(kw("tri0"))) return c.done();
  if (c.alt<U::Tri1>(kw("tri1"))) return c.done();
  if (c.alt<U::Tri>(kw("tri"))) return c.done();
  if (c.alt<U::Uwire>(kw("uwire"))) return c.done();
  if (c.alt<U::Wire>(kw("wire"))) return c.done();
  if (c.alt<U::Wand>(kw("wand"))) return c.done();
  if (c.alt<U::Wor>(kw("wor"))) return c.done();
  return c.fail();
}

bool begins_with_net_type_word(std::string_view t) noexcept {
  for (const std::string_view w : kNetTypeWords) {
    if (t.starts_with(w)) return true;
  }
  return false;
}

PResult<NetType> no_net_type(Span s) {
  note_refusal(s, TriedItem::keyword("wor"));
  return fail(s, EntryKind::NoAlternative);
}

}  // namespace

OSTREL_RULE(NetType, net_type, FirstSet("stuw")) {
  if (begins_with_net_type_word(s.rest)) return net_type_generic(s);
  return with_fast_path<NetType>("net_type", s, &no_net_type, &net_type_generic);
}

// signing ::= signed | unsigned
OSTREL_RULE(Signing, signing, FirstSet("su")) { return one_of_keywords<Signing>(s, "signed", "unsigned"); }

// ---------------------------------------------------------------------------------------------------
// Simple types, type references and data_type_or_void

// simple_type ::= integer_type | non_integer_type | ps_type_identifier | ps_parameter_identifier
// The type name takes every name, scoped or not; the parameter name is reached only after a scope
// with no name after it (p::new gives the parameter p).
OSTREL_RULE(SimpleType, simple_type, kFirstHierarchical) {
  using U = SimpleType;
  Choice<U> c(s);
  if (c.alt<U::IntegerType>(&integer_type)) return c.done();
  if (c.alt<U::NonIntegerType>(&non_integer_type)) return c.done();
  if (c.alt<U::PsTypeIdentifier>(&ps_type_identifier)) return c.done();
  if (c.alt<U::PsParameterIdentifier>(&ps_parameter_identifier)) return c.done();
  return c.fail();
}

// data_type_or_void ::= data_type | void
namespace {

PResult<DataTypeOrVoid> data_type_or_void_generic(Span s) {
  using U = DataTypeOrVoid;
  Choice<U> c(s);
  if (c.alt<U::DataType>(&data_type)) return c.done();
  if (c.alt<U::Void>(kw("void"))) return c.done();
  return c.fail();
}

// At the reserved "void" of a return type or the "new" of a constructor, which begin no data type:
// every form of one with a keyword of its own fails at the word's start, and each name form (a class,
// type or covergroup name, or the package name of a scope) refuses the word just after it, noting an
// identifier tried at its start. So "void" is the second form, and at "new" both fail, the data type
// the further.
PResult<DataTypeOrVoid> data_type_or_void_fast(Span s) {
  note_refusal(s, TriedItem::token(kIdentifierToken));
  if (!s.rest.starts_with('v')) return reserved_word_refusal(s, 3);
  PResult<Keyword> kw_void = keyword(s, "void");
  if (!kw_void.ok()) return kw_void.recoverable() ? data_type_or_void_generic(s) : kw_void.take_failure();
  const Span rest = kw_void.rest();
  return ok(rest, DataTypeOrVoid(DataTypeOrVoid::Void{}, kw_void.take_node()));
}

}  // namespace

OSTREL_RULE(DataTypeOrVoid, data_type_or_void, kFirstDataType) {
  if (const std::string_view word = leading_keyword(s); word == "void" || word == "new")
    return with_fast_path<DataTypeOrVoid>("data_type_or_void", s, &data_type_or_void_fast,
                                          &data_type_or_void_generic);
  return data_type_or_void_generic(s);
}

// type_reference ::= type ( expression ) | type ( data_type )
// The expression first: a type name, scoped or with a range after it, is an expression here.
OSTREL_RULE(TypeReference, type_reference, FirstSet("t")) {
  Choice<TypeReference> c(s);
  if (c.alt_union(&type_reference_expression)) return c.done();
  if (c.alt_union(&type_reference_data_type)) return c.done();
  return c.fail();
}

// A type reference that "," or ")" or the end of the text follows, as a data type. A type reference is an
// expression too (the operand of a type comparison), but where a data type may stand instead (a parameter
// value, a system call's argument, a type reference's operand) one standing alone is the data type.
OSTREL_PLAIN_RULE(DataType, bare_type_reference) {
  OSTREL_TRY(ref, type_reference(s));
  if (!s.rest.empty()) {
    if (auto next = look_ahead(s, [](Span s) { return char_of(s, CharSet(",)")); }); !next.ok()) {
      return next.take_failure();
    }
  }
  return ok(s, DataType(DataType::TypeReference{}, std::move(ref)));
}

using InterfaceStep = Tuple<InterfaceInstanceIdentifier, ConstantBitSelect, Symbol>;

namespace {

// interface_instance_identifier constant_bit_select . : a step that no "." ends is left unread.
PResult<InterfaceStep> interface_step(Span s) {
  OSTREL_TRY(instance, identifier_as<InterfaceInstanceIdentifier>(s));
  OSTREL_TRY(select, constant_bit_select(s));
  OSTREL_TRY(dot, symbol(s, "."));
  return ok(s, InterfaceStep{std::move(instance), std::move(select), std::move(dot)});
}

}  // namespace

// { interface_instance_identifier constant_bit_select . } type_identifier, with one step or more: a type
// through interface instances (bus.t, i[0].j.t), as simulators take it where the standard has none.
OSTREL_PLAIN_RULE(DataType, interface_type) {
  OSTREL_TRY(steps, one_or_more(s, &interface_step));
  OSTREL_TRY(id, identifier_as<TypeIdentifier>(s));
  return ok(s, DataType(DataType::InterfaceType{},
                        Tuple<Vec<InterfaceStep>, TypeIdentifier>{std::move(steps), std::move(id)}));
}

// The expression is not a type reference alone: that is the data type form.
OSTREL_CASE_RULE(TypeReference, TypeReferenceExpression, type_reference_expression, FirstSet("t")) {
  OSTREL_TRY(kw_type, keyword(s, "type"));
  OSTREL_TRY(expr, paren(s, &expression_not_bare_type));
  return ok(s, TypeReferenceExpression(std::move(kw_type), std::move(expr)));
}

OSTREL_CASE_RULE(TypeReference, TypeReferenceDataType, type_reference_data_type, FirstSet("t")) {
  OSTREL_TRY(kw_type, keyword(s, "type"));
  OSTREL_TRY(type, paren(s, &data_type));
  return ok(s, TypeReferenceDataType(std::move(kw_type), std::move(type)));
}

// ---------------------------------------------------------------------------------------------------
// Port types and the contexts of the data type or implicit type that they hold

// net_port_type ::= [ net_type ] data_type_or_implicit | net_type_identifier | interconnect
// implicit_data_type The first form takes every text that starts with a name, with an empty implicit type
// when no second name follows, so the net type name form is never the result; "interconnect" reaches its form
// only where it is reserved.
OSTREL_RULE(NetPortType, net_port_type, kFirstDataTypeOrImplicit) {
  using U = NetPortType;
  Choice<U> c(s);
  if (c.alt_union(&net_port_type_data_type)) return c.done();
  if (c.alt<U::NetTypeIdentifier>(&identifier_as<NetTypeIdentifier>)) return c.done();
  if (c.alt_union(&net_port_type_interconnect)) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(NetPortType, NetPortTypeDataType, net_port_type_data_type, kFirstDataTypeOrImplicit) {
  OSTREL_OPT(net, &net_type);
  OSTREL_TRY(type, data_type_or_implicit_net_port_type_data_type(s));
  return ok(s, NetPortTypeDataType(std::move(net), std::move(type)));
}

OSTREL_CASE_RULE(NetPortType, NetPortTypeInterconnect, net_port_type_interconnect, FirstSet("i")) {
  OSTREL_TRY(kw_interconnect, keyword(s, "interconnect"));
  OSTREL_TRY(implicit, implicit_data_type(s));
  return ok(s, NetPortTypeInterconnect(std::move(kw_interconnect), std::move(implicit)));
}

// The type of a net port, kept as a data type only where a name follows it.
OSTREL_RULE(DataTypeOrImplicit, data_type_or_implicit_net_port_type_data_type, kFirstDataTypeOrImplicit) {
  return type_or_implicit_form<DataTypeOrImplicit, DataTypeOrImplicit::DataType>(s, &data_type, &identifier);
}

// variable_port_type ::= var_data_type
OSTREL_RULE(VariablePortType, variable_port_type, kFirstDataType) {
  OSTREL_TRY(type, var_data_type(s));
  return ok(s, VariablePortType(std::move(type)));
}

// var_data_type ::= data_type | var data_type_or_implicit
// The data type is kept only where a variable name follows it.
OSTREL_RULE(VarDataType, var_data_type, kFirstDataType) {
  using U = VarDataType;
  Choice<U> c(s);
  if (c.alt<U::DataType>(followed_by(&data_type, &variable_identifier))) return c.done();
  if (c.alt_union(&var_data_type_var)) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(VarDataType, VarDataTypeVar, var_data_type_var, FirstSet("v")) {
  OSTREL_TRY(kw_var, keyword(s, "var"));
  OSTREL_TRY(type, data_type_or_implicit_var_data_type_var(s));
  return ok(s, VarDataTypeVar(std::move(kw_var), std::move(type)));
}

// The type after "var", kept as a data type only where a variable name follows it.
OSTREL_RULE(DataTypeOrImplicit, data_type_or_implicit_var_data_type_var, kFirstDataTypeOrImplicit) {
  return type_or_implicit_form<DataTypeOrImplicit, DataTypeOrImplicit::DataType>(s, &data_type,
                                                                                 &variable_identifier);
}

}  // namespace ostrel::parser
