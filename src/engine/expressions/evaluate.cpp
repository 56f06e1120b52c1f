/*
 * Computes the value of a parsed expression by walking its tree. evaluate() calls itself for the
 * operands, passes comparisons and arithmetic to helpers, and passes built-in functions to
 * callBuiltin(), which calls evaluate() again for the arguments it needs. Fields, aggregates,
 * special values and the clock come from the EvalContext. An operand that does not fit gives an
 * empty value or text instead of an error, and argument counts are not checked here, so the tree
 * must already hold enough arguments.
 */
#include "engine/expressions/expression.h"

#include "engine/expressions/functions.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tarnvel::engine {

namespace {

bool isText(const Value& v) { return std::holds_alternative<std::string>(v); }

// Both sides as numbers where they read as numbers; otherwise the comparison is on the texts.
int compareValues(const Value& a, const Value& b)
{
    // Two dates are compared part by part from the year down to the millisecond; the first part
    // that differs decides.
    if (std::holds_alternative<DateTime>(a) && std::holds_alternative<DateTime>(b)) {
        const DateTime& x = std::get<DateTime>(a);
        const DateTime& y = std::get<DateTime>(b);
        const auto key = [](const DateTime& d) {
            return std::tuple(d.year, d.month, d.day, d.hour, d.minute, d.second, d.millisecond);
        };
        return key(x) < key(y) ? -1 : (key(y) < key(x) ? 1 : 0);
    }
    // Two texts are compared as texts even when both read as numbers: "10" comes before "9", while
    // the number 10 against the text "9" compares as numbers and is greater.
    if (!(isText(a) && isText(b))) {
        const auto x = toNumber(a);
        const auto y = toNumber(b);
        if (x && y)
            return *x < *y ? -1 : (*y < *x ? 1 : 0);
    }
    const std::string x = toText(a);
    const std::string y = toText(b);
    return x < y ? -1 : (y < x ? 1 : 0);
}

// Addition may join texts; every other case needs a number on both sides and gives an empty value
// without them. "1" + "2" is the text "12", while 1 + "2" is 3.
Value arithmetic(Op op, const Value& a, const Value& b)
{
    if (op == Op::Add) {
        // "+" joins texts; a number and a text that reads as a number add up.
        const bool joinTexts = (isText(a) && isText(b)) || (isText(a) && !toNumber(a))
            || (isText(b) && !toNumber(b));
        if (joinTexts)
            return toText(a) + toText(b);
    }
    if (isEmpty(a) && isEmpty(b))
        return {};
    const auto x = toNumber(a);
    const auto y = toNumber(b);
    if (!x || !y)
        return {};
    switch (op) {
    case Op::Add:
        return *x + *y;
    case Op::Sub:
        return *x - *y;
    case Op::Mul:
        return *x * *y;
    case Op::Div:
        // Division by zero leaves the result empty instead of printing an infinity.
        if (*y == 0)
            return {};
        return *x / *y;
    case Op::IntDiv:
        // The divisor is tested after its fraction is cut off, since 0.5 would become 0 as well.
        // 7.9 by 2.9 is worked out as 7 / 2 = 3.5 and gives 3.
        if (std::trunc(*y) == 0)
            return {};
        return std::trunc(std::trunc(*x) / std::trunc(*y));
    case Op::Mod:
        if (std::trunc(*y) == 0)
            return {};
        // fmod() takes the sign of the left side: -7 and 3 give -1.
        return std::fmod(std::trunc(*x), std::trunc(*y));
    default:
        return {};
    }
}

// Character positions count code points, so COPY and LENGTH work on Chinese text.
std::vector<std::size_t> codePointStarts(const std::string& s)
{
    std::vector<std::size_t> starts;
    // In UTF-8 the bytes after the first of a character have the form 10xxxxxx; any other byte
    // starts one. "A图" has four bytes and gives the starts 0 and 1.
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    return starts;
}

// A number used as a character position, count or decimal places: the fraction cut off, no
// number as the fallback, and far-out values held to a range no text reaches, so converting
// and adding them never overflows (also where long has 32 bits).
long wholeCount(std::optional<double> number, long fallback)
{
    // NaN has to be caught here, because clamp() would let it through and converting it to long is
    // undefined.
    if (!number || std::isnan(*number))
        return fallback;
    return static_cast<long>(std::clamp(*number, -1e9, 1e9));
}

// Halves round away from zero. The tiny factor makes up for decimals that binary stores slightly
// too low: 1.005 * 100 comes out just under 100.5 and would round to 1.00, but with the factor it
// gives 1.01.
double roundHalfAway(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale * (1 + 1e-15)) / scale;
}

Value callBuiltin(const Node& node, const EvalContext& context)
{
    // An argument is evaluated when it is asked for, and again each time it is asked for. So Iif
    // works out just the branch it returns.
    const auto arg = [&](std::size_t i) { return evaluate(node.args[i], context); };
    switch (node.builtin) {
    case Builtin::Iif:
        return toBool(arg(0)) ? arg(1) : arg(2);
    case Builtin::FormatFloat: {
        const auto number = toNumber(arg(1));
        return number ? formatFloat(toText(arg(0)), *number) : std::string();
    }
    case Builtin::FormatDateTime: {
        const Value v = arg(1);
        // A value that is not a date is returned as its text, and the format is ignored.
        if (!std::holds_alternative<DateTime>(v))
            return toText(v);
        return formatDateTime(toText(arg(0)), std::get<DateTime>(v));
    }
    case Builtin::Copy: {
        const std::string s = toText(arg(0));
        const auto starts = codePointStarts(s);
        // Positions count from 1 for the caller and from 0 here. Copying one character from
        // position 2 of "报表带", whose starts are 0, 3 and 6, gives first = 1, last = 2 and end = 6,
        // so bytes 3 to 5 are returned: "表".
        const long first = wholeCount(toNumber(arg(1)), 1) - 1;
        const long count = node.args.size() > 2 ? wholeCount(toNumber(arg(2)), 0)
                                                : static_cast<long>(starts.size());
        if (first < 0 || count <= 0 || first >= static_cast<long>(starts.size()))
            return std::string();
        const std::size_t last = static_cast<std::size_t>(std::min<long>(first + count, static_cast<long>(starts.size())));
        // When the piece reaches the last character there is no next start, so it ends with the
        // string.
        const std::size_t end = last < starts.size() ? starts[last] : s.size();
        return s.substr(starts[static_cast<std::size_t>(first)], end - starts[static_cast<std::size_t>(first)]);
    }
    case Builtin::Length:
        return static_cast<double>(codePointStarts(toText(arg(0))).size());
    case Builtin::Trim: {
        const std::string s = toText(arg(0));
        const auto b = s.find_first_not_of(" \t\r\n");
        if (b == std::string::npos)
            return std::string();
        return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
    }
    case Builtin::UpperCase:
        return upperAscii(toText(arg(0)));
    case Builtin::LowerCase: {
        std::string s = toText(arg(0));
        // Only A to Z change. The bytes of Chinese characters lie outside that range and stay
        // whole.
        for (char& c : s)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return s;
    }
    case Builtin::IntToStr: {
        const auto n = toNumber(arg(0));
        return n ? formatNumber(std::trunc(*n)) : std::string();
    }
    case Builtin::FloatToStr:
        // A value that is not a number counts as 0 here, while IntToStr gives an empty text for
        // it.
        return toText(toNumber(arg(0)).value_or(0));
    case Builtin::Round: {
        const auto n = toNumber(arg(0));
        if (!n)
            return {};
        const long decimals
            = node.args.size() > 1 ? std::clamp(wholeCount(toNumber(arg(1)), 0), 0L, 10L) : 0;
        return roundHalfAway(*n, static_cast<int>(decimals));
    }
    case Builtin::Abs: {
        const auto n = toNumber(arg(0));
        return n ? Value(std::fabs(*n)) : Value();
    }
    case Builtin::Date:
        return context.now().dateOnly();
    // The result is a text and not a DateTime, so comparing it with another text goes by
    // characters.
    case Builtin::Time: {
        DateTime t = context.now();
        t.year = 0;
        t.month = 0;
        t.day = 0;
        return formatDateTime("hh:nn:ss", t);
    }
    case Builtin::Now:
        return context.now();
    }
    return {};
}

} // namespace

Value evaluate(const Node& node, const EvalContext& context)
{
    switch (node.kind) {
    case Node::Kind::Literal:
        return node.literal;
    case Node::Kind::Field:
        return context.field(node.index);
    case Node::Kind::Special:
        return context.special(node.special);
    case Node::Kind::Aggregate:
        return context.aggregate(node.index);
    case Node::Kind::Unary: {
        const Value v = evaluate(node.args[0], context);
        if (node.op == Op::Not)
            return !toBool(v);
        const auto n = toNumber(v);
        return n ? Value(-*n) : Value();
    }
    case Node::Kind::Binary: {
        // The right side is evaluated only when the left one has not settled the result; the same
        // holds for Or below.
        if (node.op == Op::And)
            return toBool(evaluate(node.args[0], context)) && toBool(evaluate(node.args[1], context));
        if (node.op == Op::Or)
            return toBool(evaluate(node.args[0], context)) || toBool(evaluate(node.args[1], context));
        const Value a = evaluate(node.args[0], context);
        const Value b = evaluate(node.args[1], context);
        switch (node.op) {
        case Op::Eq:
            return compareValues(a, b) == 0;
        case Op::Ne:
            return compareValues(a, b) != 0;
        case Op::Lt:
            return compareValues(a, b) < 0;
        case Op::Le:
            return compareValues(a, b) <= 0;
        case Op::Gt:
            return compareValues(a, b) > 0;
        case Op::Ge:
            return compareValues(a, b) >= 0;
        default:
            return arithmetic(node.op, a, b);
        }
    }
    case Node::Kind::Builtin:
        return callBuiltin(node, context);
    case Node::Kind::User: {
        // Unlike with Iif, all arguments are evaluated, from left to right, before the function is
        // called.
        std::vector<Value> args;
        args.reserve(node.args.size());
        for (const Node& a : node.args)
            args.push_back(evaluate(a, context));
        return node.user->call(args);
    }
    }
    return {};
}

} // namespace tarnvel::engine
