#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

// Widget tests run on the offscreen platform unless a display is asked for explicitly. Each run
// keeps Qt's own settings (the file dialogs' last folder and history) in a folder of its own:
// test processes running side by side would otherwise start each other's dialogs in folders
// that are gone.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    if (config.isValid())
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
