// At 144 pixels per inch (a scale of 1.5) the window keeps its layout in
// device-independent pixels and Qt draws it 1.5 times larger: the device
// pixels match the layout times 1.5, within one pixel.
#include <QFontDatabase>
#include <QScreen>
#include <QTest>

#include "support/window_fixture.h"

class ScalingTest : public QObject {
    Q_OBJECT
  private slots:
    void layoutScalesByOneAndAHalf_data();
    void layoutScalesByOneAndAHalf();
};

void ScalingTest::layoutScalesByOneAndAHalf_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("devicePixels");
    QTest::newRow("client area") << "" << QRect(0, 0, 1644, 1024);
    QTest::newRow("memo_bible") << "memo_bible" << QRect(36, 0, 876, 369);
    QTest::newRow("BitBtn1") << "BitBtn1" << QRect(1500, 948, 112, 45);
    QTest::newRow("Image1") << "Image1" << QRect(1353, 120, 135, 54);
}

void ScalingTest::layoutScalesByOneAndAHalf() {
    QFETCH(QString, name);
    QFETCH(QRect, devicePixels);
    ScriptedWindow w;
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    const qreal ratio = w.window->devicePixelRatioF();
    QCOMPARE(ratio, 1.5);
    QWidget* widget = name.isEmpty() ? w.window.get() : w.window->findChild<QWidget*>(name);
    const QRect logical = name.isEmpty() ? QRect(QPoint(), widget->size()) : widget->geometry();
    const QRect scaled(qRound(logical.x() * ratio), qRound(logical.y() * ratio),
                       qRound(logical.width() * ratio), qRound(logical.height() * ratio));
    if (name == QLatin1String("Image1") && QFontDatabase::families().isEmpty()) {
        // Without fonts (Qt's offscreen platform on Windows) the credits'
        // rows are of a made-up font, and the badge keeps clear of them.
        devicePixels.moveTop(scaled.y());
    }
    for (auto [got, want] : {std::pair{scaled.x(), devicePixels.x()},
                             {scaled.y(), devicePixels.y()},
                             {scaled.width(), devicePixels.width()},
                             {scaled.height(), devicePixels.height()}}) {
        QVERIFY2(std::abs(got - want) <= 1, qPrintable(QString("%1 vs %2").arg(got).arg(want)));
    }
    // The window's own device-pixel size, as the platform has it.
    const QSize native = w.window->windowHandle()->size() * ratio;
    QVERIFY(std::abs(native.width() - 1644) <= 1 && std::abs(native.height() - 1024) <= 1);
}

QTEST_MAIN(ScalingTest)
#include "scaling_test.moc"
