// A value typed into a data browser cell: the replace command it becomes, or the message
// that says why it does not.
#include "controller/cell_edit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "session/session.h"

namespace quobel::controller {
namespace {

// A number here is at most one sign, digits with at most one point and at least one digit among
// them, then optionally an exponent that has digits of its own: 5. and .5 pass, while a lone
// point, 1e and 1e5.0 fail. The words inf, infinity and nan pass in any case, but only whole.
// Spaces around the text are refused, although plan_cell_edit accepts a padded value further down.
TEST(CellEdit, NumberGrammar) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"42", true},         {"-42", true},      {"+4", true},        {"3.5e2", true},
        {"3.5E-2", true},     {"1e+5", true},     {".5", true},        {"5.", true},
        {"-.5e3", true},      {"007", true},      {"inf", true},       {"-Infinity", true},
        {"+INF", true},       {"NaN", true},      {"nan", true},       {"", false},
        {".", false},         {"-", false},       {"e5", false},       {"1e", false},
        {"1e+", false},       {"1.2.3", false},   {"1..2", false},     {"0x1A", false},
        {"1_000", false},     {" 1", false},      {"1 ", false},       {"1 2", false},
        {"12 apples", false}, {"infinit", false}, {"nan(1)", false},   {"--1", false},
        {"+-1", false},       {"1e5.0", false},   {"\xd9\xa3", false},  // an Arabic-Indic three
        {"inf1", false},      {"1d5", false},
    };
    // The text is printed with a failure because all rows share this one line.
    for (const auto& [text, expected] : cases) EXPECT_EQ(is_decimal_number(text), expected) << text;
}

// Numbers as the command language's lexer reads them: no exponent, nothing that could be
// taken for a name.
TEST(CellEdit, LexerNumbers) {
    // 1.7e308 is 17 times ten to the 307th, so written without an exponent it is 17 followed by
    // 307 zeros. The string has to outlive the table, which keeps only a pointer to its
    // characters.
    const std::string largest = "17" + std::string(307, '0');
    // A null second member means that no number may come back. The exponent is worked off by
    // moving the point: 12.5e-1 moves it one place left to 1.25, and 123456789e-3 gives
    // 123456.789. A plus sign and needless leading zeros go. The two ends of the range differ:
    // 1e-400 is too small for a double and becomes 0, but 1e400 is too large and is refused.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"42", "42"},
        {"-7.25", "-7.25"},
        {"+4", "4"},
        {".5", ".5"},
        {"1e15", "1000000000000000"},
        {"3.5e2", "350"},
        {"3.5E-2", "0.035"},
        {"-3.5e-2", "-0.035"},
        {"1.25e1", "12.5"},
        {"12.5e-1", "1.25"},
        {"-.5e3", "-500"},
        {"007e1", "70"},
        {"0.000e5", "0"},
        {"1e+0", "1"},
        {"123456789e-3", "123456.789"},
        {"1.7e308", largest.c_str()},
        {"1e-400", "0"},
        {"1e99999", nullptr},
        {"1e400", nullptr},
        {"inf", nullptr},
        {"-Infinity", nullptr},
        {"nan", nullptr},
        {"12 apples", nullptr},
        {"", nullptr},
    };
    for (const auto& [text, expected] : cases) {
        const std::optional<std::string> number = lexer_number(text);
        if (expected) {
            // This must stop the test, because the next line reads the value and an empty optional
            // has none.
            ASSERT_TRUE(number.has_value()) << text;
            EXPECT_EQ(*number, expected) << text;
        } else {
            // The message reads the optional only when the expectation fails, which is when it
            // does hold a value.
            EXPECT_FALSE(number.has_value()) << text << " gave " << *number;
        }
    }
}

// price (double), weight (int), foreign (bool), region (text), when (date), stamp (date-time)
// over 8 rows.
std::unique_ptr<Session> fixture_session() {
    // Every kind of column that the edit rules tell apart is here, each with 8 rows, so valid row
    // labels run from 0 to 7.
    auto session = std::make_unique<Session>();
    Frame frame;
    frame.set("price", Column(std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}));
    frame.set("weight", Column(std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    frame.set("foreign", Column::bools({0, 1, 0, 1, 0, 1, 0, 1}));
    frame.set("region", Column(std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h"}));
    frame.set("when", Column::datetimes({0, 0, 0, 0, 0, 0, 0, 0}));
    // The format is what sets this column apart from the one before it, which holds the same
    // zeros: an edit of when is written in days, an edit of stamp in milliseconds.
    frame.set("stamp", Column::datetimes({0, 0, 0, 0, 0, 0, 0, 0}, "%tc"));
    session->df = std::move(frame);
    return session;
}

// Row labels count from 0 and the in clause counts from 1, so label 4 becomes in 5. With 8 rows,
// label 8 is just past the end and -1 just before the start.
TEST(CellEdit, CommandsAndMessages) {
    const auto owned = fixture_session();
    // Planning needs only a const session: it writes the command but does not run it, so no case
    // sees the edits of an earlier one and their order is free.
    const Session& session = *owned;
    const std::string quote = std::string(QUOTE_REFUSED);
    const std::string macro = std::string(MACRO_REFUSED);
    // A null command with a message is a refusal the user sees; a null command with an empty
    // message is an edit dropped in silence. A case that expects a command expects no message.
    struct Case {
        int64_t label;
        const char* column;
        const char* typed;
        const char* command;  // or nullptr when nothing is sent
        std::string message;
    };
    // Dates count from 1960-01-01, so 2020-01-01 is day 21915 and the day before the start is -1.
    // For a date-time the same day is 21915 times 86,400,000, or 1893456000000 milliseconds, and
    // 12:30 adds 45,000,000. Outer spaces are stripped, also in the messages, but the two spaces
    // inside New  York stay. Text with both a double quote and a $ gets the quote message.
    const std::vector<Case> cases = {
        {0, "price", "42", "replace price = 42 in 1", ""},
        {0, "price", "3.5e2", "replace price = 350 in 1", ""},
        {0, "price", "1e15", "replace price = 1000000000000000 in 1", ""},
        {4, "price", "  -7.25  ", "replace price = -7.25 in 5", ""},
        // nan is the missing value; inf is no number a numeric column holds.
        {0, "price", "NaN", "replace price = . in 1", ""},
        {0, "weight", "inf", nullptr, "weight holds numbers, and inf is not one"},
        {0, "price", "-Infinity", nullptr, "price holds numbers, and -Infinity is not one"},
        {0, "price", "1e400", nullptr, "price holds numbers, and 1e400 is not one"},
        {1, "foreign", "1", "replace foreign = 1 in 2", ""},
        {6, "region", " North ", "replace region = \"North\" in 7", ""},
        {6, "region", "New  York", "replace region = \"New  York\" in 7", ""},
        // A cleared cell takes its kind's missing value: "" for text, . for the rest.
        {2, "price", "", "replace price = . in 3", ""},
        {2, "price", ".", "replace price = . in 3", ""},
        {2, "region", "", "replace region = \"\" in 3", ""},
        {2, "region", " . ", "replace region = \"\" in 3", ""},
        {2, "when", "", "replace when = . in 3", ""},
        // A date as the cell shows it, or its number of days (milliseconds for a date-time).
        {7, "when", "2020-01-01", "replace when = 21915 in 8", ""},
        {7, "when", "1959-12-31", "replace when = -1 in 8", ""},
        {7, "when", "21915", "replace when = 21915 in 8", ""},
        {7, "when", "2.1915e4", "replace when = 21915 in 8", ""},
        {7, "stamp", "2020-01-01 12:30:00", "replace stamp = 1893501000000 in 8", ""},
        {7, "stamp", "2020-01-01T12:30:00.25", "replace stamp = 1893501000250 in 8", ""},
        {7, "stamp", "2020-01-01", "replace stamp = 1893456000000 in 8", ""},
        {7, "when", "noon", nullptr, "when holds dates; type 2020-01-01 or the day number"},
        {7, "when", "2021-02-29", nullptr, "when holds dates; type 2020-01-01 or the day number"},
        {7, "when", "2020-01-01 12:30", nullptr,
         "when holds dates; type 2020-01-01 or the day number"},
        {7, "when", "inf", nullptr, "when holds dates; type 2020-01-01 or the day number"},
        // A day number beyond the dates the column can hold (about the years 1678 to 2261).
        {7, "when", "99999999", nullptr, "when holds dates; type 2020-01-01 or the day number"},
        {7, "when", "1600-01-01", nullptr, "when holds dates; type 2020-01-01 or the day number"},
        {7, "stamp", "2020-01-01 25:00", nullptr,
         "stamp holds date-times; type 2020-01-01 12:30:00 or the millisecond number"},
        {0, "price", "12 apples", nullptr, "price holds numbers, and 12 apples is not one"},
        {0, "price", " 0x1A ", nullptr, "price holds numbers, and 0x1A is not one"},
        {0, "weight", "1_000", nullptr, "weight holds numbers, and 1_000 is not one"},
        {0, "price", "$x", nullptr, "price holds numbers, and $x is not one"},
        {0, "region", "a\"b", nullptr, quote},
        {0, "region", "a\"b$c", nullptr, quote},
        {0, "region", "$x", nullptr, macro},
        {0, "region", "Cost `x'", nullptr, macro},
        // Rows and columns the dataset no longer holds: dropped without a word, except that
        // a missing value is still sent (replace then says the variable is gone).
        {8, "price", "42", nullptr, ""},
        {-1, "price", "42", nullptr, ""},
        {0, "gone", "42", nullptr, ""},
        {0, "gone", "text", nullptr, ""},
        {0, "gone", ".", "replace gone = . in 1", ""},
    };
    for (const Case& c : cases) {
        const CellEdit edit = plan_cell_edit(session, c.label, c.column, c.typed);
        // The angle brackets make an empty or padded value visible in a failure, as in price <>.
        const std::string where = std::string(c.column) + " <" + c.typed + ">";
        if (c.command) {
            ASSERT_TRUE(edit.command.has_value()) << where << ": " << edit.message;
            EXPECT_EQ(*edit.command, c.command) << where;
        } else {
            EXPECT_FALSE(edit.command.has_value()) << where << ": " << *edit.command;
        }
        // The message is compared in both branches, so a command that comes with an unexpected
        // message fails too.
        EXPECT_EQ(edit.message, c.message) << where;
    }
}

// A new session has no dataset at all, which is handled like a row that is gone: no command and no
// message, rather than a failure on reading the missing frame.
TEST(CellEdit, NoDatasetSendsNothing) {
    Session session;
    const CellEdit edit = plan_cell_edit(session, 0, "price", "42");
    EXPECT_FALSE(edit.command.has_value());
    EXPECT_TRUE(edit.message.empty());
}

// The texts are compared whole, with the curly quotes and the dash given as UTF-8 bytes. A hex
// escape takes in every hex digit that follows it, so the space after each of these characters
// also ends the escape.
TEST(CellEdit, TheFixedMessages) {
    EXPECT_EQ(QUOTE_REFUSED,
              "a value with a \xe2\x80\x9c\xe2\x80\x9d quote mark in it cannot be written as a "
              "replace command, so it was not applied");
    EXPECT_EQ(MACRO_REFUSED,
              "a value with a $ or ` in it cannot be written as a replace command, so it was not "
              "applied");
    EXPECT_EQ(READ_ONLY_NOTE,
              "browse is read-only \xe2\x80\x94 type `edit` to change values, or use replace, "
              "generate or recode so the do-file records it");
    EXPECT_EQ(shown_by_label("rep78"),
              "rep78 is shown by its value label \xe2\x80\x94 change it with replace, using the "
              "code rather than the label");
}

}  // namespace
}  // namespace quobel::controller
