#pragma once
// The coefficient table a fitted model leaves on the session for the coefficient plot.

#include <cstdint>
#include <string>
#include <vector>

namespace quobel {

// One coefficient: its name as the coefficient table prints it ("_cons" for the constant), the
// estimate and the limits of its 95% confidence interval.
struct CoefTerm {
    std::string name;
    double b = 0.0;
    double lo = 0.0;
    double hi = 0.0;
};

// The model's title or command text ("regress", "svy: regress", "Logistic regression", ...),
// its coefficients in the printed order, the constant last, the number of observations it was
// estimated on (-1 when unknown), and the data it was fitted on: the rows then in memory (-1
// when unknown) and the file they were read from ("" for none). The coefficient plot names that
// data, whatever is in memory when it is drawn.
struct CoefTable {
    std::string command;
    std::vector<CoefTerm> terms;
    int64_t observations = -1;
    int64_t data_rows = -1;
    std::string data_file;
};

class Session;
// Keeps the session's dataset (its row count and file name) with the table as the model's data.
void keep_model_data(CoefTable& table, const Session& session);

}  // namespace quobel
