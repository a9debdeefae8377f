#include "estimation/formula/design_matrix.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>
#include <stdexcept>
#include <utility>

#include "core/errors.h"
#include "frame/date_numbers.h"
#include "text/number_text.h"
#include "text/pystring.h"

namespace quobel::estimation {

namespace {

// A factor is a variable taken as categorical or as numeric; the same variable may be both.
struct FactorKey {
    std::string variable;
    bool categorical = false;
    auto operator<=>(const FactorKey&) const = default;
};

// A term: its factors in the order met, numeric ones with a power.
struct Term {
    std::vector<std::pair<FactorKey, int>> factors;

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
            std::string_view name = trimmed;
            if (starts_with(trimmed, "i.")) {
                forced = true;
                name = trimmed.substr(2);
            } else if (starts_with(trimmed, "c.")) {
                name = trimmed.substr(2);
            }
            if (name.empty()) continue;
            const std::string variable(name);
            if (!frame_.has(variable)) throw StataError("variable " + variable + " not found");
            const Kind kind = frame_.column(variable).kind();
            if (kind == Kind::Category)
                throw StataError("variable " + variable + " is " + std::string(kind_name(kind)) +
                                 "; a model takes numbers, text or true/false values");
            term.multiply({variable, forced || categorical_kind(kind)}, 1);
        }
        return term;
    }

    const Frame& frame_;
};

// The levels of a categorical factor over the rows used, and each row's level.
struct Levels {
    std::vector<std::string> texts;  // as the names show them
    std::vector<size_t> codes;       // per row used
};

Levels categorical_levels(const Column& column, const std::string& variable,
                          const std::vector<size_t>& rows) {
    Levels out;
    out.codes.resize(rows.size());
    auto missing = [&variable]() {
        return std::invalid_argument("design: missing value in " + variable);
    };
    if (column.kind() == Kind::Bool) {
        const auto& values = column.bool_values().values;
        out.texts = {"False", "True"};
        for (size_t i = 0; i < rows.size(); ++i) out.codes[i] = values[rows[i]] ? 1 : 0;
        return out;
    }
    if (column.kind() == Kind::Object) {
        const ObjectData& cells = column.objects();
        std::map<std::string, size_t> index;
        for (size_t row : rows) {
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
    for (size_t row : rows) {
        const double v = column.number(row);
        if (std::isnan(v)) throw missing();
        index.emplace(v, 0);
    }
    for (auto& [value, position] : index) {
        position = out.texts.size();
        out.texts.push_back(integer ? text::whole_digits(value) : text::python_repr(value));
    }
    for (size_t i = 0; i < rows.size(); ++i) out.codes[i] = index.at(column.number(rows[i]));
    return out;
}

// A categorical factor as it takes part in a subterm: full rank or by contrasts.
using Subterm = std::set<std::pair<FactorKey, bool>>;  // (factor, full rank)

// The subsets of n positions, shortest first, ties in the order of their positions.
std::vector<std::vector<size_t>> sorted_subsets(size_t n) {
    std::vector<std::vector<size_t>> subsets;
    for (size_t mask = 0; mask < (size_t{1} << n); ++mask) {
        std::vector<size_t> subset;
        for (size_t i = 0; i < n; ++i)
            if (mask & (size_t{1} << i)) subset.push_back(i);
        subsets.push_back(std::move(subset));
    }
    std::sort(subsets.begin(), subsets.end());
    std::stable_sort(subsets.begin(), subsets.end(),
                     [](const auto& a, const auto& b) { return a.size() < b.size(); });
    return subsets;
}

bool can_absorb(const Subterm& longer, const Subterm& shorter) {
    return longer.size() == shorter.size() + 1 &&
           std::includes(longer.begin(), longer.end(), shorter.begin(), shorter.end());
}

Subterm absorb(const Subterm& longer, const Subterm& shorter) {
    Subterm out = shorter;
    for (const auto& entry : longer)
        if (!shorter.count(entry)) out.insert({entry.first, true});
    return out;
}

void simplify(std::vector<Subterm>& subterms) {
    bool changed = true;
    while (changed) {
        changed = false;
        for (size_t s = 0; s < subterms.size() && !changed; ++s) {
            for (size_t l = s + 1; l < subterms.size() && !changed; ++l) {
                if (can_absorb(subterms[l], subterms[s])) {
                    subterms[l] = absorb(subterms[l], subterms[s]);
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
    used.insert(fresh.begin(), fresh.end());
    simplify(subterms);
    std::vector<std::map<FactorKey, bool>> codings;
    for (const Subterm& subterm : subterms) codings.emplace_back(subterm.begin(), subterm.end());
    return codings;
}

class Builder {
  public:
    Builder(const Frame& frame, const std::vector<size_t>& rows) : frame_(frame), rows_(rows) {}

    void add_term(const Term& term, const std::vector<std::map<FactorKey, bool>>& codings,
                  const std::set<std::string>& forced) {
        for (const auto& coding : codings) add_subterm(term, coding, forced);
    }

    DesignMatrix finish() {
        DesignMatrix out;
        out.names = std::move(names_);
        out.matrix.resize(static_cast<Eigen::Index>(rows_.size()),
                          static_cast<Eigen::Index>(columns_.size()));
        for (size_t c = 0; c < columns_.size(); ++c)
            for (size_t r = 0; r < rows_.size(); ++r)
                out.matrix(static_cast<Eigen::Index>(r), static_cast<Eigen::Index>(c)) =
                    columns_[c][r];
        return out;
    }

  private:
    struct Piece {
        std::vector<std::string> suffixes;        // one per column of this factor
        std::vector<std::vector<double>> values;  // per column, per row
        std::string name;
    };

    Piece numeric_piece(const FactorKey& key, int power) const {
        const Column& column = frame_.column(key.variable);
        std::vector<double> values(rows_.size());
        for (size_t i = 0; i < rows_.size(); ++i) {
            const double v = column.number(rows_[i]);
            if (std::isnan(v))
                throw std::invalid_argument("design: missing value in " + key.variable);
            double product = 1.0;
            for (int p = 0; p < power; ++p) product *= v;
            values[i] = product;
        }
        std::string name = key.variable;
        for (int p = 1; p < power; ++p) name += ":" + key.variable;
        return {{""}, {std::move(values)}, std::move(name)};
    }

    const Levels& levels_of(const FactorKey& key) {
        auto found = levels_.find(key.variable);
        if (found == levels_.end())
            found = levels_
                        .emplace(key.variable, categorical_levels(frame_.column(key.variable),
                                                                  key.variable, rows_))
                        .first;
        return found->second;
    }

    Piece categorical_piece(const FactorKey& key, bool full_rank, bool forced) {
        const Levels& levels = levels_of(key);
        Piece piece;
        piece.name = forced ? "C(" + key.variable + ")" : key.variable;
        for (size_t level = full_rank ? 0 : 1; level < levels.texts.size(); ++level) {
            piece.suffixes.push_back("[" + std::string(full_rank ? "" : "T.") +
                                     levels.texts[level] + "]");
            std::vector<double> indicator(rows_.size());
            for (size_t i = 0; i < rows_.size(); ++i)
                indicator[i] = levels.codes[i] == level ? 1.0 : 0.0;
            piece.values.push_back(std::move(indicator));
        }
        return piece;
    }

    void add_subterm(const Term& term, const std::map<FactorKey, bool>& coding,
                     const std::set<std::string>& forced) {
        std::vector<Piece> pieces;
        for (const auto& [key, power] : term.factors) {
            if (!key.categorical) {
                pieces.push_back(numeric_piece(key, power));
            } else if (auto found = coding.find(key); found != coding.end()) {
                pieces.push_back(
                    categorical_piece(key, found->second, forced.count(key.variable) > 0));
            }
        }
        if (pieces.empty()) {
            names_.push_back("Intercept");
            columns_.emplace_back(rows_.size(), 1.0);
            return;
        }
        // The first factor varies fastest.
        std::vector<size_t> index(pieces.size(), 0);
        for (const Piece& piece : pieces)
            if (piece.values.empty()) return;
        while (true) {
            std::string name;
            std::vector<double> values(rows_.size(), 1.0);
            for (size_t f = 0; f < pieces.size(); ++f) {
                if (f) name += ":";
                name += pieces[f].name + pieces[f].suffixes[index[f]];
                const auto& factor_values = pieces[f].values[index[f]];
                for (size_t r = 0; r < rows_.size(); ++r) values[r] *= factor_values[r];
            }
            names_.push_back(std::move(name));
            columns_.push_back(std::move(values));
            size_t f = 0;
            while (f < pieces.size() && ++index[f] == pieces[f].values.size()) index[f++] = 0;
            if (f == pieces.size()) break;
        }
    }

    const Frame& frame_;
    const std::vector<size_t>& rows_;
    std::map<std::string, Levels> levels_;
    std::vector<std::string> names_;
    std::vector<std::vector<double>> columns_;
};

// The variables a term word marks with i. (their names show "C(...)").
void collect_forced(std::string_view word, std::set<std::string>& forced) {
    for (std::string_view piece : text::py_split(word, "#")) {
        const std::string_view trimmed = text::py_strip(piece);
        if (starts_with(trimmed, "i.") && trimmed.size() > 2)
            forced.insert(std::string(trimmed.substr(2)));
    }
}

}  // namespace

DesignMatrix build_design(const Frame& frame, const std::vector<std::string>& terms) {
    std::vector<size_t> rows(frame.nrows());
    std::iota(rows.begin(), rows.end(), size_t{0});
    return build_design(frame, terms, rows);
}

DesignMatrix build_design(const Frame& frame, const std::vector<std::string>& terms,
                          const std::vector<size_t>& rows) {
    for (size_t row : rows)
        if (row >= frame.nrows()) throw std::out_of_range("design: row outside the frame");
    const Frame numbers = dates_as_numbers(frame);
    const TermReader reader(numbers);
    std::vector<Term> all{Term{}};  // the intercept
    std::set<std::string> forced;
    for (const std::string& word : terms) {
        collect_forced(word, forced);
        for (Term& term : reader.read(word)) {
            const auto content = term.content();
            const bool seen = std::any_of(all.begin(), all.end(), [&](const Term& other) {
                return other.content() == content;
            });
            if (!seen) all.push_back(std::move(term));
        }
    }
    // Group by numeric factors (with their powers); the group without any comes first.
    std::vector<std::map<FactorKey, int>> bucket_order;
    std::map<std::map<FactorKey, int>, std::vector<Term>> buckets;
    for (const Term& term : all) {
        std::map<FactorKey, int> numeric;
        for (const auto& [key, power] : term.factors)
            if (!key.categorical) numeric.emplace(key, power);
        if (!buckets.count(numeric)) bucket_order.push_back(numeric);
        buckets[numeric].push_back(term);
    }
    auto none = std::find(bucket_order.begin(), bucket_order.end(), std::map<FactorKey, int>{});
    std::rotate(bucket_order.begin(), none, none + 1);

    Builder builder(numbers, rows);
    for (const auto& key : bucket_order) {
        std::vector<Term>& bucket = buckets[key];
        std::stable_sort(bucket.begin(), bucket.end(), [](const Term& a, const Term& b) {
            return a.factors.size() < b.factors.size();
        });
        std::set<std::set<FactorKey>> used;
        for (const Term& term : bucket) builder.add_term(term, pick_codings(term, used), forced);
    }
    return builder.finish();
}

}  // namespace quobel::estimation
