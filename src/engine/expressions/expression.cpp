/*
 * Turns the text of one expression into a tree of Node by recursive descent. The parse methods
 * call one another from the loosest binding operator (or) down to a single value, and each hands
 * its finished subtree back up. Fields and aggregates are entered in the caller's Symbols and the
 * tree keeps only their index, so a tree has to be used with the Symbols it was parsed with. A
 * fault is thrown as ParseFailure from any depth and becomes an error Result in parseExpression.
 */
#include "engine/expressions/expression.h"

#include "engine/common/engineerror.h"
#include "engine/expressions/functions.h"

#include <algorithm>

namespace tarnvel::engine {

// Gives the same pair the same slot: A.x, A.y, A.x yield 0, 1, 0. New pairs go to the end only, so
// slots already stored in nodes stay valid. The comparison is exact, so A.x and a.x get two slots.
int Symbols::fieldSlot(const std::string& dataset, const std::string& field)
{
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].dataset == dataset && fields[i].field == field)
            return static_cast<int>(i);
    fields.push_back(FieldSlot { dataset, field });
    return static_cast<int>(fields.size() - 1);
}

namespace {

struct BuiltinInfo {
    // Has to be upper case, because parseCall compares it with the upper-cased name.
    const char* name;
    Builtin id;
    // Both bounds are inclusive; COPY with 2 and 3 takes its third argument as optional.
    int minArgs;
    int maxArgs;
};

constexpr BuiltinInfo Builtins[] = {
    { "IIF", Builtin::Iif, 3, 3 },
    { "FORMATFLOAT", Builtin::FormatFloat, 2, 2 },
    { "FORMATDATETIME", Builtin::FormatDateTime, 2, 2 },
    { "COPY", Builtin::Copy, 2, 3 },
    { "LENGTH", Builtin::Length, 1, 1 },
    { "TRIM", Builtin::Trim, 1, 1 },
    { "UPPERCASE", Builtin::UpperCase, 1, 1 },
    { "LOWERCASE", Builtin::LowerCase, 1, 1 },
    { "INTTOSTR", Builtin::IntToStr, 1, 1 },
    { "FLOATTOSTR", Builtin::FloatToStr, 1, 1 },
    { "ROUND", Builtin::Round, 1, 2 },
    { "ABS", Builtin::Abs, 1, 1 },
    { "DATE", Builtin::Date, 0, 0 },
    { "TIME", Builtin::Time, 0, 0 },
    { "NOW", Builtin::Now, 0, 0 },
};

struct AggregateInfo {
    const char* name;
    AggregateFunc id;
};

// Searched before the built-in and the registered functions, so a registered function called SUM
// is never reached from an expression.
constexpr AggregateInfo Aggregates[] = {
    { "SUM", AggregateFunc::Sum }, { "COUNT", AggregateFunc::Count }, { "AVG", AggregateFunc::Avg },
    { "MIN", AggregateFunc::Min }, { "MAX", AggregateFunc::Max },
};

struct ParseFailure {
    std::string message;
};

// Bytes from 0x80 up count as name bytes, so a UTF-8 name such as 单据号 is read whole without
// decoding. The parameter is unsigned because a plain char may be negative there, which would fail
// the last test.
bool isNameByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
        || c >= 0x80;
}

class Parser {
public:
    Parser(std::string_view text, Symbols& symbols) : m_text(text), m_symbols(symbols) { }

    Node parseAll()
    {
        Node node = parseOr();
        skipSpace();
        // Text left over after a complete expression is an error: "1 2" stops at the 2, position
        // 3.
        if (m_pos < m_text.size())
            failHere("unexpected \"" + std::string(1, m_text[m_pos]) + "\"");
        return node;
    }

private:
    [[noreturn]] void failHere(const std::string& message)
    {
        // takePosition in syntaxcheck.cpp cuts this suffix off again, so the wording and the
        // 1-based count must change in both places.
        throw ParseFailure { message + " at position " + std::to_string(m_pos + 1) };
    }

    void skipSpace()
    {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t'
                   || m_text[m_pos] == '\r' || m_text[m_pos] == '\n'))
            ++m_pos;
    }

    bool accept(std::string_view token)
    {
        skipSpace();
        // Matches a prefix only: "<" also matches the start of "<=", so callers try the longer
        // token first. Spaces stay skipped even when the token does not match.
        if (m_text.substr(m_pos, token.size()) != token)
            return false;
        m_pos += token.size();
        return true;
    }

    // A keyword operator (and, or, not, div, mod) must stand alone as a name.
    bool acceptWord(std::string_view word)
    {
        skipSpace();
        // The whole name is read before comparing, so "order" is not taken for "or"; on a mismatch
        // the name is given back for the next attempt.
        const std::size_t save = m_pos;
        const std::string name = readName();
        if (!name.empty() && upperAscii(name) == upperAscii(word))
            return true;
        m_pos = save;
        return false;
    }

    std::string readName()
    {
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() && isNameByte(static_cast<unsigned char>(m_text[m_pos])))
            ++m_pos;
        return std::string(m_text.substr(start, m_pos - start));
    }

    std::string readQuoted(char quote)
    {
        std::string out;
        ++m_pos; // opening quote
        while (true) {
            if (m_pos >= m_text.size())
                failHere("unclosed text");
            const char c = m_text[m_pos++];
            if (c == quote) {
                // Two quotes in a row stand for one: 'it''s' gives it's. The other kind of quote
                // is ordinary text and needs no doubling.
                if (m_pos < m_text.size() && m_text[m_pos] == quote) { // doubled quote
                    out += quote;
                    ++m_pos;
                    continue;
                }
                return out;
            }
            out += c;
        }
    }

    Node binary(Op op, Node a, Node b)
    {
        Node n;
        n.kind = Node::Kind::Binary;
        n.op = op;
        n.args.push_back(std::move(a));
        n.args.push_back(std::move(b));
        return bounded(std::move(n));
    }

    // Sets the height of a node from its arguments. Left-associative chains ("1+1+...") grow
    // the tree in a loop, not by recursion, so the parser's own depth check does not see them.
    Node bounded(Node n)
    {
        // The arguments carry their heights already, so one level is enough to look at. In 1+2+3
        // the inner sum has height 2 and the whole 3; a plain chain of 1000 terms just fits and
        // 1001 fail.
        int below = 0;
        for (const Node& a : n.args)
            below = std::max(below, a.height);
        n.height = below + 1;
        if (n.height > MaxExpressionHeight)
            failHere("expression too deep (more than " + std::to_string(MaxExpressionHeight) + " levels of operations)");
        return n;
    }

    // Nesting deep enough to exhaust the stack only comes from a damaged file.
    struct Depth {
        Parser& parser;
        // When this throws, the destructor does not run and m_depth stays raised; the parse ends
        // there, so nobody reads it again.
        explicit Depth(Parser& p) : parser(p)
        {
            if (++parser.m_depth > MaxDepth)
                parser.failHere("expression nested too deeply");
        }
        ~Depth() { --parser.m_depth; }
    };
    // Counts active calls of parseOr, parseNot and parseUnary, not parentheses. Each pair of
    // parentheses costs three, as does the outermost expression: 65 nested pairs around a number
    // need 198 and pass, 66 need 201 and fail.
    static constexpr int MaxDepth = 200;

    Node parseOr()
    {
        Depth depth(*this);
        Node left = parseAnd();
        while (acceptWord("or"))
            left = binary(Op::Or, std::move(left), parseAnd());
        return left;
    }

    // Binds tighter than or: "a or b and c" becomes a or (b and c).
    Node parseAnd()
    {
        Node left = parseNot();
        while (acceptWord("and"))
            left = binary(Op::And, std::move(left), parseNot());
        return left;
    }

    // Sits above the comparisons, so "not a = b" negates the whole comparison. After an operator
    // such as + or =, the word is not looked for and would be read as a function name.
    Node parseNot()
    {
        Depth depth(*this);
        if (acceptWord("not")) {
            Node n;
            n.kind = Node::Kind::Unary;
            n.op = Op::Not;
            n.args.push_back(parseNot());
            return bounded(std::move(n));
        }
        return parseComparison();
    }

    Node parseComparison()
    {
        Node left = parseAdditive();
        // Order matters: with "<" before "<=", the "=" would be left over as the start of the
        // right operand.
        static const std::pair<const char*, Op> ops[] = {
            { "<>", Op::Ne }, { "<=", Op::Le }, { ">=", Op::Ge }, { "=", Op::Eq }, { "<", Op::Lt }, { ">", Op::Gt },
        };
        // Takes one comparison at most; in "1<2<3" the second "<" is left over and parseAll
        // reports it.
        for (const auto& [token, op] : ops)
            if (accept(token))
                return binary(op, std::move(left), parseAdditive());
        return left;
    }

    Node parseAdditive()
    {
        // The loop makes the chain left-associative: 10-3-2 is (10-3)-2.
        Node left = parseTerm();
        while (true) {
            if (accept("+"))
                left = binary(Op::Add, std::move(left), parseTerm());
            else if (accept("-"))
                left = binary(Op::Sub, std::move(left), parseTerm());
            else
                return left;
        }
    }

    Node parseTerm()
    {
        Node left = parseUnary();
        while (true) {
            if (accept("*"))
                left = binary(Op::Mul, std::move(left), parseUnary());
            else if (accept("/"))
                left = binary(Op::Div, std::move(left), parseUnary());
            else if (acceptWord("div"))
                left = binary(Op::IntDiv, std::move(left), parseUnary());
            else if (acceptWord("mod"))
                left = binary(Op::Mod, std::move(left), parseUnary());
            else
                return left;
        }
    }

    // The sign binds tighter than * and /, so -2*3 is (-2)*3, and a sign may follow an operator,
    // as in 2*-3.
    Node parseUnary()
    {
        Depth depth(*this);
        if (accept("-")) {
            Node n;
            n.kind = Node::Kind::Unary;
            n.op = Op::Neg;
            n.args.push_back(parseUnary());
            return bounded(std::move(n));
        }
        // A leading plus adds no node, but still counts towards MaxDepth through the recursion.
        if (accept("+"))
            return parseUnary();
        return parsePrimary();
    }

    Node literal(Value v)
    {
        Node n;
        n.literal = std::move(v);
        return n;
    }

    // Only records the name; whether the dataset and field exist is not checked here. Quotes allow
    // a field name with spaces or points in it.
    Node fieldRef(const std::string& dataset)
    {
        // after "dataset."
        skipSpace();
        std::string field;
        if (m_pos < m_text.size() && (m_text[m_pos] == '"' || m_text[m_pos] == '\''))
            field = readQuoted(m_text[m_pos]);
        else
            field = readName();
        if (field.empty())
            failHere("field name expected");
        Node n;
        n.kind = Node::Kind::Field;
        n.index = m_symbols.fieldSlot(dataset, field);
        return n;
    }

    std::vector<Node> parseArguments()
    {
        std::vector<Node> args;
        // A missing list equals an empty one, so NOW and NOW() parse alike.
        if (!accept("("))
            return args;
        if (accept(")"))
            return args;
        do {
            args.push_back(parseOr());
        } while (accept(","));
        if (!accept(")"))
            failHere("\")\" expected");
        return args;
    }

    Node parsePrimary()
    {
        skipSpace();
        if (m_pos >= m_text.size())
            failHere("value expected");
        const char c = m_text[m_pos];
        if (c == '(') {
            ++m_pos;
            Node inner = parseOr();
            if (!accept(")"))
                failHere("\")\" expected");
            return inner;
        }
        if (c == '\'' || c == '"')
            return literal(readQuoted(c));
        // Takes digits and points only, so in "1e5" the number ends before the "e" and the rest is
        // an error.
        if ((c >= '0' && c <= '9') || c == '.') {
            const std::size_t start = m_pos;
            while (m_pos < m_text.size() && ((m_text[m_pos] >= '0' && m_text[m_pos] <= '9') || m_text[m_pos] == '.'))
                ++m_pos;
            const auto number = parseNumber(m_text.substr(start, m_pos - start));
            if (!number)
                failHere("invalid number");
            return literal(*number);
        }
        // Where a value is due, "<" can only open a field reference; the operator "<" is consumed
        // by parseComparison before its right operand is parsed.
        if (c == '<') { // <A."字段">
            ++m_pos;
            skipSpace();
            const std::string dataset = readName();
            if (dataset.empty() || !accept("."))
                failHere("field reference expected after \"<\"");
            Node n = fieldRef(dataset);
            if (!accept(">"))
                failHere("\">\" expected");
            return n;
        }
        const std::string name = readName();
        if (name.empty())
            failHere("unexpected \"" + std::string(1, c) + "\"");
        // No space is skipped here: "#" or "." must follow the name directly, otherwise the name
        // is taken as a call.
        if (m_pos < m_text.size() && m_text[m_pos] == '#')
            return parseSpecial(name);
        if (m_pos < m_text.size() && m_text[m_pos] == '.')
            return (++m_pos, fieldRef(name));
        return parseCall(name);
    }

    Node parseSpecial(const std::string& name)
    {
        ++m_pos; // '#'
        const std::string upper = upperAscii(name);
        Node n;
        n.kind = Node::Kind::Special;
        if (upper == "PAGE")
            n.special = Special::Page;
        else if (upper == "TOTALPAGES") {
            n.special = Special::TotalPages;
            // Set while parsing, even if the variable stands in an IIF branch that is never
            // chosen.
            m_symbols.usesTotalPages = true;
        } else if (upper == "LINE")
            n.special = Special::Line;
        else
            failHere("unknown variable \"" + name + "#\"");
        return n;
    }

    Node parseCall(const std::string& name)
    {
        const std::string upper = upperAscii(name);
        if (upper == "TRUE" || upper == "FALSE")
            return literal(upper == "TRUE");
        for (const AggregateInfo& info : Aggregates) {
            if (upper != info.name)
                continue;
            std::vector<Node> args = parseArguments();
            AggregateSpec spec;
            spec.func = info.id;
            // Also the index of the optional band argument: args[0] for COUNT("b"), args[1] for
            // SUM(x, "b").
            const std::size_t minArgs = info.id == AggregateFunc::Count ? 0 : 1;
            if (args.size() < minArgs || args.size() > minArgs + 1)
                failHere(name + ": wrong number of arguments");
            if (minArgs == 1)
                spec.arg = std::move(args[0]);
            if (args.size() == minArgs + 1) {
                const Node& band = args[minArgs];
                // A literal is required because the band name is stored in the spec now, before
                // anything is evaluated.
                if (band.kind != Node::Kind::Literal || !std::holds_alternative<std::string>(band.literal))
                    failHere(name + ": the band must be given by its name in quotes");
                spec.band = std::get<std::string>(band.literal);
            }
            // The arguments are parsed first, so an inner aggregate gets the lower id: in
            // SUM(MAX(x)), MAX is 0 and SUM is 1. Equal aggregates are not merged.
            m_symbols.aggregates.push_back(std::move(spec));
            Node n;
            n.kind = Node::Kind::Aggregate;
            n.index = static_cast<int>(m_symbols.aggregates.size() - 1);
            return n;
        }
        for (const BuiltinInfo& info : Builtins) {
            if (upper != info.name)
                continue;
            Node n;
            n.kind = Node::Kind::Builtin;
            n.builtin = info.id;
            n.args = parseArguments();
            if (static_cast<int>(n.args.size()) < info.minArgs || static_cast<int>(n.args.size()) > info.maxArgs)
                failHere(name + ": wrong number of arguments");
            return bounded(std::move(n));
        }
        const UserFunction* user = m_symbols.functions ? m_symbols.functions->find(name) : nullptr;
        if (!user)
            failHere("unknown function \"" + name + "\"");
        Node n;
        n.kind = Node::Kind::User;
        // Points into the registry's own list, so the registry must outlive the tree and must not
        // grow while the tree is in use.
        n.user = user;
        n.args = parseArguments();
        if (static_cast<int>(n.args.size()) < user->minArgs || static_cast<int>(n.args.size()) > user->maxArgs)
            failHere(name + ": wrong number of arguments");
        return bounded(std::move(n));
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    int m_depth = 0;
    Symbols& m_symbols;
};

} // namespace

// On failure, what was already collected stays in symbols: "A.x + )" fails but leaves a slot for
// A.x. Exceptions other than ParseFailure pass through.
Result<Node> parseExpression(std::string_view text, Symbols& symbols)
{
    try {
        return Parser(text, symbols).parseAll();
    } catch (const ParseFailure& failure) {
        return makeError(EngineError::Expression, failure.message, std::string(text));
    }
}

} // namespace tarnvel::engine
