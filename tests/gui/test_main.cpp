#include <gtest/gtest.h>

#include <QApplication>

#if defined(__SANITIZE_THREAD__)
// Qt is not built with ThreadSanitizer, so the sanitizer sees neither Qt's
// own locks nor its memory accesses, but it does see the memmove and memcpy
// that Qt's code calls: posting an event from the run's worker and the
// window's thread's own event queue then read as a race inside Qt Core (its
// posted-event list, guarded by a QMutex the sanitizer cannot see). Only
// what Qt Core's code does itself is left out; every access by this
// program's code is still checked.
extern "C" const char* __tsan_default_suppressions() { return "called_from_lib:libQt6Core.so.6\n"; }
#endif

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // As in the program: only the end service ends it.
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
