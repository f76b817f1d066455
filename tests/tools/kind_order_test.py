#!/usr/bin/env python3
"""Tests of the order of the node types inside their namespaces, read from the node schema.

Kinds are numbered in declaration order, so the order of a schema file is the kind order of its types.
A union comes first, with the records that are its own cases (named after it) right behind it in case
order. Where several clauses of the grammar fill one namespace, its productions follow IEEE 1800-2017
Annex A, sub-clause by sub-clause.
"""
import glob
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tools"))
import gen_nodes  # noqa: E402

# Unions whose case records keep another, fixed order.
CASE_ORDER_EXCEPTIONS = {
    # the local form, the default keyword it holds, then the global form
    "ClockingDeclaration": ["ClockingDeclarationLocal", "Default", "ClockingDeclarationGlobal"],
    # the unary, binary and operator-assignment forms in the order the expression grammar builds them
    "Expression": ["ExpressionUnary", "ExpressionBinary", "ExpressionOperatorAssignment"],
}

# The productions of the namespaces that several clauses fill, in Annex A order. Helper types and the
# case records of a union are left out: the case order check covers those.
ANNEX_ORDER = {
    "behavioral_statements::clocking_block": """
        ClockingDeclaration ClockingEvent ClockingItem DefaultSkew ClockingDirection ListOfClockingDeclAssign
        ClockingDeclAssign ClockingSkew ClockingDrive CycleDelay Clockvar ClockvarExpression""",
    "behavioral_statements::patterns": """
        Pattern AssignmentPattern StructurePatternKey ArrayPatternKey AssignmentPatternExpression
        AssignmentPatternExpressionType ConstantAssignmentPatternExpression AssignmentPatternNetLvalue
        AssignmentPatternVariableLvalue""",
    "behavioral_statements::procedural_blocks_and_assignments": """
        InitialConstruct AlwaysConstruct AlwaysKeyword FinalConstruct BlockingAssignment AssignmentOperator
        NonblockingAssignment ProceduralContinuousAssignment VariableAssignment""",
    "declarations::assertion_declarations": """
        ConcurrentAssertionItem ConcurrentAssertionStatement AssertPropertyStatement AssumePropertyStatement
        CoverPropertyStatement ExpectPropertyStatement CoverSequenceStatement RestrictPropertyStatement
        PropertyListOfArguments PropertyActualArg AssertionItemDeclaration PropertyPortList PropertyPortItem
        PropertyLvarPortDirection PropertyFormalType PropertySpec PropertyCaseItem SequencePortList
        SequencePortItem SequenceLvarPortDirection CycleDelayRange SequenceMethodCall SequenceMatchItem
        SequenceInstance SequenceListOfArguments BooleanAbbrev SequenceAbbrev ConstOrRangeExpression
        ExpressionOrDist AssertionVariableDeclaration""",
    "declarations::covergroup_declarations": """
        CovergroupDeclaration CoverageSpecOrOption CoverageSpec CoverageEvent BlockEventExpression
        HierarchicalBtfIdentifier BinsOrEmpty BinsOrOptions BinsKeyword TransList TransSet TransRangeList
        RepeatRange ListOfCrossItems CrossItem CrossBody CrossBodyItem BinsSelectionOrOption BinsSelection
        SelectExpression BinsExpression CovergroupRangeList CovergroupValueRange WithCovergroupExpression
        SetCovergroupExpression IntegerCovergroupExpression CrossSetExpression""",
    "declarations::declaration_assignments": """
        DefparamAssignment NetDeclAssignment ParamAssignment SpecparamAssignment TypeAssignment
        ErrorLimitValue RejectLimitValue LimitValue VariableDeclAssignment ClassNew DynamicArrayNew""",
    "declarations::declaration_lists": """
        ListOfDefparamAssignments ListOfGenvarIdentifiers ListOfInterfaceIdentifiers ListOfNetDeclAssignments
        ListOfParamAssignments ListOfPortIdentifiers ListOfUdpPortIdentifiers ListOfSpecparamAssignments
        ListOfTfVariableIdentifiers ListOfTypeAssignments ListOfVariableDeclAssignments
        ListOfVariableIdentifiers ListOfVariablePortIdentifiers""",
    "declarations::function_declarations": """
        FunctionDataTypeOrImplicit FunctionDeclaration FunctionBodyDeclaration FunctionPrototype
        DpiImportExport DpiSpecString DpiFunctionImportProperty DpiTaskImportProperty DpiFunctionProto
        DpiTaskProto""",
    "declarations::interface_declarations": """
        ModportDeclaration ModportItem ModportPortsDeclaraton ModportClockingDeclaration
        ModportSimplePortsDeclaration ModportSimplePort ModportTfPortsDeclaration ModportTfPort ImportExport""",
    "declarations::module_parameter_declarations": """
        LocalParameterDeclaration ParameterDeclaration SpecparamDeclaration""",
    "declarations::net_and_variable_types": """
        CastingType DataType DataTypeOrImplicit ImplicitDataType EnumBaseType EnumNameDeclaration ClassScope
        ClassType IntegerType IntegerAtomType IntegerVectorType NonIntegerType NetType NetPortType
        VariablePortType VarDataType Signing SimpleType StructUnionMember DataTypeOrVoid StructUnion
        TypeReference""",
    "declarations::strengths": "DriveStrength Strength0 Strength1 ChargeStrength",
    "declarations::task_declarations": """
        TaskDeclaration TaskBodyDeclaration TfItemDeclaration TfPortList TfPortItem TfPortDirection
        TfPortDeclaration TaskPrototype""",
    "declarations::type_declarations": """
        DataDeclaration PackageImportDeclaration PackageImportItem PackageExportDeclaration GenvarDeclaration
        NetDeclaration TypeDeclaration NetTypeDeclaration Lifetime""",
    "instantiations::module_instantiation": """
        ModuleInstantiation ParameterValueAssignment ListOfParameterAssignments OrderedParameterAssignment
        NamedParameterAssignment HierarchicalInstance NameOfInstance ListOfPortConnections
        OrderedPortConnection NamedPortConnection""",
    "source_text::configuration_source_text": """
        ConfigDeclaration DesignStatement ConfigRuleStatement DefaultClause InstClause InstName CellClause
        LiblistClause UseClause""",
    "source_text::constraints": """
        ConstraintDeclaration ConstraintBlock ConstraintBlockItem SolveBeforeList ConstraintPrimary
        ConstraintExpression UniquenessConstraint ConstraintSet DistList DistItem DistWeight
        ConstraintPrototype ConstraintPrototypeQualifier ExternConstraintDeclaration IdentifierList""",
    "source_text::module_parameters_and_ports": """
        ParameterPortList ParameterPortDeclaration ListOfPorts ListOfPortDeclarations PortDeclaration Port
        PortExpression PortReference PortDirection NetPortHeader VariablePortHeader InterfacePortHeader
        AnsiPortDeclaration""",
    "source_text::system_verilog_source_text": """
        SourceText Description ModuleNonansiHeader ModuleAnsiHeader ModuleDeclaration ModuleKeyword
        InterfaceDeclaration InterfaceNonansiHeader InterfaceAnsiHeader ProgramDeclaration
        ProgramNonansiHeader ProgramAnsiHeader CheckerDeclaration ClassDeclaration InterfaceClassType
        InterfaceClassDeclaration InterfaceClassItem InterfaceClassMethod PackageDeclaration
        TimeunitsDeclaration""",
    "specify_section::specify_path_declarations": """
        PathDeclaration SimplePathDeclaration ParallelPathDescription FullPathDescription ListOfPathInputs
        ListOfPathOutputs""",
    "specify_section::specify_path_delays": """
        PathDelayValue TPathDelayExpression PathDelayExpression EdgeSensitivePathDeclaration
        ParallelEdgeSensitivePathDescription FullEdgeSensitivePathDescription DataSourceExpression
        EdgeIdentifier StateDependentPathDeclaration PolarityOperator""",
    "specify_section::system_timing_check_command_arguments": """
        TimecheckCondition ControlledReferenceEvent DataEvent DelayedData DelayedReference EndEdgeOffset
        EventBasedFlag Notifier ReferenceEvent RemainActiveFlag TimestampCondition StartEdgeOffset Threshold
        TimingCheckLimit""",
    "specify_section::system_timing_check_event_definitions": """
        TimingCheckEvent ControlledTimingCheckEvent TimingCheckEventControl SpecifyTerminalDescriptor
        EdgeDescriptor TimingCheckCondition ScalarConstant""",
    "udp_declaration_and_instantiation::udp_body": """
        UdpBody CombinationalBody CombinationalEntry SequentialBody UdpInitialStatement InitVal
        SequentialEntry SeqInputList LevelInputList EdgeInputList EdgeIndicator CurrentState NextState
        OutputSymbol LevelSymbol EdgeSymbol""",
}


def read_schemas():
    """The declarations of every namespace of the schema, in file order."""
    schemas = {}
    for path in sorted(glob.glob(os.path.join(ROOT, "ostrel-syntaxtree", "src", "**", "*.nodes"), recursive=True)):
        (name, _, _, _), decls = gen_nodes.read_schema(path)
        schemas[name] = decls
    return schemas


class KindOrder(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.schemas = read_schemas()

    def test_a_union_is_followed_by_its_own_case_records(self):
        for ns, decls in self.schemas.items():
            names = [d.name for d in decls]
            records = {d.name for d in decls if d.what == "record"}
            for i, d in enumerate(decls):
                if d.what != "union":
                    continue
                own = [t for _, t in d.items
                       if isinstance(t, str) and t in records and t.startswith(d.name) and t != d.name]
                want = CASE_ORDER_EXCEPTIONS.get(d.name, own)
                with self.subTest(union=d.name):
                    self.assertEqual(names[i + 1:i + 1 + len(want)], want, f"{ns}: the records after {d.name}")

    def test_productions_follow_the_annex_order(self):
        for ns, order in ANNEX_ORDER.items():
            with self.subTest(namespace=ns):
                self.assertIn(ns, self.schemas)
                position = {d.name: i for i, d in enumerate(self.schemas[ns])}
                wanted = order.split()
                missing = [n for n in wanted if n not in position]
                self.assertEqual(missing, [], f"{ns} does not declare these")
                declared = sorted(wanted, key=position.get)
                self.assertEqual(declared, wanted, f"{ns}: declaration order against the Annex A order")


if __name__ == "__main__":
    unittest.main()
