// The progress bar with the Min, Max and Position rules the Process run relies
// on: setting a value it already has does nothing; after a new value, a Max
// below Min pulls Min down to Max, and Position is clamped into [Min, Max].
#pragma once

#include <QProgressBar>
#include <cstdint>

class ProgressBar : public QProgressBar {
    Q_OBJECT
  public:
    explicit ProgressBar(QWidget* parent = nullptr);

    std::int32_t Min() const { return min_; }
    std::int32_t Max() const { return max_; }
    std::int32_t Position() const { return position_; }

    void SetMin(std::int32_t value);
    void SetMax(std::int32_t value);
    void SetPosition(std::int32_t value);

  private:
    void Restore();

    std::int32_t min_ = 0;
    std::int32_t max_ = 100;
    std::int32_t position_ = 0;
};
