// Type declarations: data, type, net type and net declarations, package imports and exports, genvar
// declarations and lifetimes.
//
// Every declaration here takes its closing ";". Whether a name is a type or the declared name is told
// by what follows it, as the data-type-or-implicit scheme does.
#include "behavioral_statements/statement_shapes.hpp"
#include "declarations/net_and_variable_types.hpp"
#include "framework/fast_path.hpp"
#include "framework/parser.hpp"
#include "general/identifiers.hpp"
#include "source_text/leading_keyword.hpp"

namespace ostrel::parser {

namespace {

// package_import_item { , package_import_item }
PResult<List<Symbol, PackageImportItem>> import_items(Span s) { return list(s, ",", &package_import_item); }

// What a net declaration needs after its type: an optional delay3, then a net declaration assignment.
PResult<NetDeclAssignment> delayed_net(Span s) {
  OSTREL_OPT(delay, &delay3);
  return net_decl_assignment(s);
}

// # delay_value: without a value after it the "#" stays unread.
PResult<Tuple<Symbol, DelayValue>> interconnect_delay(Span s) { return sequence(s, sym("#"), &delay_value); }

// A second interconnect net: , net_identifier { unpacked_dimension }, taken whole or not at all.
PResult<Tuple<Symbol, NetIdentifier, Vec<UnpackedDimension>>> second_net(Span s) {
  OSTREL_TRY(comma, symbol(s, ","));
  OSTREL_TRY(id, identifier_as<NetIdentifier>(s));
  OSTREL_MANY(dims, &unpacked_dimension);
  return ok(s, Tuple<Symbol, NetIdentifier, Vec<UnpackedDimension>>{std::move(comma), std::move(id),
                                                                    std::move(dims)});
}

// with [ package_scope | class_scope ] tf_identifier, taken whole or not at all.
PResult<Tuple<Keyword, Opt<PackageScopeOrClassScope>, TfIdentifier>> resolution(Span s) {
  OSTREL_TRY(kw_with, keyword(s, "with"));
  OSTREL_OPT(scope, &package_scope_or_class_scope);
  OSTREL_TRY(id, identifier_as<TfIdentifier>(s));
  return ok(s, Tuple<Keyword, Opt<PackageScopeOrClassScope>, TfIdentifier>{std::move(kw_with),
                                                                           std::move(scope), std::move(id)});
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Data declarations

// data_declaration ::= [ const ] [ var ] [ lifetime ] data_type_or_implicit list_of_variable_decl_assignments
// ;
//   | type_declaration | package_import_declaration | net_type_declaration
namespace {

PResult<DataDeclaration> data_declaration_generic(Span s) {
  using U = DataDeclaration;
  Choice<U> c(s);
  if (c.alt_union(&data_declaration_variable)) return c.done();
  if (c.alt<U::TypeDeclaration>(&type_declaration)) return c.done();
  if (c.alt<U::PackageImportDeclaration>(&package_import_declaration)) return c.done();
  if (c.alt<U::NetTypeDeclaration>(&net_type_declaration)) return c.done();
  return c.fail();
}

// The generic body's failure where the variable form, read in place at s, fails with f: the other
// forms fail at s (the word there is none of their first words, nor a word that one runs on into), and
// a choice keeps the first of the furthest failures, so it keeps f and adds its own entry.
Failure variable_form_failure(const Span& s, Failure f) {
  if (!f.recoverable()) return f;
  return std::move(f).with(s, EntryKind::NoAlternative);
}

// The variable form at s where no qualifier word ("const", "var", "static", "automatic") stands there,
// read in place: each optional qualifier is absent, so its data type, where that is one (an implicit
// type is refused without a qualifier, at s), its list and its ";" are the form's, and the form is the
// first alternative. A list of one assignment that ";" follows is built from the assignment that the type's
// look-ahead has read: the list's "," is refused at the ";".
PResult<DataDeclaration> data_declaration_fast(Span s) {
  using V = DataDeclarationVariable;
  PResult<DataTypeOrImplicit> type = data_type_or_implicit_data_declaration_variable(s);
  if (!type.ok()) return variable_form_failure(s, type.take_failure());
  if (type.node().index() == DataTypeOrImplicit::ImplicitDataType::index) {
    return variable_form_failure(s, fail(s, EntryKind::Refused));
  }
  const Span after_type = type.rest();
  PResult<ListOfVariableDeclAssignments> vars = [&]() -> PResult<ListOfVariableDeclAssignments> {
    PResult<VariableDeclAssignment> first = variable_decl_assignment(after_type);
    if (!first.ok() || !first.rest().rest.starts_with(';'))
      return list_of_variable_decl_assignments(after_type);
    note_refusal(first.rest(), TriedItem::symbol(","));
    return ok(first.rest(),
              ListOfVariableDeclAssignments(List<Symbol, VariableDeclAssignment>{first.take_node(), {}}));
  }();
  if (!vars.ok()) return variable_form_failure(s, vars.take_failure());
  PResult<Symbol> semi = symbol(vars.rest(), ";");
  if (!semi.ok()) return variable_form_failure(s, semi.take_failure());
  return ok(semi.rest(),
            DataDeclaration(DataDeclaration::DataDeclarationVariable{},
                            V({}, {}, {}, type.take_node(), vars.take_node(), semi.take_node())));
}

}  // namespace

OSTREL_RULE(DataDeclaration, data_declaration, kFirstDataType) {
  size_t len = 0;
  while (len < s.rest.size() && is_identifier_char(static_cast<unsigned char>(s.rest[len]))) ++len;
  static constexpr std::string_view kQualifiers[] = {"const", "var", "static", "automatic"};
  const std::string_view word = s.rest.substr(0, len);
  if (len == 0 || is_one_of(word, kQualifiers) || word.starts_with("typedef") || word.starts_with("import") ||
      word.starts_with("nettype")) {
    return data_declaration_generic(s);
  }
  return with_fast_path<DataDeclaration>("data_declaration", s, &data_declaration_fast,
                                         &data_declaration_generic);
}

// The qualifiers come in this order only, each at most once. An implicit type, the empty one too,
// stands only after "var" or a lifetime: otherwise a bare assignment or name ("a = b;", "x;"), which
// begins nearly every procedural block, would be read as a declaration.
OSTREL_CASE_RULE(DataDeclaration, DataDeclarationVariable, data_declaration_variable, kFirstDataType) {
  OSTREL_OPT(constant, &const_);
  OSTREL_OPT(kw_var, &var);
  OSTREL_OPT(life, &lifetime);
  const Span type_start = s;
  OSTREL_TRY(type, data_type_or_implicit_data_declaration_variable(s));
  if (type.index() == DataTypeOrImplicit::ImplicitDataType::index && !kw_var && !life) {
    return fail(type_start, EntryKind::Refused);
  }
  OSTREL_TRY(vars, list_of_variable_decl_assignments(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, DataDeclarationVariable(std::move(constant), std::move(kw_var), std::move(life),
                                       std::move(type), std::move(vars), std::move(semi)));
}

// const
OSTREL_RULE_KEY(Const, const_, "r#const", FirstSet("c")) {
  OSTREL_TRY(kw_const, keyword(s, "const"));
  return ok(s, Const(std::move(kw_const)));
}

// The type of a variable declaration, kept as a data type only where a variable declaration assignment
// follows it.
OSTREL_RULE(DataTypeOrImplicit, data_type_or_implicit_data_declaration_variable, kFirstDataTypeOrImplicit) {
  return type_or_implicit_form<DataTypeOrImplicit, DataTypeOrImplicit::DataType>(s, &data_type,
                                                                                 &variable_decl_assignment);
}

// ---------------------------------------------------------------------------------------------------
// Package imports and exports, genvar declarations

// package_import_declaration ::= import package_import_item { , package_import_item } ;
OSTREL_RULE(PackageImportDeclaration, package_import_declaration, FirstSet("i")) {
  OSTREL_TRY(kw_import, keyword(s, "import"));
  OSTREL_TRY(items, import_items(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, PackageImportDeclaration(std::move(kw_import), std::move(items), std::move(semi)));
}

// package_import_item ::= package_identifier :: identifier | package_identifier :: *
// Where a simple name, "::" and "*" begin the text, with blanks between, the identifier form fails at the
// "*" and the asterisk form is read first (from_form, asterisk_item).
namespace {

PResult<PackageImportItem> package_import_item_generic(const Span& s) {
  Choice<PackageImportItem> c(s);
  if (c.alt_union(&package_import_item_identifier)) return c.done();
  if (c.alt_union(&package_import_item_asterisk)) return c.done();
  return c.fail();
}

bool asterisk_lead(std::string_view t) {
  const size_t name = shapes::word_length(t);
  const size_t n = after_blanks(t, name);
  return name > 0 && t.substr(n).starts_with("::") && t.substr(after_blanks(t, n + 2)).starts_with('*');
}

// The asterisk form as its rule reads it, without the rule's call, after the refusal that the identifier
// form meets at the "*".
PResult<PackageImportItem> asterisk_item(const Span& s) {
  PResult<PackageIdentifier> package = identifier_as<PackageIdentifier>(s);
  if (!package.ok()) return package.take_failure();
  PResult<Symbol> colons = symbol(package.rest(), "::");
  if (!colons.ok()) return colons.take_failure();
  (void)identifier(colons.rest());
  PResult<Symbol> asterisk = symbol(colons.rest(), "*");
  if (!asterisk.ok()) return asterisk.take_failure();
  using U = PackageImportItem;
  return ok(asterisk.rest(),
            U(U::PackageImportItemAsterisk{},
              PackageImportItemAsterisk(package.take_node(), colons.take_node(), asterisk.take_node())));
}

}  // namespace

OSTREL_RULE(PackageImportItem, package_import_item, kFirstIdentifier) {
  if (!asterisk_lead(s.rest)) return package_import_item_generic(s);
  return from_form<PackageImportItem>("package_import_item", s, &asterisk_item, &package_import_item_generic);
}

OSTREL_CASE_RULE(PackageImportItem, PackageImportItemIdentifier, package_import_item_identifier,
                 kFirstIdentifier) {
  OSTREL_TRY(package, identifier_as<PackageIdentifier>(s));
  OSTREL_TRY(colons, symbol(s, "::"));
  OSTREL_TRY(id, identifier(s));
  return ok(s, PackageImportItemIdentifier(std::move(package), std::move(colons), std::move(id)));
}

OSTREL_CASE_RULE(PackageImportItem, PackageImportItemAsterisk, package_import_item_asterisk,
                 kFirstIdentifier) {
  OSTREL_TRY(package, identifier_as<PackageIdentifier>(s));
  OSTREL_TRY(colons, symbol(s, "::"));
  OSTREL_TRY(asterisk, symbol(s, "*"));
  return ok(s, PackageImportItemAsterisk(std::move(package), std::move(colons), std::move(asterisk)));
}

// package_export_declaration ::= export *::* ; | export package_import_item { , package_import_item } ;
// The wildcard is one symbol and stands alone, never as an item of the list.
OSTREL_RULE(PackageExportDeclaration, package_export_declaration, FirstSet("e")) {
  Choice<PackageExportDeclaration> c(s);
  if (c.alt_union(&package_export_declaration_asterisk)) return c.done();
  if (c.alt_union(&package_export_declaration_item)) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(PackageExportDeclaration, PackageExportDeclarationAsterisk,
                 package_export_declaration_asterisk, FirstSet("e")) {
  OSTREL_TRY(kw_export, keyword(s, "export"));
  OSTREL_TRY(wildcard, symbol(s, "*::*"));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, PackageExportDeclarationAsterisk(std::move(kw_export), std::move(wildcard), std::move(semi)));
}

OSTREL_CASE_RULE(PackageExportDeclaration, PackageExportDeclarationItem, package_export_declaration_item,
                 FirstSet("e")) {
  OSTREL_TRY(kw_export, keyword(s, "export"));
  OSTREL_TRY(items, import_items(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, PackageExportDeclarationItem(std::move(kw_export), std::move(items), std::move(semi)));
}

// genvar_declaration ::= genvar list_of_genvar_identifiers ;
OSTREL_RULE(GenvarDeclaration, genvar_declaration, FirstSet("g")) {
  OSTREL_TRY(kw_genvar, keyword(s, "genvar"));
  OSTREL_TRY(ids, list_of_genvar_identifiers(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, GenvarDeclaration(std::move(kw_genvar), std::move(ids), std::move(semi)));
}

// ---------------------------------------------------------------------------------------------------
// Net declarations

// net_declaration ::= net_type [ drive_strength | charge_strength ] [ vectored | scalared ]
//     data_type_or_implicit [ delay3 ] list_of_net_decl_assignments ;
//   | net_type_identifier [ delay_control ] list_of_net_decl_assignments ;
//   | interconnect implicit_data_type [ # delay_value ] net_identifier { unpacked_dimension }
//     [ , net_identifier { unpacked_dimension } ] ;
// The interconnect form first, so that where "interconnect" is reserved it never reaches the net type
// name form; that form comes last and takes any name as its net type, a typedef name included.
namespace {

PResult<NetDeclaration> net_declaration_generic(Span s) {
  Choice<NetDeclaration> c(s);
  if (c.alt_union(&net_declaration_interconnect)) return c.done();
  if (c.alt_union(&net_declaration_net_type)) return c.done();
  if (c.alt_union(&net_declaration_net_type_identifier)) return c.done();
  return c.fail();
}

// list_of_net_decl_assignments at s where ";" follows it and each item is a simple name, with "=" and
// its expression or nothing after it, then "," or ";": each item is built as net_decl_assignment
// reads it, with no dimensions ("[" does not follow the name). The list's "," is refused at the ";".
// Empty where the shape does not hold, or a part fails and the generic body decides.
[[gnu::noinline]] Opt<PResult<ListOfNetDeclAssignments>> plain_net_names(Span s) {
  using A = NetDeclAssignment;
  Opt<A> first;
  Vec<Tuple<Symbol, A>> pairs;
  Opt<Symbol> comma;
  Span cur = s;
  for (;;) {
    if (!kFirstSimpleIdentifier.admits(cur)) return {};
    PResult<Identifier> id = simple_identifier_token(cur);
    if (!id.ok()) return {};
    cur = id.rest();
    Opt<Tuple<Symbol, Expression>> value;
    if (cur.rest.starts_with('=')) {
      PResult<Symbol> equals = symbol(cur, "=");
      if (!equals.ok()) return {};
      PResult<Expression> expr = expression(equals.rest());
      if (!expr.ok()) {
        if (expr.recoverable()) return {};
        return PResult<ListOfNetDeclAssignments>(expr.take_failure());
      }
      cur = expr.rest();
      value.emplace(Tuple<Symbol, Expression>{equals.take_node(), expr.take_node()});
    }
    A item(NetIdentifier(id.take_node()), {}, std::move(value));
    if (comma) {
      pairs.push_back(Tuple<Symbol, A>{std::move(*comma), std::move(item)});
    } else {
      first.emplace(std::move(item));
    }
    if (cur.rest.starts_with(';')) break;
    if (!cur.rest.starts_with(',')) return {};
    PResult<Symbol> sep = symbol(cur, ",");
    if (!sep.ok()) return {};
    cur = sep.rest();
    comma.emplace(sep.take_node());
  }
  note_refusal(cur, TriedItem::symbol(","));
  return PResult<ListOfNetDeclAssignments>(
      cur, ListOfNetDeclAssignments(List<Symbol, A>{std::move(*first), std::move(pairs)}));
}

// A net type word with neither strength, "vectored"/"scalared" nor delay, an implicit type (a signing,
// packed dimensions, or neither) and the plain names of plain_net_names with ";". The interconnect form
// fails at the word and the net type form reads it, whatever the version in force, as this does. Its
// type is no data type: one begins neither with a signing nor with "[", and a name that ",", ";" or "="
// follows ends every data type form that reads it, where the net assignment after the type is then
// refused. So the type is the implicit one read here, and the form's optional delay is absent where no
// "#" follows. Elsewhere, and where a part fails, the generic body decides; a failure that must reach
// the top passes up.
[[gnu::noinline]] PResult<NetDeclaration> net_declaration_fast(Span s) {
  using U = NetDeclaration;
  const std::string_view word = leading_word(s.rest);
  PResult<Keyword> kw = keyword(s, word);
  if (!kw.ok()) return net_declaration_generic(s);
  Span cur = kw.rest();
  if (cur.rest.starts_with('(') || cur.rest.starts_with('#')) return net_declaration_generic(s);
  Opt<Signing> sign;
  if (const std::string_view next = leading_word(cur.rest); next == "signed" || next == "unsigned") {
    PResult<Keyword> sk = keyword(cur, next);
    if (!sk.ok()) return net_declaration_generic(s);
    cur = sk.rest();
    if (next == "signed") {
      sign.emplace(Signing::Signed{}, sk.take_node());
    } else {
      sign.emplace(Signing::Unsigned{}, sk.take_node());
    }
  }
  Vec<PackedDimension> dims;
  while (cur.rest.starts_with('[')) {
    PResult<PackedDimension> dim = packed_dimension(cur);
    if (!dim.ok()) {
      if (!dim.recoverable()) return dim.take_failure();
      break;
    }
    cur = dim.rest();
    dims.push_back(dim.take_node());
  }
  Opt<PResult<ListOfNetDeclAssignments>> nets = plain_net_names(cur);
  if (!nets) return net_declaration_generic(s);
  if (!nets->ok()) return nets->take_failure();
  PResult<Symbol> semi = symbol(nets->rest(), ";");
  if (!semi.ok()) return semi.recoverable() ? net_declaration_generic(s) : semi.take_failure();
  NetType net = keyword_case<NetType>(word, kw.take_node(), NetType::Cases{}, kNetTypeWords);
  DataTypeOrImplicit type(DataTypeOrImplicit::ImplicitDataType{},
                          ImplicitDataType(std::move(sign), std::move(dims)));
  return ok(semi.rest(),
            U(U::NetDeclarationNetType{}, NetDeclarationNetType(std::move(net), {}, {}, std::move(type), {},
                                                                nets->take_node(), semi.take_node())));
}

}  // namespace

OSTREL_RULE(NetDeclaration, net_declaration, kFirstIdentifier) {
  if (!is_net_type_word(leading_word(s.rest))) return net_declaration_generic(s);
  return with_fast_path<NetDeclaration>("net_declaration", s, &net_declaration_fast,
                                        &net_declaration_generic);
}

// The interconnect form names one or two nets and takes no parenthesised delay.
OSTREL_CASE_RULE(NetDeclaration, NetDeclarationInterconnect, net_declaration_interconnect, FirstSet("i")) {
  OSTREL_TRY(kw_interconnect, keyword(s, "interconnect"));
  OSTREL_TRY(implicit, implicit_data_type(s));
  OSTREL_OPT(delay, &interconnect_delay);
  OSTREL_TRY(id, identifier_as<NetIdentifier>(s));
  OSTREL_MANY(dims, &unpacked_dimension);
  OSTREL_OPT(second, &second_net);
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s,
            NetDeclarationInterconnect(std::move(kw_interconnect), std::move(implicit), std::move(delay),
                                       std::move(id), std::move(dims), std::move(second), std::move(semi)));
}

// The strength comes before "vectored" or "scalared", never after.
OSTREL_CASE_RULE(NetDeclaration, NetDeclarationNetType, net_declaration_net_type, FirstSet("stuw")) {
  OSTREL_TRY(net, net_type(s));
  OSTREL_OPT(drive, &strength);
  OSTREL_OPT(vector, &vector_scalar);
  OSTREL_TRY(type, data_type_or_implicit_net_declaration_net_type(s));
  OSTREL_OPT(delay, &delay3);
  OSTREL_TRY(nets, list_of_net_decl_assignments(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, NetDeclarationNetType(std::move(net), std::move(drive), std::move(vector), std::move(type),
                                     std::move(delay), std::move(nets), std::move(semi)));
}

// Any name is taken as the net type; nothing tells a net type name from another name.
OSTREL_CASE_RULE(NetDeclaration, NetDeclarationNetTypeIdentifier, net_declaration_net_type_identifier,
                 kFirstIdentifier) {
  OSTREL_TRY(net, identifier_as<NetTypeIdentifier>(s));
  OSTREL_OPT(delay, &delay_control);
  OSTREL_TRY(nets, list_of_net_decl_assignments(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(
      s, NetDeclarationNetTypeIdentifier(std::move(net), std::move(delay), std::move(nets), std::move(semi)));
}

// drive_strength | charge_strength: both begin with "(", and the drive strength fails at a charge
// strength's word.
OSTREL_RULE(Strength, strength, FirstSet("(")) {
  Choice<Strength> c(s);
  if (c.alt<Strength::DriveStrength>(&drive_strength)) return c.done();
  if (c.alt<Strength::ChargeStrength>(&charge_strength)) return c.done();
  return c.fail();
}

// vectored | scalared
OSTREL_RULE(VectorScalar, vector_scalar, FirstSet("sv")) {
  return one_of_keywords<VectorScalar>(s, "vectored", "scalared");
}

// The type of a net, kept as a data type only where an optional delay3 and a net declaration assignment
// follow it: "wire a;" declares a, "wire a b;" declares b of type a.
OSTREL_RULE(DataTypeOrImplicit, data_type_or_implicit_net_declaration_net_type,
            kFirstDataTypeOrImplicit | FirstSet("#")) {
  return type_or_implicit_form<DataTypeOrImplicit, DataTypeOrImplicit::DataType>(s, &data_type, &delayed_net);
}

// ---------------------------------------------------------------------------------------------------
// Type declarations

// type_declaration ::= typedef data_type type_identifier { variable_dimension } ;
//   | typedef interface_instance_identifier constant_bit_select . type_identifier type_identifier ;
//   | typedef [ enum | struct | union | class | interface class ] type_identifier ;
// A name after "typedef" is a data type whenever a new name follows it; the interface form is reached
// only where a "." follows the first name or its selects, the forward form only where neither does.
// Last, a type through more than one interface instance (typedef top.bus.t t;), as simulators take it:
// the data type form with the type's path as its data type.
namespace {

PResult<TypeDeclaration> type_declaration_interface_path(Span s) {
  OSTREL_TRY(kw_typedef, keyword(s, "typedef"));
  OSTREL_TRY(type, interface_type(s));
  OSTREL_TRY(id, identifier_as<TypeIdentifier>(s));
  OSTREL_MANY(dims, &variable_dimension);
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, TypeDeclaration(TypeDeclaration::TypeDeclarationDataType{},
                               TypeDeclarationDataType(std::move(kw_typedef), std::move(type), std::move(id),
                                                       std::move(dims), std::move(semi))));
}

}  // namespace

OSTREL_RULE(TypeDeclaration, type_declaration, FirstSet("t")) {
  Choice<TypeDeclaration> c(s);
  if (c.alt_union(&type_declaration_data_type)) return c.done();
  if (c.alt_union(&type_declaration_interface)) return c.done();
  if (c.alt_union(&type_declaration_reserved)) return c.done();
  if (c.alt_union(&type_declaration_interface_path)) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(TypeDeclaration, TypeDeclarationDataType, type_declaration_data_type, FirstSet("t")) {
  OSTREL_TRY(kw_typedef, keyword(s, "typedef"));
  OSTREL_TRY(type, data_type(s));
  OSTREL_TRY(id, identifier_as<TypeIdentifier>(s));
  OSTREL_MANY(dims, &variable_dimension);
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, TypeDeclarationDataType(std::move(kw_typedef), std::move(type), std::move(id), std::move(dims),
                                       std::move(semi)));
}

OSTREL_CASE_RULE(TypeDeclaration, TypeDeclarationInterface, type_declaration_interface, FirstSet("t")) {
  OSTREL_TRY(kw_typedef, keyword(s, "typedef"));
  OSTREL_TRY(instance, identifier_as<InterfaceInstanceIdentifier>(s));
  OSTREL_TRY(select, constant_bit_select(s));
  OSTREL_TRY(dot, symbol(s, "."));
  OSTREL_TRY(type_id, identifier_as<TypeIdentifier>(s));
  OSTREL_TRY(id, identifier_as<TypeIdentifier>(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, TypeDeclarationInterface(std::move(kw_typedef), std::move(instance), std::move(select),
                                        std::move(dot), std::move(type_id), std::move(id), std::move(semi)));
}

OSTREL_CASE_RULE(TypeDeclaration, TypeDeclarationReserved, type_declaration_reserved, FirstSet("t")) {
  OSTREL_TRY(kw_typedef, keyword(s, "typedef"));
  OSTREL_OPT(kind, &type_declaration_keyword);
  OSTREL_TRY(id, identifier_as<TypeIdentifier>(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s,
            TypeDeclarationReserved(std::move(kw_typedef), std::move(kind), std::move(id), std::move(semi)));
}

// enum | struct | union | class | interface class
OSTREL_RULE(TypeDeclarationKeyword, type_declaration_keyword, FirstSet("ceisu")) {
  using U = TypeDeclarationKeyword;
  Choice<U> c(s);
  if (c.alt<U::Enum>(kw("enum"))) return c.done();
  if (c.alt<U::Struct>(kw("struct"))) return c.done();
  if (c.alt<U::Union>(kw("union"))) return c.done();
  if (c.alt<U::Class>(kw("class"))) return c.done();
  if (c.alt<U::InterfaceClass>([](Span s) { return sequence(s, kw("interface"), kw("class")); }))
    return c.done();
  return c.fail();
}

// net_type_declaration ::= nettype data_type net_type_identifier
//     [ with [ package_scope | class_scope ] tf_identifier ] ;
//   | nettype [ package_scope | class_scope ] net_type_identifier net_type_identifier ;
// A plain or scoped name is a data type, so the second form is reached only where the first fails.
OSTREL_RULE(NetTypeDeclaration, net_type_declaration, FirstSet("n")) {
  Choice<NetTypeDeclaration> c(s);
  if (c.alt_union(&net_type_declaration_data_type)) return c.done();
  if (c.alt_union(&net_type_declaration_net_type)) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(NetTypeDeclaration, NetTypeDeclarationDataType, net_type_declaration_data_type,
                 FirstSet("n")) {
  OSTREL_TRY(kw_nettype, keyword(s, "nettype"));
  OSTREL_TRY(type, data_type(s));
  OSTREL_TRY(id, identifier_as<NetTypeIdentifier>(s));
  OSTREL_OPT(with_part, &resolution);
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, NetTypeDeclarationDataType(std::move(kw_nettype), std::move(type), std::move(id),
                                          std::move(with_part), std::move(semi)));
}

OSTREL_CASE_RULE(NetTypeDeclaration, NetTypeDeclarationNetType, net_type_declaration_net_type,
                 FirstSet("n")) {
  OSTREL_TRY(kw_nettype, keyword(s, "nettype"));
  OSTREL_OPT(scope, &package_scope_or_class_scope);
  OSTREL_TRY(existing, identifier_as<NetTypeIdentifier>(s));
  OSTREL_TRY(id, identifier_as<NetTypeIdentifier>(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, NetTypeDeclarationNetType(std::move(kw_nettype), std::move(scope), std::move(existing),
                                         std::move(id), std::move(semi)));
}

// lifetime ::= static | automatic
OSTREL_RULE(Lifetime, lifetime, FirstSet("as")) {
  return one_of_keywords<Lifetime>(s, "static", "automatic");
}

}  // namespace ostrel::parser
