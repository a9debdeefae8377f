// The studio tests' entry: one offscreen application object for every test, the settings store in a
// scratch folder; and a child mode in which the binary only forwards paths to a running guard
// (the two-process test of the single-instance guard starts it that way).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "studio/app.h"
#include "studio/singleton.h"
#include "studio/theme.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--tokens-without-application") == 0) {
        std::printf("%s\n", &quobel::studio::tokens() == &quobel::studio::LIGHT ? "light" : "dark");
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "--forward-to") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QCoreApplication app(argc, argv);
        std::vector<std::string> paths(argv + 3, argv + argc);
        return quobel::studio::SingleInstance::forward(paths, argv[2]) ? 0 : 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
    quobel::studio::StudioApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
