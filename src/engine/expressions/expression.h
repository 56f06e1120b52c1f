#pragma once

#include "core/common/result.h"
#include "engine/expressions/value.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarnvel::engine {

class FunctionRegistry;
struct UserFunction;

enum class Op { Add, Sub, Mul, Div, IntDiv, Mod, Eq, Ne, Lt, Le, Gt, Ge, And, Or, Neg, Not };
enum class Builtin {
    Iif, FormatFloat, FormatDateTime, Copy, Length, Trim, UpperCase, LowerCase, IntToStr,
    FloatToStr, Round, Abs, Date, Time, Now,
};
enum class Special { Page, TotalPages, Line };
enum class AggregateFunc { Sum, Count, Avg, Min, Max };

// A parsed expression. Field references and aggregates point into the Symbols they were
// compiled with, so that the tables are bound once per run, not once per evaluation.
struct Node {
    enum class Kind { Literal, Field, Special, Unary, Binary, Builtin, User, Aggregate };
    Kind kind = Kind::Literal;
    Value literal;
    int index = -1;                    // field slot or aggregate id
    Special special = Special::Page;
    Op op = Op::Add;
    Builtin builtin = Builtin::Iif;
    const UserFunction* user = nullptr;
    std::vector<Node> args;
    int height = 1; // this node and the longest path below it; parseExpression bounds it
};

// The deepest tree parseExpression builds (MaxExpressionHeight nodes from the root to a leaf).
// Evaluating, copying and destroying a tree recurse once per level, so a template must not be
// able to choose the depth: `1+1+...+1` with 50 000 terms overflowed the stack. A chain of 200
// terms, longer than any form needs, fits well.
inline constexpr int MaxExpressionHeight = 1000;

struct FieldSlot {
    std::string dataset;
    std::string field;
};

struct AggregateSpec {
    AggregateFunc func = AggregateFunc::Sum;
    Node arg;          // evaluated per record of the data band; COUNT has none
    std::string band;  // the data band summed over; empty = the nearest one
};

// What the expressions of one template refer to, collected while they are compiled.
struct Symbols {
    const FunctionRegistry* functions = nullptr;
    std::vector<FieldSlot> fields;
    std::vector<AggregateSpec> aggregates;
    bool usesTotalPages = false;

    int fieldSlot(const std::string& dataset, const std::string& field);
};

// Parses one expression: field references A."单据号", <A."单据号"> or A.单据号; numbers with
// "."; texts in '…' or "…"; + - * / div mod; = <> < > <= >=; and or not; calls of built-in,
// aggregate and registered functions; Page#, TotalPages#, Line#. Names are case-insensitive.
// An expression whose tree would be higher than MaxExpressionHeight, or nested deeper than the
// parser goes, is an error.
Result<Node> parseExpression(std::string_view text, Symbols& symbols);

class EvalContext {
public:
    virtual ~EvalContext() = default;
    virtual Value field(int slot) const = 0;
    virtual Value aggregate(int id) const = 0;
    virtual Value special(Special which) const = 0;
    virtual DateTime now() const = 0;
};

Value evaluate(const Node& node, const EvalContext& context);

} // namespace tarnvel::engine
