// The first-byte sets that rules of several grammar files share.
#pragma once

#include "framework/first.hpp"

namespace ostrel::parser {

// A number: its digits, or the apostrophe of an unsized base.
inline constexpr FirstSet kFirstNumber = kFirstDigit | FirstSet("'");
// A primary: a name, a keyword (this, null, a type of a cast), a literal, a system name or "$", an
// apostrophe ('0, '{...}), a string, "(" or "{".
inline constexpr FirstSet kFirstPrimary = kFirstIdentifier | kFirstDigit | FirstSet("$'\"({");
// A unary operator, and the "++" and "--" of an increment or decrement.
inline constexpr FirstSet kFirstUnaryOperator = FirstSet("+-!~&|^");
// An expression: a primary, or an operator in front of one.
inline constexpr FirstSet kFirstExpression = kFirstPrimary | kFirstUnaryOperator;
// A binary operator.
inline constexpr FirstSet kFirstBinaryOperator = FirstSet("+-*/%=!&|^~<>");
// A hierarchical name: a name, or $root.
inline constexpr FirstSet kFirstHierarchical = kFirstIdentifier | FirstSet("$");
// A net or variable lvalue: a name ($unit or $root before one), a brace list, or an assignment pattern
// ("'{", or the type name or keyword before it).
inline constexpr FirstSet kFirstLvalue = kFirstHierarchical | FirstSet("{'");
// A statement: its label, an attribute instance, a keyword, an lvalue, a call on any primary, the "++"
// or "--" of an increment, the "->" of an event trigger, or a timing control ("#", "##", "@").
inline constexpr FirstSet kFirstStatement = kFirstPrimary | FirstSet("+-#@");
// A data type: a type keyword or a name, "$unit" before a scoped name.
inline constexpr FirstSet kFirstDataType = kFirstIdentifier | FirstSet("$");
// A data type or an implicit type that is not empty (a signing or a packed dimension); a context rule
// that may leave its type out adds the first bytes of what it needs after the type.
inline constexpr FirstSet kFirstDataTypeOrImplicit = kFirstDataType | FirstSet("[");

}  // namespace ostrel::parser
