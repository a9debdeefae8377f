// The desktop program: the studio window, or with --self-test the check of a built copy.
#include "launch/entry.h"

int main(int argc, char** argv) {
    return quobel::launch::run_entry(argc, argv);
}
