// The progress bar: the Min, Max and Position rules, and the widget catching
// up with the last values however fast they were set.
#include "main/progress_bar.h"

#include <QTest>

class ProgressBarTest : public QObject {
    Q_OBJECT
  private slots:
    void rules_data();
    void rules();
    void widgetShowsTheLastValues();
};

namespace {
enum Field { Min, Max, Position };
using Steps = QList<QPair<int, int>>;  // (field, value)
}  // namespace

void ProgressBarTest::rules_data() {
    // Each step sets one field; the bar starts at 0, 100, 0.
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("position");
    QTest::newRow("untouched") << Steps{} << 0 << 100 << 0;
    QTest::newRow("position clamped to max") << Steps{{Position, 250}} << 0 << 100 << 100;
    QTest::newRow("max below min pulls min down") << Steps{{Min, 50}, {Max, 20}} << 20 << 20 << 20;
    QTest::newRow("a run's reset: position first")
        << Steps{{Max, 250}, {Position, 200}, {Position, 0}, {Min, 0}, {Max, 7}} << 0 << 7 << 0;
    QTest::newRow("a smaller max clamps the position")
        << Steps{{Position, 80}, {Max, 30}} << 0 << 30 << 30;
    QTest::newRow("min raised above position")
        << Steps{{Position, 10}, {Min, 60}} << 60 << 100 << 60;
    QTest::newRow("empty range") << Steps{{Max, 0}} << 0 << 0 << 0;
}

void ProgressBarTest::rules() {
    QFETCH(Steps, steps);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, position);
    orvel::ProgressBar bar;
    for (const auto& [field, value] : steps) {
        switch (field) {
            case Min:
                bar.setMinValue(value);
                break;
            case Max:
                bar.setMaxValue(value);
                break;
            default:
                bar.setPosition(value);
                break;
        }
    }
    QCOMPARE(bar.minValue(), min);
    QCOMPARE(bar.maxValue(), max);
    QCOMPARE(bar.position(), position);
    // The widget comes to show the same; an empty range shows an empty bar,
    // not the widget's busy animation.
    const bool empty = min == max;
    QTRY_COMPARE(bar.minimum(), empty ? 0 : min);
    QTRY_COMPARE(bar.maximum(), empty ? 1 : max);
    QTRY_COMPARE(bar.value(), empty ? 0 : position);
}

void ProgressBarTest::widgetShowsTheLastValues() {
    // Steps far faster than the widget follows, as in a run: the values are
    // exact at once, and the widget ends up at the last of them.
    orvel::ProgressBar bar;
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    bar.setPosition(0);
    bar.setMinValue(0);
    bar.setMaxValue(31102);
    for (int p = 0; p <= 31100; p += 100) {
        bar.setPosition(p);
        QCOMPARE(bar.position(), p);
    }
    QTRY_COMPARE(bar.maximum(), 31102);
    QTRY_COMPARE(bar.value(), 31100);
    // A later value after a quiet spell is shown again.
    QTest::qWait(2 * static_cast<int>(orvel::ProgressBar::kShowInterval.count()));
    bar.setPosition(5);
    QTRY_COMPARE(bar.value(), 5);
}

QTEST_MAIN(ProgressBarTest)
#include "progress_bar_test.moc"
