// Configurations: the design statement, the rule statements and their instance, cell, library list and
// use clauses.
#include "framework/parser.hpp"
#include "general/identifiers.hpp"

namespace ostrel::parser {

namespace {

using LibraryPrefix = Tuple<LibraryIdentifier, Symbol>;

// [ library_identifier . ]: once the "." is read the prefix is kept, so "lib.;" fails.
PResult<Opt<LibraryPrefix>> library_prefix(Span s) {
  return optional(s, sequence_of(&identifier_as<LibraryIdentifier>, sym(".")));
}

// The library prefix of a cell with named parameters: none where "(" follows the name after the ".",
// since there ".name(" is a named parameter of the cell before it ("use c.p(1)").
PResult<Opt<LibraryPrefix>> library_prefix_of_cell(Span s) {
  PResult<Opt<LibraryPrefix>> prefix = library_prefix(s);
  if (!prefix.ok() || !prefix.node()) return prefix;
  if (PResult<Identifier> cell = identifier(prefix.rest()); cell.ok() && cell.rest().rest.starts_with('(')) {
    return ok(s, Opt<LibraryPrefix>{});
  }
  return prefix;
}

PResult<Tuple<Opt<LibraryPrefix>, CellIdentifier>> design_cell(Span s) {
  OSTREL_TRY(prefix, library_prefix(s));
  OSTREL_TRY(id, identifier_as<CellIdentifier>(s));
  return ok(s, Tuple<Opt<LibraryPrefix>, CellIdentifier>{std::move(prefix), std::move(id)});
}

// [ : config ]
constexpr auto kConfigPart = sequence_of(sym(":"), &config);

}  // namespace

// config_declaration ::= config config_identifier ; { local_parameter_declaration ; } design_statement
//   { config_rule_statement } endconfig [ : config_identifier ]
// The end label is not compared with the name.
OSTREL_RULE(ConfigDeclaration, config_declaration, first_of("config")) {
  OSTREL_TRY(config_kw, keyword(s, "config"));
  OSTREL_TRY(name, identifier_as<ConfigIdentifier>(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  OSTREL_MANY(localparams, sequence_of(&local_parameter_declaration, sym(";")));
  OSTREL_TRY(design, design_statement(s));
  OSTREL_MANY(rules, &config_rule_statement);
  OSTREL_TRY(endconfig, keyword(s, "endconfig"));
  OSTREL_OPT(label, colon_label(&identifier_as<ConfigIdentifier>));
  return ok(s,
            ConfigDeclaration(std::move(config_kw), std::move(name), std::move(semi), std::move(localparams),
                              std::move(design), std::move(rules), std::move(endconfig), std::move(label)));
}

// design_statement ::= design { [ library_identifier . ] cell_identifier } ;
OSTREL_RULE(DesignStatement, design_statement, first_of("design")) {
  OSTREL_TRY(design, keyword(s, "design"));
  OSTREL_MANY(cells, &design_cell);
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, DesignStatement(std::move(design), std::move(cells), std::move(semi)));
}

// config_rule_statement ::= default_clause liblist_clause ; | inst_clause liblist_clause ;
//   | inst_clause use_clause ; | cell_clause liblist_clause ; | cell_clause use_clause ;
// The forms differ in their first two words: "default" takes a library list only.
OSTREL_RULE(ConfigRuleStatement, config_rule_statement, FirstSet("dic")) {
  Choice<ConfigRuleStatement> c(s);
  if (c.alt_union(&config_rule_statement_default)) return c.done();
  if (c.alt_union(&config_rule_statement_inst_lib)) return c.done();
  if (c.alt_union(&config_rule_statement_inst_use)) return c.done();
  if (c.alt_union(&config_rule_statement_cell_lib)) return c.done();
  if (c.alt_union(&config_rule_statement_cell_use)) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(ConfigRuleStatement, ConfigRuleStatementDefault, config_rule_statement_default,
                 first_of("default")) {
  OSTREL_TRY(clause, default_clause(s));
  OSTREL_TRY(liblist, liblist_clause(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, ConfigRuleStatementDefault(std::move(clause), std::move(liblist), std::move(semi)));
}

OSTREL_CASE_RULE(ConfigRuleStatement, ConfigRuleStatementInstLib, config_rule_statement_inst_lib,
                 first_of("instance")) {
  OSTREL_TRY(clause, inst_clause(s));
  OSTREL_TRY(liblist, liblist_clause(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, ConfigRuleStatementInstLib(std::move(clause), std::move(liblist), std::move(semi)));
}

OSTREL_CASE_RULE(ConfigRuleStatement, ConfigRuleStatementInstUse, config_rule_statement_inst_use,
                 first_of("instance")) {
  OSTREL_TRY(clause, inst_clause(s));
  OSTREL_TRY(use, use_clause(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, ConfigRuleStatementInstUse(std::move(clause), std::move(use), std::move(semi)));
}

OSTREL_CASE_RULE(ConfigRuleStatement, ConfigRuleStatementCellLib, config_rule_statement_cell_lib,
                 first_of("cell")) {
  OSTREL_TRY(clause, cell_clause(s));
  OSTREL_TRY(liblist, liblist_clause(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, ConfigRuleStatementCellLib(std::move(clause), std::move(liblist), std::move(semi)));
}

OSTREL_CASE_RULE(ConfigRuleStatement, ConfigRuleStatementCellUse, config_rule_statement_cell_use,
                 first_of("cell")) {
  OSTREL_TRY(clause, cell_clause(s));
  OSTREL_TRY(use, use_clause(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, ConfigRuleStatementCellUse(std::move(clause), std::move(use), std::move(semi)));
}

// default_clause ::= default
OSTREL_RULE(DefaultClause, default_clause, first_of("default")) {
  OSTREL_TRY(default_kw, keyword(s, "default"));
  return ok(s, DefaultClause(std::move(default_kw)));
}

// inst_clause ::= instance inst_name
OSTREL_RULE(InstClause, inst_clause, first_of("instance")) {
  OSTREL_TRY(instance, keyword(s, "instance"));
  OSTREL_TRY(name, inst_name(s));
  return ok(s, InstClause(std::move(instance), std::move(name)));
}

// inst_name ::= topmodule_identifier { . instance_identifier }
OSTREL_RULE(InstName, inst_name, kFirstIdentifier) {
  OSTREL_TRY(top, identifier_as<TopmoduleIdentifier>(s));
  OSTREL_MANY(path, sequence_of(sym("."), &identifier_as<InstanceIdentifier>));
  return ok(s, InstName(std::move(top), std::move(path)));
}

// cell_clause ::= cell [ library_identifier . ] cell_identifier
OSTREL_RULE(CellClause, cell_clause, first_of("cell")) {
  OSTREL_TRY(cell, keyword(s, "cell"));
  OSTREL_TRY(library, library_prefix(s));
  OSTREL_TRY(id, identifier_as<CellIdentifier>(s));
  return ok(s, CellClause(std::move(cell), std::move(library), std::move(id)));
}

// liblist_clause ::= liblist { library_identifier }
// The list stops at any reserved word.
OSTREL_RULE(LiblistClause, liblist_clause, first_of("liblist")) {
  OSTREL_TRY(liblist, keyword(s, "liblist"));
  OSTREL_MANY(libraries, &identifier_as<LibraryIdentifier>);
  return ok(s, LiblistClause(std::move(liblist), std::move(libraries)));
}

// use_clause ::= use [ library_identifier . ] cell_identifier [ : config ]
//   | use named_parameter_assignment { , named_parameter_assignment } [ : config ]
//   | use [ library_identifier . ] cell_identifier named_parameter_assignment
//     { , named_parameter_assignment } [ : config ]
// The cell with parameters first, as the cell form alone is its prefix.
OSTREL_RULE(UseClause, use_clause, first_of("use")) {
  Choice<UseClause> c(s);
  if (c.alt_union(&use_clause_cell_named)) return c.done();
  if (c.alt_union(&use_clause_cell)) return c.done();
  if (c.alt_union(&use_clause_named)) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(UseClause, UseClauseCellNamed, use_clause_cell_named, first_of("use")) {
  OSTREL_TRY(use, keyword(s, "use"));
  OSTREL_TRY(library, library_prefix_of_cell(s));
  OSTREL_TRY(id, identifier_as<CellIdentifier>(s));
  OSTREL_TRY(params, list(s, ",", &named_parameter_assignment));
  OSTREL_OPT(config_part, kConfigPart);
  return ok(s, UseClauseCellNamed(std::move(use), std::move(library), std::move(id), std::move(params),
                                  std::move(config_part)));
}

OSTREL_CASE_RULE(UseClause, UseClauseCell, use_clause_cell, first_of("use")) {
  OSTREL_TRY(use, keyword(s, "use"));
  OSTREL_TRY(library, library_prefix(s));
  OSTREL_TRY(id, identifier_as<CellIdentifier>(s));
  OSTREL_OPT(config_part, kConfigPart);
  return ok(s, UseClauseCell(std::move(use), std::move(library), std::move(id), std::move(config_part)));
}

OSTREL_CASE_RULE(UseClause, UseClauseNamed, use_clause_named, first_of("use")) {
  OSTREL_TRY(use, keyword(s, "use"));
  OSTREL_TRY(params, list(s, ",", &named_parameter_assignment));
  OSTREL_OPT(config_part, kConfigPart);
  return ok(s, UseClauseNamed(std::move(use), std::move(params), std::move(config_part)));
}

// config ::= config
OSTREL_RULE(Config, config, first_of("config")) {
  OSTREL_TRY(config_kw, keyword(s, "config"));
  return ok(s, Config(std::move(config_kw)));
}

}  // namespace ostrel::parser
