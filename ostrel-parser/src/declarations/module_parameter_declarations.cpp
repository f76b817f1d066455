// Parameter, local parameter and specparam declarations.
//
// The parameter declarations take no ";": their callers add it, or a "," in a parameter port list.
#include "declarations/net_and_variable_types.hpp"
#include "framework/parser.hpp"

namespace ostrel::parser {

namespace {

// word data_type_or_implicit list_of_param_assignments, as the record R; `type` is the context rule of
// the declaration.
template <class R>
PResult<R> typed_form(Span s, const char* word, PResult<DataTypeOrImplicit> (*type)(const Span&)) {
  OSTREL_TRY(kw_word, keyword(s, word));
  OSTREL_TRY(data_type_part, type(s));
  OSTREL_TRY(params, list_of_param_assignments(s));
  return ok(s, R(std::move(kw_word), std::move(data_type_part), std::move(params)));
}

// word type list_of_type_assignments, as the record R.
template <class R>
PResult<R> type_form(Span s, const char* word) {
  OSTREL_TRY(kw_word, keyword(s, word));
  OSTREL_TRY(kw_type, keyword(s, "type"));
  OSTREL_TRY(types, list_of_type_assignments(s));
  return ok(s, R(std::move(kw_word), std::move(kw_type), std::move(types)));
}

// The type of a parameter, kept as a data type only where a parameter assignment follows it.
PResult<DataTypeOrImplicit> parameter_type(Span s) {
  return type_or_implicit_form<DataTypeOrImplicit, DataTypeOrImplicit::DataType>(s, &data_type,
                                                                                 &param_assignment);
}

}  // namespace

// local_parameter_declaration ::= localparam data_type_or_implicit list_of_param_assignments
//   | localparam type list_of_type_assignments
// "type" is no name and starts no data type but a type reference, so the two forms never compete.
OSTREL_RULE(LocalParameterDeclaration, local_parameter_declaration, FirstSet("l")) {
  Choice<LocalParameterDeclaration> c(s);
  if (c.alt_union(&local_parameter_declaration_param)) return c.done();
  if (c.alt_union(&local_parameter_declaration_type)) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(LocalParameterDeclaration, LocalParameterDeclarationParam, local_parameter_declaration_param,
                 FirstSet("l")) {
  return typed_form<LocalParameterDeclarationParam>(s, "localparam",
                                                    &data_type_or_implicit_local_parameter_declaration_param);
}

OSTREL_CASE_RULE(LocalParameterDeclaration, LocalParameterDeclarationType, local_parameter_declaration_type,
                 FirstSet("l")) {
  return type_form<LocalParameterDeclarationType>(s, "localparam");
}

OSTREL_RULE(DataTypeOrImplicit, data_type_or_implicit_local_parameter_declaration_param,
            kFirstDataTypeOrImplicit) {
  return parameter_type(s);
}

// parameter_declaration ::= parameter data_type_or_implicit list_of_param_assignments
//   | parameter type list_of_type_assignments
OSTREL_RULE(ParameterDeclaration, parameter_declaration, FirstSet("p")) {
  Choice<ParameterDeclaration> c(s);
  if (c.alt_union(&parameter_declaration_param)) return c.done();
  if (c.alt_union(&parameter_declaration_type)) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(ParameterDeclaration, ParameterDeclarationParam, parameter_declaration_param,
                 FirstSet("p")) {
  return typed_form<ParameterDeclarationParam>(s, "parameter",
                                               &data_type_or_implicit_parameter_declaration_param);
}

OSTREL_CASE_RULE(ParameterDeclaration, ParameterDeclarationType, parameter_declaration_type, FirstSet("p")) {
  return type_form<ParameterDeclarationType>(s, "parameter");
}

OSTREL_RULE(DataTypeOrImplicit, data_type_or_implicit_parameter_declaration_param, kFirstDataTypeOrImplicit) {
  return parameter_type(s);
}

// specparam_declaration ::= specparam [ packed_dimension ] list_of_specparam_assignments ;
OSTREL_RULE(SpecparamDeclaration, specparam_declaration, FirstSet("s")) {
  OSTREL_TRY(kw_specparam, keyword(s, "specparam"));
  OSTREL_OPT(dim, &packed_dimension);
  OSTREL_TRY(assignments, list_of_specparam_assignments(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, SpecparamDeclaration(std::move(kw_specparam), std::move(dim), std::move(assignments),
                                    std::move(semi)));
}

}  // namespace ostrel::parser
