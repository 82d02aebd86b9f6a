// The progress bar with the Min, Max and Position rules the Process run relies
// on: setting a value it already has does nothing; after a new value, a Max
// below Min pulls Min down to Max, and Position is clamped into [Min, Max].
//
// Min, Max and Position are exact at once. What the widget shows follows them
// at most once per kShowInterval: QProgressBar repaints itself on the spot for
// every visible step, which would cost a run more than its work. A step that
// comes sooner is shown by a timer once the interval is over, so the bar
// always ends up showing the last values set.
#pragma once

#include <chrono>
#include <cstdint>

#include <QElapsedTimer>
#include <QProgressBar>
#include <QTimer>

namespace orvel {

class ProgressBar : public QProgressBar {
    Q_OBJECT
  public:
    static constexpr std::chrono::milliseconds kShowInterval{16};

    explicit ProgressBar(QWidget* parent = nullptr);

    std::int32_t minValue() const { return min_; }
    std::int32_t maxValue() const { return max_; }
    std::int32_t position() const { return position_; }

    void setMinValue(std::int32_t value);
    void setMaxValue(std::int32_t value);
    void setPosition(std::int32_t value);

  private:
    // After a new value: the rules, then the widget is shown the values now
    // or, within kShowInterval of the last time, once the interval is over.
    void applyRules();
    // Hands the values to the widget now.
    void showValues();

    std::int32_t min_ = 0;
    std::int32_t max_ = 100;
    std::int32_t position_ = 0;
    QElapsedTimer shown_;  // since the widget last took the values
    QTimer showLater_;
};

}  // namespace orvel
