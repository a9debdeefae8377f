// The R-mode functions that should agree with R, on the vectors and answers that real R gave
// (fixtures/make_r_reference.R): numbers to 1e-12, texts exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "../text/fixture_table.h"
#include "core/errors.h"
#include "fixture_cells.h"
#include "rlang/functions.h"
#include "rlang/logic.h"
#include "value_text.h"

namespace quobel::rlang {
namespace {

// Replays calls recorded from R: one table supplies named vectors, the other a function, its
// arguments and R's answer. The vectors are built first, because the arguments in the second table
// refer to them by name. Each row is turned into positional and named values, the function is
// looked up and called directly without parsing any R source, and the result is flattened to texts
// for comparison. Functions that produce text must match exactly, others through `same_cell`.
std::vector<std::string> split_cells(const std::string& text) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    size_t from = 0;
    while (true) {
        const size_t bar = text.find(" | ", from);
        // On the last cell `bar` is npos, and `substr` then stops at the end of the text. For "a |
        // b" the first bar is at 1, giving "a", and the next cell starts at 1 + 3 = 4, giving "b".
        out.push_back(text.substr(from, bar - from));
        if (bar == std::string::npos) return out;
        from = bar + 3;
    }
}

std::string fixture(const std::string& name) {
    return std::string(QUOBEL_TEST_DATA) + "/rlang/fixtures/" + name;
}

// Builds a column from cell texts, and a type other than double or logical is taken as text. How
// NA is stored depends on the type: as NaN among doubles, in a separate mask for logicals and as a
// missing entry among texts.
Vector vector_of(const std::string& type, const std::vector<std::string>& cells) {
    if (type == "double") {
        std::vector<double> values;
        for (const auto& c : cells) values.push_back(c == "NA" ? kNaN : std::stod(c));
        return Vector(Column(std::move(values)));
    }
    if (type == "logical") {
        std::vector<uint8_t> values, na;
        for (const auto& c : cells) {
            // An NA is stored as false here, so the mask filled on the next line is what keeps it
            // apart from a real FALSE.
            values.push_back(c == "TRUE");
            na.push_back(c == "NA");
        }
        return Vector::nullable(Column::bools(std::move(values)), std::move(na));
    }
    ObjectData texts;
    for (const auto& c : cells) c == "NA" ? texts.push_missing() : texts.push_text(c);
    return Vector(Column(std::move(texts)));
}

// An argument as the script wrote it: a vector's name, a quoted text or a number.
Value argument(const std::map<std::string, Vector>& vectors, const std::string& text) {
    // Vector names are tried first, so an unquoted word is found before it could reach the number
    // parsing below. The text must not be empty, which the caller checks.
    if (const auto it = vectors.find(text); it != vectors.end()) return it->second;
    if (text.front() == '\'') return text.substr(1, text.size() - 2);
    // The decimal point decides the kind: "2" becomes an integer and "0.5" a double.
    if (text.find('.') == std::string::npos) return static_cast<int64_t>(std::stoll(text));
    return std::stod(text);
}

// The elements of a value: single values as one element, missing ones as "NA".
std::vector<std::string> elements(const Value& value) {
    if (const Scalar* s = value.scalar()) {
        if (is_missing(*s)) return {"NA"};
        return {testing::scalar_text(*s)};
    }
    std::vector<std::string> out;
    const Vector& v = *value.vector();
    for (size_t i = 0; i < v.size(); ++i) {
        if (v.is_missing(i)) {
            out.push_back("NA");
            continue;
        }
        const Scalar e = v.element(i);
        // Logicals are written in R's capitals, the form the fixture's answers use, before the
        // general number text is tried.
        if (const auto* b = std::get_if<bool>(&e)) {
            out.push_back(*b ? "TRUE" : "FALSE");
        } else if (const auto* t = std::get_if<std::string>(&e)) {
            out.push_back(*t);
        } else {
            out.push_back(testing::scalar_text(e));
        }
    }
    return out;
}

TEST(RFunctionsAgainstR, SummariesCountsChoicesAndLogarithms) {
    std::map<std::string, Vector> vectors;
    for (const auto& row : quobel::testing::read_fixture(fixture("r_vectors.tsv")).rows) {
        vectors.emplace(row.at("name"), vector_of(row.at("type"), split_cells(row.at("elements"))));
    }
    // The logical test is made here the way R mode makes it, by comparison.
    EXPECT_EQ(testing::value_text(compare(">", vectors.at("x"), int64_t{2})),
              testing::value_text(vectors.at("test")));
    const auto table = quobel::testing::read_fixture(fixture("r_reference.tsv"));
    // Guards against a fixture that is missing or cut short, which would otherwise let the loop
    // pass without testing much.
    ASSERT_GT(table.rows.size(), 100u);
    for (const auto& row : table.rows) {
        // The first argument has to name a vector; `at` throws when it does not. The second and
        // third are optional and left out when their cells are empty.
        std::vector<Value> args = {vectors.at(row.at("arg"))};
        if (!row.at("second").empty()) args.push_back(argument(vectors, row.at("second")));
        if (!row.at("third").empty()) args.push_back(argument(vectors, row.at("third")));
        NamedValues named;
        if (const std::string& n = row.at("named"); !n.empty()) {
            // Splits at the first equals sign, so "na.rm=TRUE" gives the key `na.rm` and the
            // logical true. Any value other than TRUE or FALSE is read as a double.
            const std::string key = n.substr(0, n.find('=')), text = n.substr(n.find('=') + 1);
            named.emplace_back(key, text == "TRUE"    ? Value(true)
                                    : text == "FALSE" ? Value(false)
                                                      : Value(std::stod(text)));
        }
        const std::string call = row.at("fn") + "(" + row.at("arg") + " " + row.at("second") + " " +
                                 row.at("third") + " " + row.at("named") + ")";
        const FunctionEntry* entry = find_function(row.at("fn"));
        // The entry is dereferenced below, so an unknown function stops the test with the call in
        // the message.
        ASSERT_NE(entry, nullptr) << call;
        const std::vector<std::string> ours = elements((*entry)(args, named, 0));
        const std::vector<std::string> theirs = split_cells(row.at("value"));
        ASSERT_EQ(ours.size(), theirs.size()) << call;
        // Texts made from numbers must be R's texts exactly ("2", not "2.0").
        const std::string& fn = row.at("fn");
        // The tolerant comparison could accept "2.0" for "2", which would hide a formatting
        // difference in these functions.
        const bool texts =
            fn == "as.character" || fn == "paste" || fn == "paste0" || fn == "toupper";
        for (size_t i = 0; i < ours.size(); ++i) {
            EXPECT_TRUE(texts ? ours[i] == theirs[i] : testing::same_cell(ours[i], theirs[i]))
                << call << " element " << i << ": " << ours[i] << " vs R's " << theirs[i];
        }
    }
}

}  // namespace
}  // namespace quobel::rlang
