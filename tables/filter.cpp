/*
 * Parses a filter expression into an immutable tree of Or, And, Not and Compare nodes and tests
 * one table record at a time against that tree. A tokenizer turns the text into a token list that
 * ends with an End token. A recursive-descent parser builds the tree from those tokens. The
 * recursive eval function then walks the tree for each record. Field names are looked up only at
 * evaluation time, and the index found is cached inside the shared const nodes. A Filter can
 * instead hold a predicate built in code, and that predicate takes precedence over any parsed
 * tree.
 */
#include "tables/filter.h"

#include <cctype>
#include <vector>

#include "tables/dbf_internal.h"

namespace tables {

struct Filter::Node {
    enum class Type { Or, And, Not, Compare } type = Type::Compare;
    std::vector<std::shared_ptr<const Node>> children;
    // Compare
    enum class Op { Eq, Ne, Lt, Le, Gt, Ge } op = Op::Eq;
    struct Operand {
        bool isField = false;
        std::string text;     // field name, or the literal as written (unquoted)
        bool quoted = false;  // a quoted string literal
        // These two members cache the resolved field index. They are mutable because nodes are
        // shared as const. The cache is reused only while the table's fields() vector has the same
        // address as boundTo.
        mutable const void* boundTo = nullptr;
        mutable int field = -1;
    };
    Operand left, right;
};

namespace {

using Node = Filter::Node;

struct Token {
    enum class Kind { Ident, Number, String, Op, LParen, RParen, End } kind;
    std::string text;
};

// The trailing End token lets peek() read one token ahead without a bounds check. For example,
// a<>'x''y' gives Ident a, Op <>, String x'y, End.
std::vector<Token> tokenize(std::string_view s) {
    std::vector<Token> out;
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '(') {
            out.push_back({Token::Kind::LParen, "("});
            ++i;
        } else if (c == ')') {
            out.push_back({Token::Kind::RParen, ")"});
            ++i;
        } else if (c == '\'' || c == '"') {
            std::string text;
            ++i;
            while (true) {
                if (i >= s.size()) throw TableError("Hibás szűrőfeltétel (lezáratlan szöveg): " + std::string(s));
                if (s[i] == c) {
                    // For example, 'it''s' becomes the text it's.
                    if (i + 1 < s.size() && s[i + 1] == c) {  // a doubled quote stands for itself
                        text += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += s[i++];
            }
            out.push_back({Token::Kind::String, text});
        } else if (c == '<' || c == '>' || c == '=' || c == '!') {
            std::string op(1, c);
            // Two-character operators are <=, >=, ==, != and <>, and any other operator character
            // stands alone. A lone ! is rejected here, and parseCompare rejects any operator text
            // it does not map.
            if (i + 1 < s.size() && (s[i + 1] == '=' || (c == '<' && s[i + 1] == '>'))) op += s[i + 1];
            if (op == "!") throw TableError("Hibás szűrőfeltétel: " + std::string(s));
            i += op.size();
            out.push_back({Token::Kind::Op, op});
        } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.') {
            size_t j = i + 1;
            while (j < s.size() && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == '.')) ++j;
            out.push_back({Token::Kind::Number, std::string(s.substr(i, j - i))});
            i = j;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80) {
            size_t j = i + 1;
            while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_' ||
                                    static_cast<unsigned char>(s[j]) >= 0x80))
                ++j;
            out.push_back({Token::Kind::Ident, std::string(s.substr(i, j - i))});
            i = j;
        } else {
            throw TableError("Hibás szűrőfeltétel: " + std::string(s));
        }
    }
    out.push_back({Token::Kind::End, ""});
    return out;
}

class Parser {
public:
    Parser(std::string_view text) : text_(text), tokens_(tokenize(text)) {}

    std::shared_ptr<const Node> parse() {
        auto n = parseOr();
        // The whole input must be consumed, so trailing text such as a stray ')' fails.
        if (peek().kind != Token::Kind::End) fail();
        return n;
    }

private:
    [[noreturn]] void fail() { throw TableError("Hibás szűrőfeltétel: " + std::string(text_)); }
    const Token& peek() const { return tokens_[pos_]; }
    // Keywords match in any letter case through upperAscii.
    bool keyword(const char* word) const {
        return peek().kind == Token::Kind::Ident && upperAscii(peek().text) == word;
    }

    // OR binds loosest, then AND, then NOT and parentheses. A chain such as a=1 or b=2 or c=3
    // becomes one Or node with three children. A single operand is returned without a wrapper
    // node.
    std::shared_ptr<const Node> parseOr() {
        auto left = parseAnd();
        if (!keyword("OR")) return left;
        auto n = std::make_shared<Node>();
        n->type = Node::Type::Or;
        n->children.push_back(left);
        while (keyword("OR")) {
            ++pos_;
            n->children.push_back(parseAnd());
        }
        return n;
    }

    std::shared_ptr<const Node> parseAnd() {
        auto left = parseNot();
        if (!keyword("AND")) return left;
        auto n = std::make_shared<Node>();
        n->type = Node::Type::And;
        n->children.push_back(left);
        while (keyword("AND")) {
            ++pos_;
            n->children.push_back(parseNot());
        }
        return n;
    }

    std::shared_ptr<const Node> parseNot() {
        if (keyword("NOT")) {
            ++pos_;
            auto n = std::make_shared<Node>();
            n->type = Node::Type::Not;
            // NOT recurses into parseNot, so "not not x=1" nests two Not nodes.
            n->children.push_back(parseNot());
            return n;
        }
        if (peek().kind == Token::Kind::LParen) {
            ++pos_;
            auto n = parseOr();
            if (peek().kind != Token::Kind::RParen) fail();
            ++pos_;
            return n;
        }
        return parseCompare();
    }

    Node::Operand operand() {
        const Token& t = peek();
        Node::Operand o;
        switch (t.kind) {
        case Token::Kind::Ident: {
            std::string u = upperAscii(t.text);
            // Unquoted TRUE or FALSE, in any case, is a literal, and every other identifier names
            // a field. Number and string tokens are never fields.
            o.isField = !(u == "TRUE" || u == "FALSE");
            o.text = t.text;
            break;
        }
        case Token::Kind::Number: o.text = t.text; break;
        case Token::Kind::String:
            o.text = t.text;
            o.quoted = true;
            break;
        default: fail();
        }
        ++pos_;
        return o;
    }

    std::shared_ptr<const Node> parseCompare() {
        auto n = std::make_shared<Node>();
        n->left = operand();
        // Every comparison needs operand, operator, operand, so a bare field name with no operator
        // fails.
        if (peek().kind != Token::Kind::Op) fail();
        const std::string& op = peek().text;
        if (op == "=") n->op = Node::Op::Eq;
        else if (op == "<>" || op == "!=") n->op = Node::Op::Ne;
        else if (op == "<") n->op = Node::Op::Lt;
        else if (op == "<=") n->op = Node::Op::Le;
        else if (op == ">") n->op = Node::Op::Gt;
        else if (op == ">=") n->op = Node::Op::Ge;
        else fail();
        ++pos_;
        n->right = operand();
        return n;
    }

    std::string_view text_;
    std::vector<Token> tokens_;
    size_t pos_ = 0;
};

int fieldOf(const Node::Operand& o, const Table& t) {
    // An unknown field throws here, on the first evaluation, not during parsing.
    if (o.boundTo != &t.fields()) {
        o.field = t.fieldIndex(o.text);
        if (o.field < 0) throw TableError("Ismeretlen mező a szűrőfeltételben: " + o.text);
        o.boundTo = &t.fields();
    }
    return o.field;
}

// Only == and < are required of T. For example, Le is computed as !(b < a).
template <typename T>
bool compareBy(const T& a, const T& b, Node::Op op) {
    switch (op) {
    case Node::Op::Eq: return a == b;
    case Node::Op::Ne: return !(a == b);
    case Node::Op::Lt: return a < b;
    case Node::Op::Le: return !(b < a);
    case Node::Op::Gt: return b < a;
    case Node::Op::Ge: return !(a < b);
    }
    return false;
}

// The left side is checked first for a field. If neither side names a field, both sides are
// compared as text. For example, in osszeg=5 with an N field, both values go through asDouble.
bool evalCompare(const Node& n, const Table& t, uint32_t recno) {
    // The side that names a field decides how the two are compared.
    const Node::Operand* fieldSide = n.left.isField ? &n.left : n.right.isField ? &n.right : nullptr;
    char type = 'C';
    if (fieldSide) type = t.fields()[static_cast<size_t>(fieldOf(*fieldSide, t))].type;
    auto valueOf = [&](const Node::Operand& o) -> Value {
        if (o.isField) return t.get(recno, fieldOf(o, t));
        std::string u = upperAscii(o.text);
        // A quoted 'TRUE' stays text. Only the unquoted word becomes a bool.
        if (!o.quoted && (u == "TRUE" || u == "FALSE")) return Value(u == "TRUE");
        return Value(o.text);
    };
    Value a = valueOf(n.left), b = valueOf(n.right);
    switch (type) {
    case 'N':
    case 'F': return compareBy(a.asDouble(), b.asDouble(), n.op);
    case 'L': {
        auto flag = [](const Value& v) {
            if (v.kind() == Value::Kind::Text) {
                // Trimmed text TRUE, T or Y, in any case, counts as true, and any other text
                // counts as false.
                std::string u = upperAscii(trimBoth(v.asText()));
                return u == "TRUE" || u == "T" || u == "Y";
            }
            return v.asBool();
        };
        return compareBy(flag(a), flag(b), n.op);
    }
    case 'D': {
        // A value without a date becomes Date{}, so two blank dates compare as equal.
        auto date = [](const Value& v) { return v.asDate().value_or(Date{}); };
        return compareBy(date(a), date(b), n.op);
    }
    default: {
        // Trailing blanks are removed on both sides, so a padded field value "ABC   " equals
        // 'ABC'.
        std::string sa(trimRight(a.asText())), sb(trimRight(b.asText()));
        const Node::Operand& lit = &n.left == fieldSide ? n.right : n.left;
        // The prefix match applies only to a quoted literal that ends in '*' and only with = or
        // <>. For example, szamlaszam='454*' matches 4541. With <, > and the other operators the
        // '*' is compared as an ordinary character.
        if (lit.quoted && !lit.isField && !lit.text.empty() && lit.text.back() == '*' &&
            (n.op == Node::Op::Eq || n.op == Node::Op::Ne)) {
            std::string& field = &n.left == fieldSide ? sa : sb;
            std::string prefix = lit.text.substr(0, lit.text.size() - 1);
            bool match = field.compare(0, prefix.size(), prefix) == 0;
            return n.op == Node::Op::Eq ? match : !match;
        }
        return compareBy(sa, sb, n.op);
    }
    }
}

// Or and And stop at the first child that decides the result. A later child is then never
// evaluated, so its unknown field does not throw for that record.
bool eval(const Node& n, const Table& t, uint32_t recno) {
    switch (n.type) {
    case Node::Type::Or:
        for (auto& c : n.children)
            if (eval(*c, t, recno)) return true;
        return false;
    case Node::Type::And:
        for (auto& c : n.children)
            if (!eval(*c, t, recno)) return false;
        return true;
    case Node::Type::Not: return !eval(*n.children[0], t, recno);
    case Node::Type::Compare: return evalCompare(n, t, recno);
    }
    return false;
}

}  // namespace

Filter Filter::parse(std::string_view expression) {
    Filter f;
    f.root_ = Parser(expression).parse();
    return f;
}

Filter Filter::predicate(std::function<bool(const Table&, uint32_t)> test) {
    Filter f;
    f.test_ = std::move(test);
    return f;
}

// A Filter with neither a predicate nor a tree matches every record.
bool Filter::matches(const Table& table, uint32_t recno) const {
    if (test_) return test_(table, recno);
    return root_ ? eval(*root_, table, recno) : true;
}

}  // namespace tables
