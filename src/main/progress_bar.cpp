#include "progress_bar.h"

#include <algorithm>

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) {
    setTextVisible(false);
    Restore();
}

void ProgressBar::SetMin(std::int32_t value) {
    if (value != min_) {
        min_ = value;
        Restore();
    }
}

void ProgressBar::SetMax(std::int32_t value) {
    if (value != max_) {
        max_ = value;
        Restore();
    }
}

void ProgressBar::SetPosition(std::int32_t value) {
    if (value != position_) {
        position_ = value;
        Restore();
    }
}

void ProgressBar::Restore() {
    if (max_ < min_) {
        min_ = max_;
    }
    position_ = std::clamp(position_, min_, max_);
    // An empty range would make the widget show a busy animation; it shows an
    // empty bar instead.
    if (min_ == max_) {
        setRange(0, 1);
        setValue(0);
    } else {
        setRange(min_, max_);
        setValue(position_);
    }
}
