// Every manual page's "same steps in pandas" and "same steps in R", pasted from the page as it
// was built into an empty folder and run there in Debian's pandas and in a real R, end with
// the dataset the page's examples leave in Quobel. The examples run once more in a fresh
// session and scratch folder for Quobel's dataset; the pasted code reads the sample datasets
// from the folder the page names and every other file from the folder it writes itself.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../equivalents/python/pandas_harness.h"
#include "../equivalents/r/r_harness.h"
#include "controller/studio.h"
#include "help/manual_builder.h"
#include "help/manual_pages.h"
#include "io/file_access.h"

namespace quobel::help {

// A page's stem in the test's messages.
void PrintTo(const PageExamples& page, std::ostream* out) {
    *out << page.stem;
}

namespace {

namespace fs = std::filesystem;
using testing::pandas::joined;
using testing::pandas::quoted;

const std::string kSources = std::string(QUOBEL_SOURCE_DIR) + "/resources/manual-src";

std::vector<PageExamples> pages() {
    return manual_examples(kSources);
}

std::string page_name(const ::testing::TestParamInfo<PageExamples>& info) {
    std::string name = info.param.stem;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// A fresh folder under the system's temporary folder, the working folder while it lives.
class WorkingFolder {
  public:
    explicit WorkingFolder(const std::string& name) : before_(fs::current_path()) {
        std::string pattern =
            (fs::temp_directory_path() / ("quobel-steps-" + name + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("no scratch folder");
        path_ = pattern;
        fs::current_path(path_);
    }
    ~WorkingFolder() {
        std::error_code ignored;
        fs::current_path(before_, ignored);
        fs::remove_all(path_, ignored);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path before_;
    fs::path path_;
};

// What the page's lines leave in a fresh session and folder, up to the first line that fails,
// as the manual shows them.
std::optional<Frame> quobels_dataset(const PageExamples& page) {
    WorkingFolder folder(page_name({page, 0}));
    controller::Studio studio;
    for (const std::string& line : page.lines)
        if (!studio.run_command(line, false).ok) break;
    if (studio.session().df) return *studio.session().df;
    return std::nullopt;
}

std::string unescaped(std::string text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        bool replaced = false;
        for (const auto& [entity, c] : {std::pair<std::string_view, char>{"&amp;", '&'},
                                        {"&lt;", '<'},
                                        {"&gt;", '>'},
                                        {"&quot;", '"'}})
            if (std::string_view(text).substr(i, entity.size()) == entity) {
                out += c;
                i += entity.size() - 1;
                replaced = true;
                break;
            }
        if (!replaced) out += text[i];
    }
    return out;
}

// The code of the page's "same steps" in that language ("pandas" or "r") as a reader copies
// it; empty when the page shows none.
std::string pasted_steps(const std::string& stem, const std::string& language) {
    const std::string page =
        io::read_whole_file((fs::path(MANUAL_DIR()) / (stem + ".html")).string());
    const std::string open = "<pre class=\"" + language + "\">";
    const size_t at = page.find(open);
    if (at == std::string::npos) return "";
    const size_t start = at + open.size();
    return unescaped(page.substr(start, page.find("</pre>", start) - start));
}

class ManualSteps : public ::testing::TestWithParam<PageExamples> {
  protected:
    void SetUp() override { setenv("QUOBEL_NO_BROWSER", "1", 1); }
};

TEST_P(ManualSteps, InPandasEndWithQuobelsDataset) {
    if (const auto reason = testing::pandas::python_unavailable()) FAIL() << *reason;
    const std::optional<Frame> dataset = quobels_dataset(GetParam());
    const std::string pasted = pasted_steps(GetParam().stem, "pandas");
    const std::string blocks = pasted.empty() ? "" : "#### block: the page\n" + pasted;

    WorkingFolder empty(page_name({GetParam(), 0}) + "-pandas");
    std::ofstream(empty.path() / "blocks.py") << blocks;
    const testing::pandas::Ran ran = testing::pandas::run_shell(
        "cd " + quoted(empty.path().string()) + " && " + testing::pandas::kPython + " " +
        quoted((testing::pandas::harness_folder() / "run_blocks.py").string()) +
        " - blocks.py result.json");
    ASSERT_EQ(ran.status, 0) << ran.output << "\nthe steps:\n" << blocks;
    const io::json::Value theirs =
        io::json::parse(io::read_whole_file((empty.path() / "result.json").string()));
    const bool pandas_has_data = !theirs.object().at(0).value.is_null();
    ASSERT_EQ(pandas_has_data, dataset.has_value()) << "the steps:\n" << blocks;
    if (!dataset) return;
    const std::vector<std::string> found = testing::pandas::differences(theirs, *dataset, {});
    EXPECT_TRUE(found.empty()) << "pandas and Quobel differ:\n"
                               << joined(found) << "the steps:\n"
                               << blocks;
}

TEST_P(ManualSteps, InREndWithQuobelsDataset) {
    const std::optional<Frame> dataset = quobels_dataset(GetParam());
    const std::string listing = pasted_steps(GetParam().stem, "r");
    std::vector<std::string> steps;
    if (!listing.empty()) steps.push_back(listing);
    // Each step's R in order in one environment; the first that fails ends the run.
    std::string script = rtest::answer_helpers() + "env <- new.env(parent = globalenv())\n" +
                         "steps <- " + rtest::r_vector(steps) + "\n" +
                         R"R(for (i in seq_along(steps)) {
  failed <- tryCatch({
    suppressPackageStartupMessages(eval(parse(text = steps[i]), envir = env))
    NULL
  }, error = function(e) conditionMessage(e))
  if (!is.null(failed)) {
    cat("@@0 ERROR step ", i, ": ", gsub("[\r\n]+", " ", failed), "\n", sep = "")
    quit(status = 0)
  }
}
if (!exists("df", envir = env, inherits = FALSE) || is.null(env$df)) {
  .emit(0, list(none = TRUE))
} else {
  df <- as.data.frame(env$df)
  .emit(0, list(names = names(df), kinds = unname(vapply(df, .kind, "")),
                columns = unname(lapply(df, .plain))))
}
)R";
    WorkingFolder empty(page_name({GetParam(), 0}) + "-r");
    const rtest::ScratchFolder files;
    std::string out, err;
    ASSERT_EQ(rtest::run_rscript(files, script, out, err), 0) << err;
    const size_t at = out.find("@@0 ");
    ASSERT_NE(at, std::string::npos) << out << err;
    const std::string answer = out.substr(at + 4, out.find('\n', at) - at - 4);
    ASSERT_FALSE(answer.starts_with("ERROR")) << answer << "\nthe steps:\n" << listing;
    const io::json::Value value = io::json::parse(answer);
    ASSERT_EQ(rtest::member(value, "none") == nullptr, dataset.has_value()) << "the steps:\n"
                                                                            << listing;
    if (!dataset) return;
    EXPECT_EQ(rtest::frame_difference(value, *dataset), "") << "the steps:\n" << listing;
}

INSTANTIATE_TEST_SUITE_P(Pages, ManualSteps, ::testing::ValuesIn(pages()), page_name);

}  // namespace
}  // namespace quobel::help
