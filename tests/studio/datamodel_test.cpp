// The data browser's model over a small frame: cell texts, alignment, editor texts, headers,
// flags in each mode, and what setData hands to the edit callback.
#include "studio/datamodel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <cmath>
#include <tuple>
#include <vector>

namespace quobel::studio {
namespace {

// Checks DataFrameModel through the calls a Qt view makes on it: data, headerData, flags and
// setData. The fixture frame and its labels feed the read tests, while tests about headers, long
// text and edits build small frames of their own. A frame goes in through the constructor,
// set_frame or show_rows, and an edit goes out only through the apply_edit callback. The model
// keeps a pointer to the label map it is given, so each test declares the labels before the model
// and they outlive it.
constexpr int64_t kDay = 86'400'000'000'000;
// Alignments are compared as plain integers, because data() returns them in a QVariant that the
// tests read with toInt().
constexpr int kLeft = static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
constexpr int kRight = static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);

// Four rows of every kind of cell the browser meets.
std::shared_ptr<const Frame> fixture() {
    // Columns keep the order they are set in, so "x" is column 0, "s" is column 1 and "inf" is
    // column 8. Tests that use a bare column number depend on this order.
    Frame frame;
    frame.set("x", Column(std::vector<double>{kNaN, 3.0, 1e15, 2.5}));
    // A missing text and an empty text are different cells: the first shows "." and the second
    // shows nothing. Both open the editor empty.
    ObjectData texts;
    texts.push_missing();
    texts.push_text("");
    texts.push_text("North");
    texts.push_text(" a b ");
    frame.set("s", Column(std::move(texts)));
    // Datetimes count nanoseconds from 1970-01-01. Day 18262 is 2020-01-01, and 3'723'000'000'000
    // ns is 3723 s, which is 1 h 2 min 3 s. A value at midnight shows the date alone, so the two
    // middle rows cover both formats.
    frame.set("d", Column::datetimes({kNaT, 18262 * kDay, 18262 * kDay + 3'723'000'000'000, 0}));
    frame.set("sex", Column(std::vector<double>{1.0, 2.0, 3.0, kNaN}));
    frame.set("code", Column(std::vector<int64_t>{1, 2, 3, -7}));
    frame.set("flag", Column::bools({1, 0, 1, 0}));
    frame.set("yes", Column::bools({1, 0, 1, 0}));
    // 0.1f widened to double is about 0.10000000149, so the expected text "0.1" requires
    // formatting at float precision.
    frame.set("f", Column(std::vector<float>{0.1f, 12345678.5f, -1.5f, 0.0f}));
    frame.set("inf", Column(std::vector<double>{INFINITY, -INFINITY, 3.14159265, 12345678.5}));
    return std::make_shared<const Frame>(std::move(frame));
}

DataFrameModel::LabelMap fixture_labels() {
    // Keys are doubles whatever the column's type, so the integer 1 in "code" and true in "yes"
    // must both be converted to 1.0 to find their label.
    DataFrameModel::LabelMap labels;
    labels["sex"] = {{1.0, "male"}, {2.0, "female"}};
    labels["code"] = {{1.0, "one"}};
    labels["yes"] = {{1.0, "yes"}};
    labels["s"] = {};  // labelled with an empty mapping: shown as it is, never editable
    return labels;
}

int column_of(const DataFrameModel& model, const char* name) {
    // The result of find is dereferenced unchecked, so the name must be a column of the model's
    // frame.
    return static_cast<int>(*model.frame().find(name));
}

TEST(DataFrameModel, ANewModelIsEmptyAndReadOnly) {
    DataFrameModel model;
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
    EXPECT_FALSE(model.editable());
    EXPECT_FALSE(model.apply_edit);
    EXPECT_TRUE(model.value_labels().empty());
    // With no rows or columns, index(0, 0) is itself invalid, so data() has to cope with an
    // invalid index on an empty model.
    EXPECT_FALSE(model.data(model.index(0, 0)).isValid());
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal).isValid());
}

TEST(DataFrameModel, CountsAreZeroUnderAValidParent) {
    const auto labels = fixture_labels();
    DataFrameModel model(fixture(), &labels);
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.columnCount(), 9);
    // A table has no tree below its cells. Qt asks for the counts under a cell too, and an answer
    // of 4 and 9 there would make each cell look like the parent of another table.
    const QModelIndex cell = model.index(1, 1);
    ASSERT_TRUE(cell.isValid());
    EXPECT_EQ(model.rowCount(cell), 0);
    EXPECT_EQ(model.columnCount(cell), 0);
}

TEST(DataFrameModel, CellTextsAlignmentAndEditorTexts) {
    const auto labels = fixture_labels();
    DataFrameModel model(fixture(), &labels);
    // Shown and editor texts are listed separately because display may shorten a number while the
    // editor must not: 3.14159265 is shown as 3.141593, yet editing starts from all its digits.
    struct Case {
        const char* column;
        int row;
        const char* shown;
        int alignment;
        const char* editor;  // what the editor opens with
    };
    // Doubles are shown with up to seven significant digits, so 12345678.5 becomes 1.234568e+07.
    // The float column is not cut that way: near 12 million floats lie 1 apart, 12345678.5 is a
    // tie that rounds to the even 12345678, and all eight digits are shown.
    const std::vector<Case> cases = {
        {"x", 0, ".", kRight, ""},
        {"x", 1, "3", kRight, "3"},
        {"x", 2, "1e+15", kRight, "1000000000000000"},
        {"x", 3, "2.5", kRight, "2.5"},
        {"s", 0, ".", kRight, ""},  // a missing text is right-aligned
        {"s", 1, "", kLeft, ""},
        {"s", 2, "North", kLeft, "North"},
        {"s", 3, " a b ", kLeft, " a b "},  // no trimming
        {"d", 0, ".", kRight, ""},
        {"d", 1, "2020-01-01", kRight, "2020-01-01"},
        {"d", 2, "2020-01-01 01:02:03", kRight, "2020-01-01 01:02:03"},
        {"sex", 0, "male", kRight, "1"},  // 1.0 finds the key 1; the label is right-aligned
        {"sex", 1, "female", kRight, "2"},
        {"sex", 2, "3", kRight, "3"},  // no label of its own
        {"sex", 3, ".", kRight, ""},   // a missing value never shows a label
        {"code", 0, "one", kRight, "1"},
        {"code", 3, "-7", kRight, "-7"},
        {"flag", 0, "1", kRight, "1"},
        {"flag", 1, "0", kRight, "0"},
        {"yes", 0, "yes", kRight, "1"},  // true finds the key 1
        {"yes", 1, "0", kRight, "0"},
        {"f", 0, "0.1", kRight, "0.1"},
        {"f", 1, "12345678", kRight, "12345678"},  // the float nearest 12345678.5
        {"f", 2, "-1.5", kRight, "-1.5"},
        {"inf", 0, "inf", kRight, "inf"},
        {"inf", 1, "-inf", kRight, "-inf"},
        {"inf", 2, "3.141593", kRight, "3.14159265"},
        {"inf", 3, "1.234568e+07", kRight, "12345678.5"},
    };
    for (const Case& c : cases) {
        const QModelIndex index = model.index(c.row, column_of(model, c.column));
        // Names the cell in failure messages, since every row of the table runs through the same
        // expectations.
        const std::string where = std::string(c.column) + " row " + std::to_string(c.row);
        EXPECT_EQ(model.data(index).toString(), QString::fromUtf8(c.shown)) << where;
        EXPECT_EQ(model.data(index, Qt::DisplayRole), model.data(index)) << where;
        EXPECT_EQ(model.data(index, Qt::TextAlignmentRole).toInt(), c.alignment) << where;
        EXPECT_EQ(model.data(index, Qt::EditRole).toString(), QString::fromUtf8(c.editor)) << where;
        // These roles must give an invalid QVariant so that the view falls back on its own
        // defaults. Tool tips belong here because every text in the fixture fits its column.
        for (int role : {int(Qt::ToolTipRole), int(Qt::FontRole), int(Qt::ForegroundRole),
                         int(Qt::BackgroundRole), int(Qt::DecorationRole)})
            EXPECT_FALSE(model.data(index, role).isValid()) << where << " role " << role;
    }
}

TEST(DataFrameModel, IndexesOutsideTheFrameGiveNothing) {
    DataFrameModel model(fixture());
    // The last cell of the fixture, row 3 of 4 and column 8 of 9. A QModelIndex is a plain value
    // that a reset does not update, so it still says (3, 8) after the frame changes and data()
    // must check the bounds itself.
    const QModelIndex inside = model.index(3, 8);
    ASSERT_TRUE(inside.isValid());
    // An index made for a larger frame, asked after a smaller one was set.
    model.set_frame(std::make_shared<const Frame>(Frame(2)));
    for (int role : {int(Qt::DisplayRole), int(Qt::EditRole), int(Qt::TextAlignmentRole)})
        EXPECT_FALSE(model.data(inside, role).isValid());
    EXPECT_FALSE(model.data(QModelIndex()).isValid());
    EXPECT_EQ(model.flags(QModelIndex()), Qt::NoItemFlags);
    // A row past the end gives an empty optional rather than a number that could pass for a label.
    EXPECT_FALSE(model.row_label(5).has_value());
}

TEST(DataFrameModel, HeadersAreNamesAndPositions) {
    Frame frame;
    frame.set("price", Column(std::vector<double>{1, 2, 3}));
    frame.set("mpg", Column(std::vector<double>{4, 5, 6}));
    DataFrameModel model;
    // The arguments after the frame are the labels (none), the edit mode (nullopt keeps the
    // current one) and one label per row. Row labels count from 0 and headers from 1, so label 10
    // is shown as "11" and label 30 as "31".
    model.set_frame(std::make_shared<const Frame>(std::move(frame)), nullptr, std::nullopt,
                    std::vector<int64_t>{10, 20, 30});
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "price");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "mpg");
    EXPECT_FALSE(model.headerData(2, Qt::Horizontal).isValid());
    // Rows are numbered by observation: a row's label is its place in the dataset.
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(model.headerData(row, Qt::Vertical).toString(), QString::number(10 * row + 11));
    EXPECT_FALSE(model.headerData(3, Qt::Vertical).isValid());
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    EXPECT_FALSE(model.headerData(0, Qt::Vertical, Qt::EditRole).isValid());
    // row_label gives the stored label, one less than the number in the header.
    EXPECT_EQ(model.row_label(1), 20);
    // A subset of the rows shows each row's own observation number.
    Frame whole;
    whole.set("x", Column(std::vector<double>{1, 2, 3, 4, 5, 6}));
    // show_rows takes the whole frame and the positions to show. Model row 0 is frame row 1 and
    // model row 1 is frame row 4, so the headers read 2 and 5.
    model.show_rows(std::make_shared<const Frame>(std::move(whole)), std::vector<int64_t>{1, 4});
    EXPECT_EQ(model.headerData(0, Qt::Vertical).toString(), "2");
    EXPECT_EQ(model.headerData(1, Qt::Vertical).toString(), "5");
}

// A long text is cut in its capped column and read whole in the cell's tool tip.
TEST(DataFrameModel, ALongTextHasItsWholeTextAsToolTip) {
    // The two texts sit on either side of the limit: one character over it gets a tool tip,
    // exactly at it does not.
    const std::string long_text(TEXT_COLUMN_CHARACTERS + 1, 'w');
    const std::string fitting(TEXT_COLUMN_CHARACTERS, 'f');
    Frame frame;
    frame.set("s", Column(std::vector<std::string>{long_text, fitting}));
    DataFrameModel model(std::make_shared<const Frame>(std::move(frame)));
    EXPECT_EQ(model.data(model.index(0, 0), Qt::ToolTipRole).toString(),
              QString::fromStdString(long_text));
    EXPECT_FALSE(model.data(model.index(1, 0), Qt::ToolTipRole).isValid());
}

TEST(DataFrameModel, EditableOnlyInEditModeWithACallbackOutsideLabelledColumns) {
    const auto labels = fixture_labels();
    // flags() depends only on whether a callback is set, so this one is not expected to run and
    // its answer does not matter.
    const DataFrameModel::EditCallback accept = [](int64_t, const QString&, const QString&) {
        return true;
    };
    // mode x callback x column -> editable
    const std::vector<std::tuple<bool, bool, const char*, bool>> cases = {
        {true, true, "x", true},     {true, true, "d", true},       {true, true, "sex", false},
        {true, true, "s", false},    {true, false, "x", false},     {false, true, "x", false},
        {false, true, "sex", false}, {false, false, "code", false},
    };
    for (const auto& [edit_mode, callback, column, editable] : cases) {
        DataFrameModel model;
        model.set_frame(fixture(), &labels, edit_mode);
        // Without this assignment apply_edit stays empty, which is the state the rows with
        // callback false need.
        if (callback) model.apply_edit = accept;
        const QModelIndex index = model.index(1, column_of(model, column));
        const Qt::ItemFlags flags = model.flags(index);
        EXPECT_TRUE(flags & Qt::ItemIsSelectable);
        EXPECT_TRUE(flags & Qt::ItemIsEnabled);
        EXPECT_TRUE(flags & Qt::ItemNeverHasChildren);
        EXPECT_EQ(bool(flags & Qt::ItemIsEditable), editable)
            << edit_mode << " " << callback << " " << column;
    }
}

TEST(DataFrameModel, SetDataHandsTheRowLabelToTheCallback) {
    Frame frame;
    frame.set("price", Column(std::vector<double>{1, 2, 3}));
    frame.set("sex", Column(std::vector<double>{1, 2, 1}));
    DataFrameModel::LabelMap labels;
    labels["sex"] = {{1.0, "male"}};
    DataFrameModel model;
    model.set_frame(std::make_shared<const Frame>(std::move(frame)), &labels, true,
                    std::vector<int64_t>{10, 20, 30});
    std::vector<std::tuple<int64_t, QString, QString>> calls;
    bool answer = true;
    // The callback captures by reference, so changing answer later changes its verdict without
    // installing it again.
    model.apply_edit = [&](int64_t label, const QString& column, const QString& text) {
        calls.emplace_back(label, column, text);
        return answer;
    };
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Row 1 carries label 20, and the callback must get that label rather than the row number. Its
    // return value becomes the result of setData.
    EXPECT_TRUE(model.setData(model.index(1, 0), "42"));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_tuple(int64_t{20}, QString("price"), QString("42")));
    // The model writes nothing itself.
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), "2");
    EXPECT_EQ(changed.count(), 0);

    answer = false;
    // The text arrives with its spaces, so trimming and parsing are left to the callback, and its
    // refusal comes back as false.
    EXPECT_FALSE(model.setData(model.index(2, 0), " 7 "));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], std::make_tuple(int64_t{30}, QString("price"), QString(" 7 ")));

    // Refused before the callback: another role, an invalid index, a labelled column, and an
    // editor closed on the text it opened with.
    answer = true;
    EXPECT_FALSE(model.setData(model.index(0, 0), "5", Qt::DisplayRole));
    EXPECT_FALSE(model.setData(QModelIndex(), "5"));
    // The cell holds 1, so "2" is a real change and only the labels on "sex" can refuse it.
    EXPECT_FALSE(model.setData(model.index(0, 1), "2"));
    // The editor text of the value 1 is "1", so this edit changes nothing.
    EXPECT_FALSE(model.setData(model.index(0, 0), "1"));
    EXPECT_EQ(calls.size(), 2u);
}

TEST(DataFrameModel, SetFrameKeepsTheModeUnlessGivenAndResetsOnce) {
    DataFrameModel model;
    // The spy is attached before the first call, so the count of 4 below means exactly one reset
    // for each of the four set_frame calls.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.set_frame(fixture(), nullptr, true);
    EXPECT_TRUE(model.editable());
    model.set_frame(fixture());
    EXPECT_TRUE(model.editable());
    model.set_frame(fixture(), nullptr, false);
    EXPECT_FALSE(model.editable());
    model.set_frame(fixture());
    EXPECT_FALSE(model.editable());
    EXPECT_EQ(resets.count(), 4);
    // An empty label mapping counts as none; a later call without labels drops them.
    const auto labels = fixture_labels();
    model.set_frame(fixture(), &labels);
    // Comparing addresses proves that the map is referred to and not copied, so the caller must
    // keep it alive while the model uses it.
    EXPECT_EQ(&model.value_labels(), &labels);
    model.set_frame(fixture());
    EXPECT_TRUE(model.value_labels().empty());
    const DataFrameModel::LabelMap none;
    model.set_frame(fixture(), &none);
    EXPECT_NE(&model.value_labels(), &none);
}

TEST(DataFrameModel, HoldsABorrowedFrameWithoutCopying) {
    Frame frame;
    frame.set("x", Column(std::vector<double>{1, 2}));
    DataFrameModel model;
    // The frame lives on the stack, so the shared pointer made by borrowed() must not delete it,
    // and the frame has to outlive its use by the model.
    model.set_frame(DataFrameModel::borrowed(frame));
    EXPECT_EQ(&model.frame(), &frame);
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), "2");
}

TEST(DataFrameModel, PassesTheItemModelTester) {
    const auto labels = fixture_labels();
    DataFrameModel model;
    model.apply_edit = [](int64_t, const QString&, const QString&) { return false; };
    // The tester is attached while the model is empty and checks it again as its signals arrive,
    // so each set_frame below is examined. Fatal mode aborts at the first inconsistency.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.set_frame(fixture(), &labels, true, std::vector<int64_t>{5, 6, 7, 8});
    model.set_frame(std::make_shared<const Frame>(Frame(3)));
    model.set_frame(fixture(), &labels, false);
    // A null frame is allowed and leaves an empty model, so callers can clear the browser this
    // way.
    model.set_frame(nullptr);
    EXPECT_EQ(model.rowCount(), 0);
}

}  // namespace
}  // namespace quobel::studio
