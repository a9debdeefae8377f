/*
 * Turns words of factor-variable notation into a list of planned design columns, then computes any
 * block of rows from that plan. TermReader expands words into terms; Plan drops terms already
 * held, groups the rest by their numeric factors and has pick_codings choose, term by term, which
 * categorical factors are coded in full and which by contrasts. The chosen subterms are measured
 * against the machine's memory before plan_columns expands them into names, labels and level
 * tuples. Planned pieces and columns hold pointers into the plan's own containers, so the steps of
 * its constructor must keep their order. Filling afterwards only reads the plan.
 */
#include "estimation/formula/design_matrix.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>
#include <stdexcept>
#include <utility>

#include "core/errors.h"
#include "core/machine_memory.h"
#include "estimation/formula/factor_notation.h"
#include "frame/date_numbers.h"
#include "text/number_text.h"
#include "text/pystring.h"

namespace quobel::estimation {

namespace {

// A factor is a variable taken as categorical or as numeric; the same variable may be both.
struct FactorKey {
    std::string variable;
    bool categorical = false;
    // Orders by variable, then numeric before categorical, so that keys can serve in the sets and
    // maps below.
    auto operator<=>(const FactorKey&) const = default;
};

// A term: its factors in the order met, numeric ones with a power.
struct Term {
    std::vector<std::pair<FactorKey, int>> factors;

    // A repeated numeric factor adds its power, so c.x#c.x is one factor with power 2. A repeated
    // categorical factor changes nothing, because an indicator times itself is the same indicator.
    // New factors go to the end, which keeps the order met for names and for which factor varies
    // fastest.
    void multiply(const FactorKey& key, int power) {
        for (auto& [factor, p] : factors) {
            if (factor == key) {
                if (!key.categorical) p += power;
                return;
            }
        }
        factors.emplace_back(key, power);
    }
    // Terms are equal when they hold the same factors with the same powers, in any order.
    std::map<FactorKey, int> content() const { return {factors.begin(), factors.end()}; }
};

// The left factors keep their places and the new ones of the right follow them.
Term product(const Term& left, const Term& right) {
    Term out = left;
    for (const auto& [key, power] : right.factors) out.multiply(key, power);
    return out;
}

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool categorical_kind(Kind kind) {
    return kind == Kind::Object || kind == Kind::Bool;
}

class TermReader {
  public:
    explicit TermReader(const Frame& frame) : frame_(frame) {}

    // The terms of one word: a##b expands to a, b, a#b; a#b is one term.
    std::vector<Term> read(std::string_view word) const {
        std::vector<Term> expanded;
        bool first = true;
        for (std::string_view piece : text::py_split(word, "##")) {
            const Term operand = interaction(piece);
            if (first) {
                expanded.push_back(operand);
                first = false;
                continue;
            }
            // Each further operand adds itself and its product with every term so far: a##b##c
            // grows from a, to a, b, a#b, to a, b, a#b, c, a#c, b#c, a#b#c.
            std::vector<Term> next = expanded;
            next.push_back(operand);
            for (const Term& left : expanded) next.push_back(product(left, operand));
            expanded = std::move(next);
        }
        return expanded;
    }

  private:
    Term interaction(std::string_view piece) const {
        Term term;
        for (std::string_view operand : text::py_split(piece, "#")) {
            const std::string_view trimmed = text::py_strip(operand);
            bool forced = false;
            bool continuous = false;
            std::string_view name = trimmed;
            if (starts_with(trimmed, "i.")) {
                forced = true;
                name = trimmed.substr(2);
            } else if (starts_with(trimmed, "c.")) {
                continuous = true;
                name = trimmed.substr(2);
            }
            // An empty operand adds no factor. A piece left with none is the empty term, which has
            // the intercept's content and is dropped by Plan as already held.
            if (name.empty()) continue;
            const std::string variable(name);
            if (!frame_.has(variable)) throw StataError("variable " + variable + " not found");
            const Kind kind = frame_.column(variable).kind();
            if (kind == Kind::Category)
                throw StataError("variable " + variable + " is " + std::string(kind_name(kind)) +
                                 "; a model takes numbers, text or true/false values");
            if (continuous && kind == Kind::Object)
                throw StataError("c. needs a numeric variable: " + variable + " is text");
            // i. always makes the factor categorical, c. makes it numeric, and without a prefix
            // the column's kind decides: a true/false column is categorical as it stands but 0 and
            // 1 under c.
            term.multiply({variable, forced || (!continuous && categorical_kind(kind))}, 1);
        }
        return term;
    }

    const Frame& frame_;
};

using Levels = FactorLevels;

}  // namespace

// Each branch gives codes parallel to `rows`, not to the frame: codes[i] is the position in
// `texts` of the value at rows[i]. A missing text or number breaks the caller's promise and throws
// std::invalid_argument, while a column mixing text and numbers is the user's error and throws
// StataError.
FactorLevels categorical_levels(const Column& column, const std::string& variable, RowList rows) {
    FactorLevels out;
    out.codes.resize(rows.size());
    auto missing = [&variable]() {
        return std::invalid_argument("design: missing value in " + variable);
    };
    if (column.kind() == Kind::Bool) {
        const auto& values = column.bool_values().values;
        // Both levels are listed even when the rows hold just one of them, so a true/false factor
        // has two levels whatever the data.
        out.texts = {"False", "True"};
        for (size_t i = 0; i < rows.size(); ++i) out.codes[i] = values[rows[i]] ? 1 : 0;
        return out;
    }
    if (column.kind() == Kind::Object) {
        const ObjectData& cells = column.objects();
        // The first pass collects the distinct texts, the map's order then numbers them, and a
        // second pass looks up each row. For south, north, south the levels are north, south and
        // the codes 1, 0, 1.
        std::map<std::string, size_t> index;
        for (size_t i = 0; i < rows.size(); ++i) {
            const size_t row = rows[i];
            if (cells.is_missing(row)) throw missing();
            if (!cells.is_text(row))
                throw StataError("variable " + variable + " mixes text and numbers");
            index.emplace(cells.text(row), 0);
        }
        for (auto& [text, position] : index) {
            position = out.texts.size();
            out.texts.push_back(text);
        }
        for (size_t i = 0; i < rows.size(); ++i) out.codes[i] = index.at(cells.text(rows[i]));
        return out;
    }
    const bool integer = is_integer_kind(column.kind());
    std::map<double, size_t> index;
    for (size_t i = 0; i < rows.size(); ++i) {
        const double v = column.number(rows[i]);
        // Must come before the insertion: NaN compares false with everything, which would break
        // the ordering the map relies on.
        if (std::isnan(v)) throw missing();
        index.emplace(v, 0);
    }
    for (auto& [value, position] : index) {
        position = out.texts.size();
        // Levels are sorted as numbers before they become text, so 10 comes after 9.
        out.texts.push_back(integer ? text::whole_digits(value) : text::python_repr(value));
    }
    for (size_t i = 0; i < rows.size(); ++i) out.codes[i] = index.at(column.number(rows[i]));
    return out;
}

namespace {

// A categorical factor as it takes part in a subterm: full rank or by contrasts.
using Subterm = std::set<std::pair<FactorKey, bool>>;  // (factor, full rank)

// The subsets of n positions, shortest first, ties in the order of their positions.
std::vector<std::vector<size_t>> sorted_subsets(size_t n) {
    std::vector<std::vector<size_t>> subsets;
    // Each bit of the mask stands for one position, so there are 2^n subsets, the empty one
    // included; n must stay below the width of size_t.
    for (size_t mask = 0; mask < (size_t{1} << n); ++mask) {
        std::vector<size_t> subset;
        for (size_t i = 0; i < n; ++i)
            if (mask & (size_t{1} << i)) subset.push_back(i);
        subsets.push_back(std::move(subset));
    }
    // The first sort orders by positions and the stable one then by length: for n = 2 it goes {},
    // {0}, {0,1}, {1} and then {}, {0}, {1}, {0,1}.
    std::sort(subsets.begin(), subsets.end());
    std::stable_sort(subsets.begin(), subsets.end(),
                     [](const auto& a, const auto& b) { return a.size() < b.size(); });
    return subsets;
}

// True when `longer` is `shorter` plus exactly one factor. Entries are compared with their rank
// flag, so a factor in full rank does not match the same factor by contrasts. std::includes needs
// sorted ranges, which the sets provide.
bool can_absorb(const Subterm& longer, const Subterm& shorter) {
    return longer.size() == shorter.size() + 1 &&
           std::includes(longer.begin(), longer.end(), shorter.begin(), shorter.end());
}

// The extra factor becomes full rank because its indicators span both the constant and its
// contrasts. With 3 levels, 1 column for the shorter part and 2 contrast columns become 3
// indicator columns, so nothing is lost and nothing is spanned twice.
Subterm absorb(const Subterm& longer, const Subterm& shorter) {
    Subterm out = shorter;
    for (const auto& entry : longer)
        if (!shorter.count(entry)) out.insert({entry.first, true});
    return out;
}

// Merges pairs until none can be absorbed. For a#b beside an intercept the list is {a}, {b},
// {a,b}, all by contrasts; {a,b} absorbs {a} and becomes a by contrasts with b in full, which no
// longer matches {b}, so {b} stays. With 3 and 2 levels that is 1 + 2 * 2 = 5 columns, 6 with the
// intercept, one per cell.
void simplify(std::vector<Subterm>& subterms) {
    bool changed = true;
    while (changed) {
        changed = false;
        for (size_t s = 0; s < subterms.size() && !changed; ++s) {
            // Looking only after s is enough: the list starts shortest first, and a merged subterm
            // keeps the length and place of the longer one.
            for (size_t l = s + 1; l < subterms.size() && !changed; ++l) {
                if (can_absorb(subterms[l], subterms[s])) {
                    subterms[l] = absorb(subterms[l], subterms[s]);
                    // The erase shifts later positions, so both loops stop on `changed` and the
                    // search restarts from the front.
                    subterms.erase(subterms.begin() + static_cast<std::ptrdiff_t>(s));
                    changed = true;
                }
            }
        }
    }
}

// The codings of one term's subterms that avoid columns already spanned in its group.
std::vector<std::map<FactorKey, bool>> pick_codings(const Term& term,
                                                    std::set<std::set<FactorKey>>& used) {
    // `used` holds the sets of categorical factors whose columns earlier terms of the same numeric
    // group already span. In the group of c.x, i.a#c.x on its own finds {} and {a} new, and they
    // merge into a in full rank, one slope per level. After c.x the set {} is taken, so a is coded
    // by contrasts.
    std::vector<FactorKey> categorical;
    for (const auto& [key, power] : term.factors)
        if (key.categorical) categorical.push_back(key);
    std::vector<Subterm> subterms;
    std::vector<std::set<FactorKey>> fresh;
    for (const auto& subset : sorted_subsets(categorical.size())) {
        std::set<FactorKey> factors;
        for (size_t i : subset) factors.insert(categorical[i]);
        if (used.count(factors)) continue;
        Subterm subterm;
        for (const FactorKey& key : factors) subterm.insert({key, false});
        subterms.push_back(std::move(subterm));
        fresh.push_back(std::move(factors));
    }
    // Sets about to be absorbed are recorded too, since the merged columns still span them.
    used.insert(fresh.begin(), fresh.end());
    simplify(subterms);
    std::vector<std::map<FactorKey, bool>> codings;
    for (const Subterm& subterm : subterms) codings.emplace_back(subterm.begin(), subterm.end());
    return codings;
}

// The columns of one subterm: its factors in term order, each numeric one with its power and
// each categorical one with its coding; the first factor varies fastest.
struct Piece {
    // Points into the factors of a term in Plan::all_, which must not change once pieces exist.
    const FactorKey* key = nullptr;
    int power = 1;           // numeric factors
    bool full_rank = false;  // categorical factors
    // Null for a numeric factor, and this is how the naming and filling code tells the two kinds
    // apart. Otherwise it points into Plan::levels_.
    const Levels* levels = nullptr;
    size_t count = 1;  // columns of this factor
};

struct PlannedSubterm {
    std::vector<Piece> pieces;
    // The term's categorical factors this subterm leaves out (another subterm of the term
    // carries them), each with the position among `pieces` it stands before in the term.
    std::vector<std::pair<size_t, Piece>> absent;
    size_t word = 0;  // the term word it came from
    // The product of the pieces' counts: 1 for the intercept, which has no pieces, and 0 as soon
    // as one factor has no column.
    size_t columns() const {
        size_t out = 1;
        for (const Piece& piece : pieces) out = saturating_product(out, piece.count);
        return out;
    }
    static size_t saturating_product(size_t a, size_t b) {
        constexpr size_t kCap = size_t{1} << 62;
        // Dividing the cap avoids the overflow it tests for. 2^40 times 2^40 would wrap to 0 and
        // pass the memory check; here it gives 2^62.
        return a == 0 || b == 0 ? 0 : (a > kCap / b ? kCap : a * b);
    }
};

// One column of the design: its subterm and, per piece, the level it takes (0 for numeric).
struct PlannedColumn {
    const PlannedSubterm* subterm = nullptr;  // null for the intercept
    // Parallel to the subterm's pieces. For a categorical factor this is the position in its level
    // texts, with the base level already counted.
    std::vector<size_t> levels;
};

// The variables a term word marks with i. (their names show "C(...)").
void collect_forced(std::string_view word, std::set<std::string>& forced) {
    // Splitting at a single # also cuts a##b, leaving an empty piece between the two that matches
    // no prefix.
    for (std::string_view piece : text::py_split(word, "#")) {
        const std::string_view trimmed = text::py_strip(piece);
        if (starts_with(trimmed, "i.") && trimmed.size() > 2)
            forced.insert(std::string(trimmed.substr(2)));
    }
}

}  // namespace

// The plan: the terms read, their codings chosen and their levels counted over the rows used;
// then the names and the columns in order. Any block of rows is filled from it.
class DesignPlan::Plan {
  public:
    Plan(const Frame& frame, const std::vector<std::string>& terms, RowList rows)
        : frame_(dates_as_numbers(frame)), rows_(rows) {
        check_factor_terms(terms);
        const TermReader reader(frame_);
        // Being the first term, the intercept opens the group without numeric factors and claims
        // the empty set of factors there.
        all_.push_back(Term{});  // the intercept
        // Braces make a vector of one element, not one of that size. `origin` runs parallel to
        // `all_`, and the intercept's word is one past the last real word.
        std::vector<size_t> origin{terms.size()};
        contents_.insert(Term{}.content());
        std::set<std::string> forced;
        for (size_t w = 0; w < terms.size(); ++w) {
            collect_forced(terms[w], forced);
            bool added = false;
            for (Term& term : reader.read(terms[w])) {
                // Contents ignore the order of factors, so b#a after a#b is not added again. A
                // word counts as repeated only when none of its terms is new.
                if (!contents_.insert(term.content()).second) continue;
                all_.push_back(std::move(term));
                origin.push_back(w);
                added = true;
            }
            if (!added) repeated_.push_back(terms[w]);
        }
        // The marks of all words are gathered before any name is made, so an i. in one word
        // changes how the variable is shown in every term where it is categorical.
        forced_ = std::move(forced);
        // Group by numeric factors (with their powers); the group without any comes first.
        std::vector<std::map<FactorKey, int>> bucket_order;
        // The key includes powers, so c.x and c.x#c.x open separate groups. The map sorts its
        // keys, hence the separate `bucket_order` for the order met.
        std::map<std::map<FactorKey, int>, std::vector<size_t>> buckets;
        for (size_t t = 0; t < all_.size(); ++t) {
            std::map<FactorKey, int> numeric;
            for (const auto& [key, power] : all_[t].factors)
                if (!key.categorical) numeric.emplace(key, power);
            if (!buckets.count(numeric)) bucket_order.push_back(numeric);
            buckets[numeric].push_back(t);
        }
        // The intercept guarantees that this group exists, so `none` is a valid position and none
        // + 1 stays in range.
        auto none = std::find(bucket_order.begin(), bucket_order.end(), std::map<FactorKey, int>{});
        std::rotate(bucket_order.begin(), none, none + 1);
        for (const auto& key : bucket_order) {
            std::vector<size_t>& bucket = buckets[key];
            // Lower-order terms must claim their factor sets first. For the words i.a#i.b and i.a,
            // the term a is coded first by contrasts, and the interaction then adds b by contrasts
            // with a in full. Equal sizes keep the order met.
            std::stable_sort(bucket.begin(), bucket.end(), [&](size_t a, size_t b) {
                return all_[a].factors.size() < all_[b].factors.size();
            });
            // Starts empty for each group, because columns multiplied by one numeric product do
            // not span those multiplied by another.
            std::set<std::set<FactorKey>> used;
            for (size_t t : bucket) add_term(all_[t], pick_codings(all_[t], used), origin[t]);
        }
        // Has to run after all subterms are known and before plan_columns, whose names and level
        // tuples grow with the number of columns.
        check_size(terms);
        plan_columns();
    }

    const std::vector<std::string>& names() const { return names_; }
    const std::vector<std::string>& labels() const { return labels_; }
    const std::vector<size_t>& words() const { return words_; }
    const std::vector<std::string>& repeated() const { return repeated_; }
    size_t rows() const { return rows_.size(); }

    // Each column starts as ones and is multiplied by its pieces one after another, so the
    // intercept stays at ones. `out` needs at least `count` rows and one column per planned
    // column, and first + count must not pass rows().
    void fill(size_t first, size_t count, Eigen::Ref<Eigen::MatrixXd> out) const {
        for (size_t c = 0; c < columns_.size(); ++c) {
            auto column = out.col(Eigen::Index(c)).head(Eigen::Index(count));
            column.setOnes();
            const PlannedColumn& planned = columns_[c];
            if (planned.subterm == nullptr) continue;
            for (size_t f = 0; f < planned.subterm->pieces.size(); ++f)
                multiply(planned.subterm->pieces[f], planned.levels[f], first, count, column);
        }
    }

  private:
    // Each variable is scanned once, however many terms use it. The returned reference stays valid
    // as more variables are added, because std::map does not move its nodes; the pieces rely on
    // that.
    const Levels& levels_of(const FactorKey& key) {
        auto found = levels_.find(key.variable);
        if (found == levels_.end())
            found = levels_
                        .emplace(key.variable, categorical_levels(frame_.column(key.variable),
                                                                  key.variable, rows_))
                        .first;
        return found->second;
    }

    // `term` must be an element of `all_`, since the pieces keep pointers to its keys. Each coding
    // gives one subterm, and the numeric factors take part in every one of them.
    void add_term(const Term& term, const std::vector<std::map<FactorKey, bool>>& codings,
                  size_t word) {
        for (const auto& coding : codings) {
            PlannedSubterm subterm;
            subterm.word = word;
            std::map<FactorKey, int> content;
            for (const auto& [key, power] : term.factors)
                if (!key.categorical || coding.count(key)) content.emplace(key, power);
            for (const auto& [key, power] : term.factors) {
                Piece piece;
                piece.key = &key;
                piece.power = power;
                if (key.categorical) {
                    const auto found = coding.find(key);
                    if (found == coding.end()) {
                        // Marked full rank only so that piece_name writes the base level without
                        // "T.". For i.cyl#i.am, the subterm with am alone records cyl at position
                        // 0, which gives the label C(cyl)[4]:C(am)[T.1] when 4 is the lowest
                        // level.
                        piece.full_rank = true;
                        piece.levels = &levels_of(key);
                        subterm.absent.emplace_back(subterm.pieces.size(), piece);
                        continue;
                    }
                    piece.full_rank = found->second;
                    piece.levels = &levels_of(key);
                    const size_t levels = piece.levels->texts.size();
                    // Contrasts leave out the base level, so 3 levels give 2 columns and a single
                    // level gives none. The test for zero levels, as with no rows, keeps the
                    // unsigned subtraction from wrapping.
                    piece.count = piece.full_rank ? levels : (levels > 0 ? levels - 1 : 0);
                }
                subterm.pieces.push_back(piece);
            }
            // A subterm that is a term of the model (i.sex beside i.sex#i.area) is that term,
            // labelled as it.
            if (contents_.count(content)) subterm.absent.clear();
            subterms_.push_back(std::move(subterm));
        }
    }

    // StataError when the design would not fit in memory, naming the word that makes the most
    // columns; nothing has been allocated for the columns yet.
    void check_size(const std::vector<std::string>& words) const {
        const size_t memory = machine_memory_bytes();
        // A memory size of 0 turns the check off.
        if (memory == 0) return;
        // The extra slot at the end takes the intercept's column.
        std::vector<size_t> per_word(words.size() + 1, 0);
        size_t total = 0;
        for (const PlannedSubterm& subterm : subterms_) {
            // Both operands are at most 2^62, so the sum fits in size_t before it is capped.
            per_word[subterm.word] =
                std::min(per_word[subterm.word] + subterm.columns(), size_t{1} << 62);
            total = std::min(total + subterm.columns(), size_t{1} << 62);
        }
        // Computed in double, where the product cannot wrap: 20,000 columns over 1,000,000 rows
        // are 1.6e11 bytes, or 160 GB.
        const double bytes = double(total) * double(rows_.size()) * double(sizeof(double));
        // The fits hold at least one more copy of the design, so it may take half the memory.
        if (bytes <= double(memory) / 2) return;
        // The search leaves out the intercept's slot, so with no words at all it yields 0, which
        // equals words.size() and selects the message that names no word.
        const size_t word = static_cast<size_t>(
            std::max_element(per_word.begin(), per_word.begin() + long(words.size())) -
            per_word.begin());
        const std::string need = ": the design would need " + byte_count_text(bytes);
        if (word >= words.size())
            throw StataError("the design would need " + byte_count_text(bytes));
        // One categorical variable alone: its levels.
        for (const PlannedSubterm& subterm : subterms_)
            if (subterm.word == word && subterm.pieces.size() == 1 &&
                subterm.pieces[0].levels != nullptr && words[word].find('#') == std::string::npos)
                throw StataError(words[word] + " has " +
                                 text::thousands(int64_t(subterm.pieces[0].levels->texts.size())) +
                                 " levels" + need);
        throw StataError(words[word] + " makes " + text::thousands(int64_t(per_word[word])) +
                         " columns" + need);
    }

    // A numeric factor repeats its name by its power, so x squared is x:x. `level` is a position
    // in the level texts: with levels 1 and 2, position 1 is sex[T.2] by contrasts and sex[2] in
    // full rank, with C(sex) for sex where i. was used.
    std::string piece_name(const Piece& piece, size_t level) const {
        const std::string& variable = piece.key->variable;
        if (piece.levels == nullptr) {
            std::string name = variable;
            for (int p = 1; p < piece.power; ++p) name += ":" + variable;
            return name;
        }
        const std::string shown = forced_.count(variable) ? "C(" + variable + ")" : variable;
        return shown + "[" + (piece.full_rank ? "" : "T.") + piece.levels->texts[level] + "]";
    }

    // The columns of every subterm in order: the first factor varies fastest, a categorical
    // factor's index is its level.
    void plan_columns() {
        for (const PlannedSubterm& subterm : subterms_) {
            const std::vector<Piece>& pieces = subterm.pieces;
            // Only the intercept has no pieces: its term yields a single empty coding, and any
            // later term without numeric factors finds the empty set already used.
            if (pieces.empty()) {
                names_.push_back("Intercept");
                labels_.push_back("Intercept");
                words_.push_back(kNoWord);
                columns_.push_back({});
                continue;
            }
            // A factor without columns, such as one with a single level coded by contrasts,
            // removes the whole subterm. The loop below adds a column before it tests for the end,
            // so it must not start with a zero count.
            if (std::any_of(pieces.begin(), pieces.end(),
                            [](const Piece& piece) { return piece.count == 0; }))
                continue;
            std::vector<size_t> index(pieces.size(), 0);
            while (true) {
                PlannedColumn column{&subterm, {}};
                std::string name;
                std::string label;
                auto add_to_label = [&label](const std::string& part) {
                    label += (label.empty() ? "" : ":") + part;
                };
                // A factor the subterm leaves out stands at its base level in the label.
                auto absent_before = [&](size_t f) {
                    for (const auto& [position, piece] : subterm.absent)
                        if (position == f) add_to_label(piece_name(piece, 0));
                };
                for (size_t f = 0; f < pieces.size(); ++f) {
                    // Contrasts skip the base level, so index 0 means level 1. The value worked
                    // out for a numeric factor has no effect, as neither piece_name nor multiply
                    // reads it.
                    const size_t level = index[f] + (pieces[f].full_rank ? 0 : 1);
                    if (f) name += ":";
                    name += piece_name(pieces[f], level);
                    absent_before(f);
                    add_to_label(piece_name(pieces[f], level));
                    column.levels.push_back(level);
                }
                // Left-out factors that come after the last piece are recorded at position
                // pieces.size(), which the loop does not reach.
                absent_before(pieces.size());
                names_.push_back(std::move(name));
                labels_.push_back(std::move(label));
                words_.push_back(subterm.word);
                columns_.push_back(std::move(column));
                // Counts up like an odometer with the first factor as the fastest wheel: counts 2
                // and 3 give (0,0), (1,0), (0,1), (1,1), (0,2), (1,2). A wheel that reaches its
                // count returns to 0 and carries to the next; a carry past the last one ends the
                // subterm.
                size_t f = 0;
                while (f < pieces.size() && ++index[f] == pieces[f].count) index[f++] = 0;
                if (f == pieces.size()) break;
            }
        }
    }

    // Multiplies `target` by the factor's values at rows [first, first + count) of those used
    // (x^power for a numeric factor, the indicator of `level` for a categorical one).
    void multiply(const Piece& piece, size_t level, size_t first, size_t count,
                  Eigen::Ref<Eigen::VectorXd> target) const {
        if (piece.levels != nullptr) {
            // The codes are already per used row and are indexed directly, while numeric values
            // below must go through `rows_` to reach the frame row.
            const std::vector<size_t>& codes = piece.levels->codes;
            for (size_t i = 0; i < count; ++i)
                target[Eigen::Index(i)] *= codes[first + i] == level ? 1.0 : 0.0;
            return;
        }
        const std::string& variable = piece.key->variable;
        const int power = piece.power;
        // The column's type is resolved once here, outside the loop over the rows.
        frame_.column(variable).visit([&](const auto& data) {
            using T = std::decay_t<decltype(data)>;
            auto at = [&](size_t row) -> double {
                if constexpr (std::is_same_v<T, Bools>)
                    return data.values[row] ? 1.0 : 0.0;
                else if constexpr (std::is_same_v<T, ObjectData> || std::is_same_v<T, Datetimes> ||
                                   std::is_same_v<T, CategoryData>)
                    return NAN;
                else
                    return static_cast<double>(data[row]);
            };
            for (size_t i = 0; i < count; ++i) {
                const double v = at(rows_[first + i]);
                // Kinds that have no number here arrive as NaN and throw as well. The throw comes
                // in the middle of filling, so the output may be partly written.
                if (std::isnan(v))
                    throw std::invalid_argument("design: missing value in " + variable);
                double product = 1.0;
                for (int p = 0; p < power; ++p) product *= v;
                target[Eigen::Index(i)] *= product;
            }
        });
    }

    Frame frame_;  // dates read as numbers; the other columns shared with the caller's
    RowList rows_;
    // Must not grow or be reordered once add_term has run, because the pieces point into its
    // factors.
    std::vector<Term> all_;
    std::set<std::map<FactorKey, int>> contents_;  // of every term, the intercept's included
    std::vector<std::string> repeated_;
    std::set<std::string> forced_;
    std::map<std::string, Levels> levels_;
    // Must be complete before plan_columns, since each planned column points at its element.
    std::vector<PlannedSubterm> subterms_;
    std::vector<std::string> names_;
    std::vector<std::string> labels_;
    std::vector<size_t> words_;
    std::vector<PlannedColumn> columns_;
};

DesignPlan::DesignPlan(const Frame& frame, const std::vector<std::string>& terms, RowList rows) {
    // Positions are checked once here, because the row list's own lookup and the reads through it
    // do no check of their own.
    if (rows.list)
        for (size_t row : *rows.list)
            if (row >= frame.nrows()) throw std::out_of_range("design: row outside the frame");
    plan_ = std::make_unique<Plan>(frame, terms, rows);
}

// Defined here because unique_ptr needs the complete Plan type to destroy it.
DesignPlan::~DesignPlan() = default;

const std::vector<std::string>& DesignPlan::names() const {
    return plan_->names();
}

const std::vector<std::string>& DesignPlan::labels() const {
    return plan_->labels();
}

const std::vector<std::string>& DesignPlan::repeated() const {
    return plan_->repeated();
}

Eigen::Index DesignPlan::rows() const {
    return Eigen::Index(plan_->rows());
}

Eigen::Index DesignPlan::cols() const {
    return Eigen::Index(plan_->names().size());
}

void DesignPlan::fill(Eigen::Index first, Eigen::Index count,
                      Eigen::Ref<Eigen::MatrixXd> out) const {
    plan_->fill(size_t(first), size_t(count), out);
}

const std::vector<size_t>& DesignPlan::words() const {
    return plan_->words();
}

// Copies the names and fills all rows in one block, so the result holds its own data and can
// outlive the plan, the frame and the row list.
DesignMatrix DesignPlan::matrix() const {
    DesignMatrix out;
    out.names = names();
    out.labels = labels();
    out.words = words();
    out.repeated = repeated();
    out.matrix.resize(rows(), cols());
    fill(0, rows(), out.matrix);
    return out;
}

DesignMatrix build_design(const Frame& frame, const std::vector<std::string>& terms) {
    return DesignPlan(frame, terms, RowList::every(frame.nrows())).matrix();
}

DesignMatrix build_design(const Frame& frame, const std::vector<std::string>& terms,
                          const std::vector<size_t>& rows) {
    return DesignPlan(frame, terms, RowList::of(rows)).matrix();
}

}  // namespace quobel::estimation
