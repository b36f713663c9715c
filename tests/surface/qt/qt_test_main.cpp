// The Qt tests' main: a QApplication on the offscreen platform (unless the
// environment asks for another), then every test on the UI thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <cstring>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUADREL_TSAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define QUADREL_TSAN 1
#endif

#ifdef QUADREL_TSAN
// Qt is not built with ThreadSanitizer: its own worker threads (the image
// conversion and drawing pool) hand work over through code the sanitizer
// cannot see, so their accesses look unordered. Only Qt's own frames.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libQt6Gui.so\nrace:libQt6Core.so\nrace:libQt6Widgets.so\n";
}
#endif

namespace {

// The offscreen platform says so each time a window asks for something only
// a real display has (raise, size hints, keyboard grabs): not news in a test.
QtMessageHandler defaultHandler = nullptr;
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QStringLiteral("This plugin does not support"))) return;
    defaultHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    defaultHandler = qInstallMessageHandler(quietHandler);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
