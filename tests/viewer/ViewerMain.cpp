// The viewer tests' main: Qt's offscreen platform unless another is asked for, and a widget
// application around the tests (not when the tests are only listed, as ctest's discovery does).
// HOME and XDG_CONFIG_HOME already point into the process's temporary home
// (support/QarnTestHome.cpp) when it runs, so Qt's settings and file dialog write there.
#include <gtest/gtest.h>

#include <QApplication>
#include <clocale>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();
    }
    // As the program does: the locale from the environment before the application starts.
    static_cast<void>(std::setlocale(LC_ALL, ""));
    QApplication app(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
