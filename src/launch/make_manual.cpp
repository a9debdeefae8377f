// make-manual FOLDER SOURCES: writes the HTML manual into FOLDER from the hand-written SOURCES
// folder (resources/manual-src). The build runs it to fill resources/manual; the pages are
// never kept in the repository. The new manual is written beside FOLDER and replaces it only
// when complete, so a failed run leaves the old one.
#include <exception>
#include <filesystem>
#include <iostream>

#include "help/manual_builder.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc != 3) {
        std::cerr << "usage: make-manual FOLDER SOURCES\n";
        return 2;
    }
    const fs::path folder = fs::absolute(argv[1]).lexically_normal();
    const fs::path building = folder.string() + ".new";
    try {
        fs::remove_all(building);
        quobel::help::build_manual(building.string(), argv[2]);
        fs::remove_all(folder);
        fs::rename(building, folder);
    } catch (const std::exception& error) {
        std::error_code ignored;
        fs::remove_all(building, ignored);
        std::cerr << "make-manual: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
