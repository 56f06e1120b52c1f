#include "app/sessionend.h"
#include "app/servicethread.h"
#include "windowharness.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#ifdef _WIN32
#include <windows.h>

using tarnvel::app::TFormtelvarif;
using tarnvel::testsupport::RecordingSettingsStore;
using tarnvel::testsupport::WindowHarness;

namespace {

bool deliver(QAbstractNativeEventFilter& filter, UINT message, WPARAM wParam, qintptr& result)
{
    MSG msg {};
    msg.message = message;
    msg.wParam = wParam;
    return filter.nativeEventFilter("windows_generic_MSG", &msg, &result);
}

} // namespace

// Catches a log off or shut down that ends the program before it has saved its settings and
// let the service thread finish, or one that refuses to let the session end.
TEST(SessionEndTest, LogOffSavesTheSettingsAndEndsTheServiceBeforeWindowsEndsTheProgram)
{
    auto store = std::make_shared<RecordingSettingsStore>();
    WindowHarness h(store);
    TFormtelvarif& w = *h.window;
    QSignalSpy ended(&w, &TFormtelvarif::programEnded);
    w.show();
    const auto filter = tarnvel::app::sessionEndFilter([&w] { w.closeProgram(); },
        [&w](int ms) { return w.service()->wait(ms); });
    ASSERT_TRUE(filter);

    qintptr result = 0;
    EXPECT_FALSE(deliver(*filter, WM_PAINT, 0, result));
    ASSERT_TRUE(deliver(*filter, WM_QUERYENDSESSION, 0, result));
    EXPECT_EQ(result, TRUE);
    EXPECT_EQ(store->closeWrites.size(), 1u);

    ASSERT_TRUE(deliver(*filter, WM_ENDSESSION, TRUE, result));
    EXPECT_TRUE(w.service()->isFinished());
    EXPECT_EQ(store->closeWrites.size(), 1u); // ended once, not twice
}
#endif
