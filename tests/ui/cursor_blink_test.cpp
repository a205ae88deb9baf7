// The text cursor stops blinking after the idle time and blinks again at the next input; the
// platform's flash time comes back when the watcher goes.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QStyleHints>
#include <QTest>

#include "tests/ui/qt_environment.h"
#include "ui/cursorblink.h"

namespace {

using CursorBlinkTest = FreshSettingsTest;

bool WaitFor(const CursorBlinkTimeout& blink, bool blinking) {
    QElapsedTimer clock;
    clock.start();
    while (blink.Blinking() != blinking && clock.elapsed() < 5000)
        QTest::qWait(10);
    return blink.Blinking() == blinking;
}

TEST_F(CursorBlinkTest, StopsWhenIdleAndBlinksAgainAtTheNextKey) {
    QStyleHints* hints = QGuiApplication::styleHints();
    hints->setCursorFlashTime(1000);
    QLineEdit edit;
    edit.show();
    {
        CursorBlinkTimeout blink(std::chrono::milliseconds(50));
        ASSERT_TRUE(WaitFor(blink, false));
        EXPECT_EQ(hints->cursorFlashTime(), 0); // shown steadily
        QTest::keyClick(&edit, Qt::Key_A);
        EXPECT_TRUE(blink.Blinking());
        EXPECT_EQ(hints->cursorFlashTime(), 1000);
        ASSERT_TRUE(WaitFor(blink, false)); // idle again
    }
    EXPECT_EQ(hints->cursorFlashTime(), 1000); // the watcher gone, the platform's blinking
}

} // namespace
