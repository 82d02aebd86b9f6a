/*
 * Keeps exact values apart from what the widget shows. A setter that changes a value runs the
 * rules, which either show the result at once or leave it to a single-shot timer, so that timer
 * needs a running event loop.
 */
#include "main/progress_bar.h"

#include <algorithm>

namespace orvel {

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) {
    setTextVisible(false);
    showLater_.setSingleShot(true);
    connect(&showLater_, &QTimer::timeout, this, &ProgressBar::showValues);
    // Also starts shown_, whose elapsed time applyRules reads.
    showValues();
}

void ProgressBar::setMinValue(std::int32_t value) {
    if (value != min_) {
        min_ = value;
        applyRules();
    }
}

void ProgressBar::setMaxValue(std::int32_t value) {
    if (value != max_) {
        max_ = value;
        applyRules();
    }
}

void ProgressBar::setPosition(std::int32_t value) {
    if (value != position_) {
        position_ = value;
        applyRules();
    }
}

void ProgressBar::applyRules() {
    // Min gives way even when it was the one just set; clamp needs the two in order.
    if (max_ < min_) {
        min_ = max_;
    }
    position_ = std::clamp(position_, min_, max_);
    if (showLater_.isActive()) {
        return;  // the timer shows the latest values
    }
    const auto since = std::chrono::milliseconds(shown_.elapsed());
    if (since >= kShowInterval) {
        showValues();
    } else {
        // 5 ms after the last showing, this waits 11 more.
        showLater_.start(kShowInterval - since);
    }
}

void ProgressBar::showValues() {
    showLater_.stop();
    // An empty range would make the widget show a busy animation; it shows an
    // empty bar instead.
    if (min_ == max_) {
        setRange(0, 1);
        setValue(0);
    } else {
        // Range first: setValue ignores a value outside it.
        setRange(min_, max_);
        setValue(position_);
    }
    shown_.start();
}

}  // namespace orvel
