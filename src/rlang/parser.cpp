/*
 * Turns the tokens of one R line into a syntax tree by recursive descent, with a single cursor
 * moving forward over the token list. Control runs from assignment through pipeline, the binary
 * levels, sign and power down to single values; brackets and call arguments start again at
 * assignment. A pipe leaves no node of its own, as its left side becomes the first argument of the
 * call on its right. Both the depth of recursion and the height of the tree are limited, and what
 * cannot be read is refused with an RError.
 */
#include "rlang/parser.h"

#include <map>

#include <charconv>
#include <cstdint>
#include <limits>

#include "rlang/rerror.h"
#include "text/number_parse.h"
#include "text/pystring.h"
#include "text/utf8.h"

namespace quobel::rlang {

namespace {

const char* const TOO_DEEP = "this line nests too deeply";

// A numeral's digits in ASCII (the tokenizer accepts decimal digits of every script).
std::string ascii_numeral(std::string_view numeral) {
    std::string out;
    text::for_each_code_point(numeral, [&](char32_t cp, size_t, size_t) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else {
            // A character beyond ASCII is taken to be a decimal digit, which the tokenizer has to
            // ensure.
            out.push_back(static_cast<char>('0' + text::py_decimal_value(cp)));
        }
    });
    return out;
}

// A NUM token's value: floating when it holds a point or an exponent, else an integer; an
// integer too large for 64 bits is read as a floating value.
Scalar number_value(std::string_view numeral) {
    // 5 gives an integer, 5.0 and 1e3 give floating values. 9223372036854775808 is one past the
    // largest 64-bit integer, so from_chars reports an error and the text is read as floating
    // instead.
    const std::string ascii = ascii_numeral(numeral);
    if (ascii.find_first_of(".eE") == std::string::npos) {
        int64_t value = 0;
        const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
        if (error == std::errc() && end == ascii.data() + ascii.size()) return value;
    }
    return text::python_float(ascii);
}

}  // namespace

// Counts one level of recursion. An object whose constructor throws is never destroyed, so the
// count has to be taken back here before the throw.
Parser::Nesting::Nesting(Parser& parser) : parser_(parser) {
    if (++parser_.depth_ > MAX_NESTING) {
        --parser_.depth_;
        throw RError(TOO_DEEP);
    }
}

Parser::Parser(std::vector<Token> tokens) : tokens(std::move(tokens)) {}

// Nesting does not see trees that grow in a loop: 1 + 1 + 1 + ... deepens the left side without
// deeper parser calls. The height is limited as well because later code walks the tree by
// recursion.
NodePtr Parser::checked(NodePtr node) const {
    if (node->height > MAX_NESTING) throw RError(TOO_DEEP);
    return node;
}

// The reference stays good while the cursor moves, as nothing here changes the token list.
const Token& Parser::look() const {
    // "->" and "$" refuse the end of the line before they take it, so the cursor never moves
    // past the END token.
    if (at >= tokens.size()) throw RError("the line ends too early");
    return tokens[at];
}

Token Parser::take_name_after(std::string_view op, std::string_view what) {
    if (look().kind == "END")
        throw RError("the line ends after " + std::string(op) + ": " + std::string(what));
    return take();
}

Token Parser::take() {
    Token token = look();
    ++at;
    return token;
}

Token Parser::take(std::string_view text) {
    const Token& token = look();
    if (token.text != text) {
        throw RError("expected " + quoted(text) + ", found " + quoted(token.text));
    }
    return take();
}

// The kind is compared too, so a quoted "+" is not taken for an operator.
bool Parser::is_op(std::initializer_list<std::string_view> texts) const {
    const Token& token = look();
    if (token.kind != "OP") return false;
    for (const std::string_view text : texts) {
        if (token.text == text) return true;
    }
    return false;
}

// The whole line has to be used up: in x y the second name is left over and refused.
NodePtr Parser::parse() {
    NodePtr node = assignment();
    if (look().kind != "END") throw RError("cannot read past " + quoted(look().text));
    return node;
}

// The right side calls assignment() again, so a <- b <- 1 assigns to b first and nests that inside
// a. The left side is read as a full expression and then has to prove a plain name, which refuses
// df$x <- 1.
NodePtr Parser::assignment() {
    Nesting nesting(*this);
    NodePtr node = pipeline();
    if (is_op({"<-", "="})) {
        take();
        if (node->type != Node::Type::Name) throw RError("only a plain name can be assigned to");
        std::string target = static_cast<const Name&>(*node).text;
        return checked(std::make_unique<Assign>(std::move(target), assignment()));
    }
    if (is_op({"->"})) {
        take();
        std::string target = take_name_after("->", "name what to assign to").text;
        return checked(std::make_unique<Assign>(std::move(target), std::move(node)));
    }
    return node;
}

// Folds from the left: df %>% f(x) %>% g() becomes g(f(df, x)).
NodePtr Parser::pipeline() {
    NodePtr node = binary(0);
    while (is_op({"%>%", "|>"})) {
        take();
        // Pasted code often breaks a pipeline after %>%; R mode reads one line at a time.
        if (look().kind == "END")
            throw RError("the line ends inside a pipeline: R mode reads one line at a time");
        NodePtr right = binary(0);
        if (right->type != Node::Type::Call) {
            throw RError("the right of %>% has to be a function call");
        }
        auto& step = static_cast<Call&>(*right);
        // The call was built before it gained this argument, so its height is corrected by hand.
        // This has to precede the next line, which moves node away.
        step.height = std::max(step.height, node->height + 1);
        step.args.insert(step.args.begin(), std::move(node));
        node = checked(std::move(right));
    }
    return node;
}

// Each level reads its operands from the next, tighter one and loops over its own operators, so
// equal operators group from the left: 10 - 3 - 2 is (10 - 3) - 2 = 5.
NodePtr Parser::binary(size_t level) {
    if (level >= LEVELS.size()) return unary();
    NodePtr node = binary(level + 1);
    while (true) {
        const Token& token = look();
        if (token.kind != "OP") break;
        bool in_group = false;
        for (const std::string_view op : LEVELS[level]) in_group = in_group || token.text == op;
        if (!in_group) break;
        std::string op = take().text;
        NodePtr right = binary(level + 1);
        node = checked(std::make_unique<Binary>(std::move(op), std::move(node), std::move(right)));
    }
    return node;
}

// The operand goes on to power(), so -2^2 is -(2^2) = -4.
NodePtr Parser::unary() {
    if (is_op({"!", "-", "+"})) {
        Nesting nesting(*this);
        std::string op = take().text;
        return checked(std::make_unique<Unary>(std::move(op), unary()));
    }
    return power();
}

// The exponent is read by unary(), which allows 2^-1 and groups from the right: 2^3^2 is 2^(3^2) =
// 512. Both spellings are stored as "^", so later code handles one.
NodePtr Parser::power() {
    NodePtr node = primary();
    if (is_op({"^", "**"})) {
        Nesting nesting(*this);
        take();
        return checked(std::make_unique<Binary>("^", std::move(node), unary()));
    }
    return node;
}

NodePtr Parser::primary() {
    const Token& token = look();
    if (token.kind == "NUM") {
        return std::make_unique<Const>(number_value(take().text));
    }
    if (token.kind == "STR") {
        return std::make_unique<Const>(take().text);
    }
    // Brackets shape the tree but leave no node.
    if (is_op({"("})) {
        take();
        NodePtr inner = assignment();
        take(")");
        return after(std::move(inner));
    }
    if (token.kind == "NAME") {
        const std::string text = take().text;
        // Constants are tried before calls and columns, so a bare T is TRUE and not a column of
        // that name.
        if (NodePtr constant = word_constant(text)) return constant;
        if (is_op({"("})) return after(call(text));
        return after(std::make_unique<Name>(text));
    }
    refuse_indexing();
    throw RError("cannot read " + quoted(token.text));
}

// NA and NULL share one missing value; is_null tells them apart, which mutate() needs to drop a
// column for NULL.
NodePtr Parser::word_constant(std::string_view word) {
    static const std::map<std::string_view, Scalar> words = {
        {"TRUE", true}, {"T", true},       {"FALSE", false},
        {"F", false},   {"NA", Missing{}}, {"NULL", Missing{}},
    };
    const auto found = words.find(word);
    if (found == words.end()) return nullptr;
    auto constant = std::make_unique<Const>(found->second);
    constant->is_null = word == "NULL";
    return constant;
}

// Checks for "[" before the first $ and after each one, so both x[1] and df$x[1] get the message
// about indexing.
NodePtr Parser::after(NodePtr node) {
    refuse_indexing();
    while (is_op({"$"})) {
        take();
        std::string column = take_name_after("$", "name a column, as in df$age").text;
        node = checked(std::make_unique<Dollar>(std::move(node), std::move(column)));
        refuse_indexing();
    }
    return node;
}

void Parser::refuse_indexing() const {
    if (is_op({"["}))
        throw RError(
            "indexing with [ ] (as in x[1]) is not in the subset R mode understands: choose rows "
            "with filter() and columns with select() or df$x");
}

// Starts with the cursor on the opening bracket. Positional and named arguments go into separate
// lists, each in the order written.
NodePtr Parser::call(std::string name) {
    take("(");
    std::vector<NodePtr> args;
    NamedNodes named;
    while (!is_op({")"})) {
        // Looks one token ahead without moving the cursor, since a name starts a named argument
        // only when "=" follows.
        const bool before_equals =
            at + 1 < tokens.size() && tokens[at + 1].kind == "OP" && tokens[at + 1].text == "=";
        if (look().kind == "STR" && before_equals) refuse_quoted_name(name);
        const bool is_named = look().kind == "NAME" && before_equals;
        if (is_named) {
            std::string argument_name = take().text;
            take("=");
            // A name given twice stays twice: mutate() assigns it twice, a function refuses it.
            named.emplace_back(std::move(argument_name), assignment());
        } else {
            args.push_back(assignment());
        }
        // A comma right before the closing bracket is accepted, as the loop then ends.
        if (is_op({","})) {
            take();
        } else if (!is_op({")"})) {
            throw RError("expected , or ) in " + name + "()");
        }
    }
    take(")");
    return checked(std::make_unique<Call>(std::move(name), std::move(args), std::move(named)));
}

// Called with the cursor on the quoted name, so "=" is the next token and the value the one after.
// It throws on every path.
void Parser::refuse_quoted_name(const std::string& function) const {
    const std::string quoted_name = look().text;
    const std::string not_here = " is not in the subset R mode understands";
    // by = c("a" = "b") joins on keys of different names.
    if (function == "c" && at + 2 < tokens.size() && tokens[at + 2].kind == "STR") {
        const std::string other = tokens[at + 2].text;
        throw RError("c(\"" + quoted_name + "\" = \"" + other + "\")" + not_here +
                     ": to join on keys with different names, rename one first, as in rename(" +
                     quoted_name + " = " + other + "), then join by = \"" + quoted_name + "\"");
    }
    throw RError("a quoted name before = (" + function + "(\"" + quoted_name + "\" = ...))" +
                 not_here + ": write the name bare, as in " + function + "(" + quoted_name +
                 " = ...)");
}

NodePtr parse(std::string_view source) {
    Parser parser(tokenize(source));
    return parser.parse();
}

}  // namespace quobel::rlang
