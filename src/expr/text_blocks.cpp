#include "expr/text_blocks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "expr/func.h"
#include "expr/functions.h"
#include "expr/nodes.h"
#include "expr/text_form.h"
#include "frame/parallel.h"
#include "text/number_text.h"
#include "text/pystring.h"
#include "text/utf8.h"

namespace quobel::expr {

namespace {

constexpr size_t kTextBlockRows = 4096;

// The threads a text expression spreads its blocks over: from a quarter of a million rows on,
// since a text costs the work of several numbers (numeric blocks wait for a million rows).
size_t text_chunks(size_t n) {
    constexpr size_t kRowsPerChunk = size_t{1} << 16;
    if (n < 4 * kRowsPerChunk) return 1;
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::min({cores, size_t{8}, n / kRowsPerChunk});
}

// Eight bytes at a time: every byte below 0x80.
bool is_ascii(std::string_view text) {
    const char* p = text.data();
    size_t left = text.size();
    uint64_t any = 0;
    for (; left >= 8; p += 8, left -= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        any |= word;
    }
    for (; left > 0; ++p, --left) any |= static_cast<unsigned char>(*p);
    return (any & 0x8080808080808080ULL) == 0;
}

// n bytes from src to dst; texts are mostly short, and a call per copy would cost more than
// the copy.
inline void copy_bytes(char* dst, const char* src, size_t n) {
    if (n >= 8 && n <= 16) {
        uint64_t head, tail;
        std::memcpy(&head, src, 8);
        std::memcpy(&tail, src + n - 8, 8);
        std::memcpy(dst, &head, 8);
        std::memcpy(dst + n - 8, &tail, 8);
    } else if (n < 8) {
        for (size_t i = 0; i < n; ++i) dst[i] = src[i];
    } else {
        std::memcpy(dst, src, n);
    }
}

// text[from:to] with Python's slice rules, on a text whose characters are its bytes.
std::string_view ascii_slice(std::string_view text, int64_t from, int64_t to) {
    const auto length = static_cast<int64_t>(text.size());
    const auto clamp = [length](int64_t p) {
        if (p < 0) p += length;
        return std::clamp<int64_t>(p, 0, length);
    };
    const int64_t begin = clamp(from), end = clamp(to);
    if (end <= begin) return text.substr(0, 0);
    return text.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin));
}

// The texts of one block of rows as a node gives them: one view per row (a missing row reads
// as ""), which rows are missing when any can be, and whether every text is 7-bit.
struct Rows {
    const std::string_view* texts = nullptr;
    const uint8_t* missing = nullptr;
    bool ascii = false;
    bool is_missing(size_t i) const { return missing != nullptr && missing[i] != 0; }
};

// A node of a text expression; rows() gives rows [begin, end), valid until its next call.
class TextNode {
  public:
    virtual ~TextNode() = default;
    virtual Rows rows(size_t begin, size_t end) = 0;
    virtual bool may_miss() const { return false; }
};
using TextNodePtr = std::unique_ptr<TextNode>;

// Views of a block's texts, with the room they are written into, both kept from block to
// block: the room grows to the largest block and is never filled before it is written.
class WrittenNode : public TextNode {
  protected:
    // Room for `bytes` more bytes of this block's texts, and for `count` views.
    char* room(size_t count, size_t bytes) {
        views_.resize(count);
        if (bytes > capacity_) {
            capacity_ = std::max(bytes, 2 * capacity_);
            room_ = std::make_unique_for_overwrite<char[]>(capacity_);
        }
        return room_.get();
    }
    Rows written(bool ascii) const { return Rows{views_.data(), nullptr, ascii}; }
    std::vector<std::string_view> views_;

  private:
    std::unique_ptr<char[]> room_;
    size_t capacity_ = 0;
};

size_t total_size(const Rows& rows, size_t count) {
    size_t bytes = 0;
    for (size_t i = 0; i < count; ++i) bytes += rows.texts[i].size();
    return bytes;
}

// A column's texts; one node serves every use of the column in a plan, and reads a block
// once however many use it.
class ColumnText : public TextNode {
  public:
    explicit ColumnText(const ObjectData& cells) : cells_(cells) {}
    Rows rows(size_t begin, size_t end) override {
        if (begin == begin_ && end == end_) return rows_;
        begin_ = begin;
        end_ = end;
        const size_t count = end - begin;
        views_.resize(count);
        bool ascii = true;
        for (size_t i = 0; i < count; ++i) {
            views_[i] = cells_.text(begin + i);
            ascii = ascii && is_ascii(views_[i]);
        }
        rows_ = Rows{views_.data(), nullptr, ascii};
        if (may_miss()) {
            missing_.resize(count);
            for (size_t i = 0; i < count; ++i) missing_[i] = cells_.is_missing(begin + i);
            rows_.missing = missing_.data();
        }
        return rows_;
    }
    bool may_miss() const override { return !cells_.all_text(); }

  private:
    const ObjectData& cells_;
    size_t begin_ = 0, end_ = 0;
    Rows rows_;
    std::vector<std::string_view> views_;
    std::vector<uint8_t> missing_;
};

// A plan's use of a column: its shared node.
class ColumnUse : public TextNode {
  public:
    explicit ColumnUse(TextNode& column) : column_(column) {}
    Rows rows(size_t begin, size_t end) override { return column_.rows(begin, end); }
    bool may_miss() const override { return column_.may_miss(); }

  private:
    TextNode& column_;
};

class LiteralText : public TextNode {
  public:
    explicit LiteralText(std::string text) : text_(std::move(text)), ascii_(is_ascii(text_)) {}
    Rows rows(size_t begin, size_t end) override {
        views_.assign(end - begin, text_);
        return Rows{views_.data(), nullptr, ascii_};
    }

  private:
    std::string text_;
    bool ascii_;
    std::vector<std::string_view> views_;
};

// substr(): the slice [from, to) of each text, by characters; empty for a negative length.
class Substr : public WrittenNode {
  public:
    Substr(TextNodePtr source, int64_t from, int64_t to, bool empty)
        : source_(std::move(source)), from_(from), to_(to), empty_(empty) {}
    Rows rows(size_t begin, size_t end) override {
        const size_t count = end - begin;
        const Rows in = source_->rows(begin, end);
        char* at = room(count, empty_ ? 0 : total_size(in, count));
        for (size_t i = 0; i < count; ++i) {
            std::string_view piece;
            if (!empty_) {
                const std::string_view t = in.texts[i];
                piece = in.ascii || is_ascii(t) ? ascii_slice(t, from_, to_)
                                                : text::py_slice(t, from_, to_);
            }
            copy_bytes(at, piece.data(), piece.size());
            views_[i] = std::string_view(at, piece.size());
            at += piece.size();
        }
        return written(in.ascii);
    }

  private:
    TextNodePtr source_;
    int64_t from_, to_;
    bool empty_;
};

// upper() and lower(): byte by byte for a 7-bit text, by the Unicode rules otherwise (which
// may change a text's length).
class CaseMap : public WrittenNode {
  public:
    CaseMap(TextNodePtr source, bool upper) : source_(std::move(source)), upper_(upper) {}
    Rows rows(size_t begin, size_t end) override {
        const size_t count = end - begin;
        const Rows in = source_->rows(begin, end);
        if (!in.ascii) return mixed(in, count);
        char* at = room(count, total_size(in, count));
        const char low = upper_ ? 'a' : 'A';
        const char shift = static_cast<char>(upper_ ? 'A' - 'a' : 'a' - 'A');
        for (size_t i = 0; i < count; ++i) {
            const std::string_view t = in.texts[i];
            for (size_t k = 0; k < t.size(); ++k) {
                const char c = t[k];
                at[k] = static_cast<unsigned char>(c - low) < 26 ? static_cast<char>(c + shift) : c;
            }
            views_[i] = std::string_view(at, t.size());
            at += t.size();
        }
        return written(true);
    }

  private:
    Rows mixed(const Rows& in, size_t count) {
        mapped_.resize(count);
        size_t bytes = 0;
        for (size_t i = 0; i < count; ++i) {
            mapped_[i] = upper_ ? text::py_upper(in.texts[i]) : text::py_lower(in.texts[i]);
            bytes += mapped_[i].size();
        }
        char* at = room(count, bytes);
        for (size_t i = 0; i < count; ++i) {
            copy_bytes(at, mapped_[i].data(), mapped_[i].size());
            views_[i] = std::string_view(at, mapped_[i].size());
            at += mapped_[i].size();
        }
        return written(false);
    }

    TextNodePtr source_;
    bool upper_;
    std::vector<std::string> mapped_;
};

// string() of texts: the texts themselves, a missing one as "".
class TextsAsText : public TextNode {
  public:
    explicit TextsAsText(TextNodePtr source) : source_(std::move(source)) {}
    Rows rows(size_t begin, size_t end) override {
        Rows in = source_->rows(begin, end);
        in.missing = nullptr;  // a missing row's view is already ""
        return in;
    }

  private:
    TextNodePtr source_;
};

// string() of numbers: each row's number in its text form (text_form.h); the numbers are a
// column read in place, or the characters counted by strlen() of texts.
class NumbersAsText : public WrittenNode {
  public:
    explicit NumbersAsText(const Column& numbers) : numbers_(&numbers) {}
    explicit NumbersAsText(TextNodePtr counted) : counted_(std::move(counted)) {}
    Rows rows(size_t begin, size_t end) override {
        const size_t count = end - begin;
        if (counted_) {
            const Rows in = counted_->rows(begin, end);
            char* at = room(count, 24 * count);
            for (size_t i = 0; i < count; ++i) {
                const std::string_view t = in.texts[i];
                const size_t length =
                    in.ascii || is_ascii(t) ? t.size() : text::code_point_length(t);
                at = put_whole(at, i, static_cast<int64_t>(length));
            }
            return written(true);
        }
        bool ascii = true;
        numbers_->visit([&](const auto& data) {
            using T = std::decay_t<decltype(data)>;
            if constexpr (std::is_same_v<T, Bools>) {
                char* at = room(count, 5 * count);
                for (size_t i = 0; i < count; ++i)
                    at = put(at, i, data.values[begin + i] ? "True" : "False");
            } else if constexpr (std::is_same_v<T, std::vector<double>>) {
                texts_.resize(count);
                size_t bytes = 0;
                for (size_t i = 0; i < count; ++i) {
                    texts_[i] = text::python_repr(data[begin + i]);
                    bytes += texts_[i].size();
                }
                char* at = room(count, bytes);
                for (size_t i = 0; i < count; ++i) at = put(at, i, texts_[i]);
            } else if constexpr (std::is_same_v<T, std::vector<int8_t>> ||
                                 std::is_same_v<T, std::vector<int16_t>> ||
                                 std::is_same_v<T, std::vector<int32_t>> ||
                                 std::is_same_v<T, std::vector<int64_t>>) {
                char* at = room(count, 24 * count);
                for (size_t i = 0; i < count; ++i)
                    at = put_whole(at, i, static_cast<int64_t>(data[begin + i]));
            } else {
                ascii = false;  // not reached: other kinds are not planned
            }
        });
        return written(ascii);
    }

  private:
    char* put(char* at, size_t i, std::string_view text) {
        copy_bytes(at, text.data(), text.size());
        views_[i] = std::string_view(at, text.size());
        return at + text.size();
    }
    char* put_whole(char* at, size_t i, int64_t value) {
        const auto done = std::to_chars(at, at + 24, value);
        views_[i] = std::string_view(at, static_cast<size_t>(done.ptr - at));
        return done.ptr;
    }
    const Column* numbers_ = nullptr;
    TextNodePtr counted_;
    std::vector<std::string> texts_;
};

// A chain of + between texts, a + b + c ...: every term's rows written once into one buffer
// per block, so that the memory is that of the result whatever the number of terms; missing
// where any term is.
class Concat : public WrittenNode {
  public:
    explicit Concat(std::vector<TextNodePtr> terms) : terms_(std::move(terms)) {
        for (const TextNodePtr& term : terms_) may_miss_ = may_miss_ || term->may_miss();
    }
    Rows rows(size_t begin, size_t end) override {
        const size_t count = end - begin;
        pieces_.resize(terms_.size());
        size_t bytes = 0;
        bool ascii = true;
        for (size_t t = 0; t < terms_.size(); ++t) {
            pieces_[t] = terms_[t]->rows(begin, end);
            bytes += total_size(pieces_[t], count);
            ascii = ascii && pieces_[t].ascii;
        }
        char* at = room(count, bytes);
        for (size_t i = 0; i < count; ++i) {
            char* const start = at;
            for (const Rows& piece : pieces_) {
                const std::string_view x = piece.texts[i];
                copy_bytes(at, x.data(), x.size());
                at += x.size();
            }
            views_[i] = std::string_view(start, static_cast<size_t>(at - start));
        }
        Rows out = written(ascii);
        if (may_miss_) {
            missing_.assign(count, 0);
            for (const Rows& piece : pieces_)
                if (piece.missing != nullptr)
                    for (size_t i = 0; i < count; ++i) missing_[i] |= piece.missing[i];
            for (size_t i = 0; i < count; ++i)
                if (missing_[i]) views_[i] = {};
            out.missing = missing_.data();
        }
        return out;
    }
    bool may_miss() const override { return may_miss_; }

  private:
    std::vector<TextNodePtr> terms_;
    std::vector<Rows> pieces_;
    std::vector<uint8_t> missing_;
    bool may_miss_ = false;
};

// ----- from the expression tree to text nodes

bool readable_numbers(const Column& column) {
    switch (column.kind()) {
        case Kind::Bool:
        case Kind::Int8:
        case Kind::Int16:
        case Kind::Int32:
        case Kind::Int64:
        case Kind::Float64:
            return true;
        default:
            return false;
    }
}

// A whole number written out as a bound of substr(): a literal, with a sign or not.
std::optional<double> literal_number(const Node& node) {
    if (const auto* num = dynamic_cast<const Num*>(&node)) return num->value();
    if (const auto* unary = dynamic_cast<const Unary*>(&node)) {
        const std::optional<double> inner = literal_number(unary->operand());
        if (!inner) return std::nullopt;
        if (unary->op() == "-") return -*inner;
        if (unary->op() == "+") return *inner;
    }
    return std::nullopt;
}

// substr()'s bound as the function reads it (text_functions.cpp): cut toward zero, held at
// +-2^62.
int64_t whole_bound(double value) {
    const double limit = 4611686018427387904.0;  // 2^62
    return static_cast<int64_t>(std::clamp(std::trunc(value), -limit, limit));
}

// A plan of one thread: its root node and the column nodes its uses share.
struct Plan {
    std::map<const Column*, std::unique_ptr<ColumnText>> columns;
    TextNodePtr root;
};

class Planner {
  public:
    // A dry planner only checks the tree's shape: it evaluates nothing.
    Planner(const Environment& env, bool dry) : env_(env), dry_(dry) {}

    // The text node for `node`, or null when the tree holds something these nodes do not
    // take. Numbers under string() that are neither a column nor strlen() are evaluated whole
    // first and kept, for every thread's plan.
    TextNodePtr text(const Node& node) {
        if (const auto* str = dynamic_cast<const Str*>(&node))
            return std::make_unique<LiteralText>(str->value());
        if (const auto* var = dynamic_cast<const Var*>(&node)) {
            const Column* column = column_of(*var);
            if (column == nullptr || column->kind() != Kind::Object ||
                !column->objects().texts_or_missing())
                return nullptr;
            reads_column_ = true;
            std::unique_ptr<ColumnText>& shared = columns_[column];
            if (!shared) shared = std::make_unique<ColumnText>(column->objects());
            return std::make_unique<ColumnUse>(*shared);
        }
        if (dynamic_cast<const Binary*>(&node) != nullptr) return chain(node);
        const auto* call = dynamic_cast<const Func*>(&node);
        if (call == nullptr || call->is_stored_result()) return nullptr;
        const std::string key = function_key(call->name());
        const auto& args = call->args();
        if ((key == "upper" || key == "lower") && args.size() == 1) {
            TextNodePtr source = text(*args[0]);
            if (!source) return nullptr;
            return std::make_unique<CaseMap>(std::move(source), key == "upper");
        }
        if (key == "substr" && args.size() == 3) {
            const std::optional<double> start = literal_number(*args[1]);
            const std::optional<double> length = literal_number(*args[2]);
            if (!start || !length || std::isnan(*start) || std::isnan(*length)) return nullptr;
            TextNodePtr source = text(*args[0]);
            if (!source) return nullptr;
            const int64_t from = whole_bound(*start) - 1;
            const int64_t count = whole_bound(*length);
            return std::make_unique<Substr>(std::move(source), from, from + count, count < 0);
        }
        if (key == "string" && args.size() == 1) return string_of(*args[0]);
        return nullptr;
    }

    bool reads_column() const { return reads_column_; }

    // A plan of its own for one thread.
    Plan plan(const Node& tree) {
        Plan out;
        out.root = text(tree);
        out.columns.swap(columns_);
        return out;
    }

  private:
    // The terms of a + chain, which leans left (a + b + c is (a + b) + c), gathered down its
    // left operands in a loop, so that a chain of thousands of terms takes no recursion as deep
    // as it is long; one node concatenates them all.
    TextNodePtr chain(const Node& top) {
        std::vector<const Node*> operands;
        const Node* foot = &top;
        while (const auto* binary = dynamic_cast<const Binary*>(foot)) {
            if (binary->op() != "+") return nullptr;
            operands.push_back(&binary->right());
            foot = &binary->left();
        }
        operands.push_back(foot);
        std::vector<TextNodePtr> terms;
        terms.reserve(operands.size());
        for (auto operand = operands.rbegin(); operand != operands.rend(); ++operand) {
            TextNodePtr term = text(**operand);
            if (!term) return nullptr;
            terms.push_back(std::move(term));
        }
        return std::make_unique<Concat>(std::move(terms));
    }

    TextNodePtr string_of(const Node& arg) {
        if (const auto* call = dynamic_cast<const Func*>(&arg);
            call != nullptr && !call->is_stored_result() &&
            function_key(call->name()) == "strlen" && call->args().size() == 1) {
            TextNodePtr counted = text(*call->args()[0]);
            if (!counted) return nullptr;
            return std::make_unique<NumbersAsText>(std::move(counted));
        }
        if (const auto* var = dynamic_cast<const Var*>(&arg)) {
            const Column* column = column_of(*var);
            // A date's text is its whole number of days, which Func writes itself.
            if (column != nullptr && column->kind() == Kind::Datetime) return nullptr;
            if (column != nullptr && readable_numbers(*column)) {
                reads_column_ = true;
                return std::make_unique<NumbersAsText>(*column);
            }
        }
        if (TextNodePtr texts = text(arg)) return std::make_unique<TextsAsText>(std::move(texts));
        // Any other value: evaluated whole once the tree is known to fit, once for every
        // thread's plan.
        if (dry_) return std::make_unique<LiteralText>(std::string());
        auto known = evaluated_.find(&arg);
        if (known == evaluated_.end()) {
            std::optional<Value> value;
            try {
                value = arg.evaluate(env_);
            } catch (const std::exception&) {
                return nullptr;  // the whole-column evaluation reports it
            }
            known = evaluated_.emplace(&arg, std::move(*value)).first;
        }
        const Value& value = known->second;
        if (value.is_scalar())
            return std::make_unique<LiteralText>(detail::text_form(value.scalar()));
        if (value.column().size() != env_.df().nrows() || !readable_numbers(value.column()))
            return nullptr;
        reads_column_ = true;
        return std::make_unique<NumbersAsText>(value.column());
    }

    // The column a bare name stands for (Environment::series): none for _n, _N and scalars.
    const Column* column_of(const Var& var) const {
        const std::string& name = var.name();
        if (name == "_n" || name == "_N" || env_.scalars().count(name) != 0) return nullptr;
        const std::optional<size_t> index = env_.df().find(name);
        return index ? &env_.df().column(*index) : nullptr;
    }

    const Environment& env_;
    bool dry_;
    std::map<const Node*, Value> evaluated_;
    // The columns the plan reads, each once (a plan is made again for every thread).
    std::map<const Column*, std::unique_ptr<ColumnText>> columns_;
    bool reads_column_ = false;
};

bool is_text_call(const Node& tree) {
    return dynamic_cast<const Func*>(&tree) != nullptr ||
           dynamic_cast<const Binary*>(&tree) != nullptr;
}

}  // namespace

std::optional<Value> evaluate_texts_in_blocks(const Node& tree, const Environment& env) {
    const size_t n = env.df().nrows();
    if (n == 0 || !is_text_call(tree)) return std::nullopt;
    if (!Planner(env, true).text(tree)) return std::nullopt;
    Planner planner(env, false);
    Plan first_plan = planner.plan(tree);
    if (!first_plan.root || !planner.reads_column()) return std::nullopt;
    const bool may_miss = first_plan.root->may_miss();

    std::vector<std::string> texts(n);
    std::vector<uint8_t> missing(may_miss ? n : 0, 0);
    const size_t blocks = (n + kTextBlockRows - 1) / kTextBlockRows;
    const size_t chunks = std::min(blocks, text_chunks(n));
    std::vector<Plan> plans(chunks);
    plans[0] = std::move(first_plan);
    for (size_t c = 1; c < chunks; ++c) plans[c] = planner.plan(tree);
    parallel_chunks(blocks, chunks, [&](size_t c, size_t first_block, size_t last_block) {
        TextNode& plan = *plans[c].root;
        for (size_t b = first_block; b < last_block; ++b) {
            const size_t begin = b * kTextBlockRows, end = std::min(n, begin + kTextBlockRows);
            const Rows rows = plan.rows(begin, end);
            for (size_t i = 0; i < end - begin; ++i) {
                if (may_miss && rows.is_missing(i)) {
                    missing[begin + i] = 1;
                    continue;
                }
                texts[begin + i] = std::string(rows.texts[i]);
            }
        }
    });
    if (std::find(missing.begin(), missing.end(), 1) == missing.end())
        return Value(Column(std::move(texts)));
    ObjectData cells;
    cells.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        if (missing[i])
            cells.push_missing();
        else
            cells.push_text(std::move(texts[i]));
    }
    return Value(Column(std::move(cells)));
}

}  // namespace quobel::expr
