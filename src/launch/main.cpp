// The desktop program: the studio window.
#include "studio/app.h"

int main(int argc, char** argv) {
    return quobel::studio::run_studio(argc, argv);
}
