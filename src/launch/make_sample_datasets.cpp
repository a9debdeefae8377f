// make-sample-datasets FOLDER: writes the sample datasets of `sysuse` into FOLDER. The build
// runs it to fill resources/datasets; the files are never kept in the repository.
#include <exception>
#include <iostream>

#include "data/files/sample_datasets.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make-sample-datasets FOLDER\n";
        return 2;
    }
    try {
        quobel::data::write_sample_datasets(argv[1]);
    } catch (const std::exception& error) {
        std::cerr << "make-sample-datasets: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
