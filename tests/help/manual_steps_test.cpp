// Every manual page's "same steps in pandas" and "same steps in R", run in order from a fresh
// start in Debian's pandas and in a real R, end with the dataset the page's examples leave in
// Quobel. Each page runs its examples three times, as the manual builder does (plainly, with
// the pandas block shown, with the R block shown), each time in a fresh scratch folder; the
// printed code then runs in a third, empty folder, so that every file it reads is one it
// wrote itself.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../equivalents/python/pandas_harness.h"
#include "../equivalents/r/r_harness.h"
#include "controller/studio.h"
#include "help/manual_builder.h"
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

struct PageRun {
    std::optional<Frame> dataset;  // what the examples leave
    std::vector<std::pair<std::string, std::vector<std::string>>> blocks;  // line, code
};

// The page's lines in a fresh session and folder with `show` on ("" for none), up to the
// first line that fails, as the manual shows them.
PageRun run_page(const PageExamples& page, const std::string& show) {
    WorkingFolder folder(page_name({page, 0}));
    controller::Studio studio;
    if (!show.empty()) studio.run_command("set show " + show + " on", false);
    PageRun run;
    for (const std::string& line : page.lines) {
        const std::string prompt = studio.session().prompt();
        const controller::Result result = studio.run_command(line, false);
        if (!result.ok) break;
        if (!show.empty())
            run.blocks.emplace_back(line, step_code(show, prompt, line, result.text));
    }
    if (studio.session().df) run.dataset = *studio.session().df;
    return run;
}

class ManualSteps : public ::testing::TestWithParam<PageExamples> {
  protected:
    void SetUp() override { setenv("QUOBEL_NO_BROWSER", "1", 1); }
};

TEST_P(ManualSteps, InPandasEndWithQuobelsDataset) {
    if (const auto reason = testing::pandas::python_unavailable()) FAIL() << *reason;
    const PageRun plain = run_page(GetParam(), "");
    const PageRun shown = run_page(GetParam(), "python");
    std::string blocks;
    for (const auto& [line, code] : shown.blocks)
        if (!code.empty()) blocks += "#### block: " + line + "\n" + joined(code);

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
    ASSERT_EQ(pandas_has_data, plain.dataset.has_value()) << "the steps:\n" << blocks;
    if (!plain.dataset) return;
    const std::vector<std::string> found = testing::pandas::differences(theirs, *plain.dataset, {});
    EXPECT_TRUE(found.empty()) << "pandas and Quobel differ:\n"
                               << joined(found) << "the steps:\n"
                               << blocks;
}

TEST_P(ManualSteps, InREndWithQuobelsDataset) {
    const PageRun plain = run_page(GetParam(), "");
    const PageRun shown = run_page(GetParam(), "r");
    std::vector<std::string> steps;
    std::string listing;
    for (const auto& [line, code] : shown.blocks) {
        std::string text;
        for (const std::string& statement : code) text += statement + "\n";
        steps.push_back(text);
        listing += "# " + line + "\n" + text;
    }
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
    ASSERT_EQ(rtest::member(value, "none") == nullptr, plain.dataset.has_value()) << "the steps:\n"
                                                                                  << listing;
    if (!plain.dataset) return;
    EXPECT_EQ(rtest::frame_difference(value, *plain.dataset), "") << "the steps:\n" << listing;
}

INSTANTIATE_TEST_SUITE_P(Pages, ManualSteps, ::testing::ValuesIn(pages()), page_name);

}  // namespace
}  // namespace quobel::help
