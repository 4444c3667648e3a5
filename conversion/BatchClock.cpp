#include "conversion/BatchClock.h"

#include <algorithm>

namespace tq {

void BatchClock::StartBatch(int files, qint64 nowMs)
{
    *this = BatchClock();
    m_files = files;
    m_fileStart = nowMs;
}

void BatchClock::StartFile(qint64 nowMs)
{
    m_fileStart = nowMs;
    m_length = 0.0;
    m_position = 0.0;
    m_speed = 0.0;
}

void BatchClock::SetLength(double seconds)
{
    m_length = seconds > 0.0 ? seconds : 0.0;
}

void BatchClock::Report(double position, double speed)
{
    m_position = position;
    m_speed = speed;
}

void BatchClock::FileDone(qint64 nowMs)
{
    ++m_done;
    m_doneMs += std::max<qint64>(0, nowMs - m_fileStart);
    m_fileStart = nowMs;
}

std::optional<double> BatchClock::FileLeft() const
{
    if (m_length <= 0.0 || m_speed <= 0.0)
        return std::nullopt;
    return std::max(0.0, m_length - m_position) / m_speed;
}

std::optional<double> BatchClock::BatchLeft(qint64 nowMs) const
{
    const std::optional<double> current = FileLeft();
    if (!current)
        return std::nullopt;
    const int later = std::max(0, m_files - m_done - 1);
    if (later == 0)
        return current;
    const double perFile = m_done > 0
                               ? m_doneMs / 1000.0 / m_done
                               : std::max<qint64>(0, nowMs - m_fileStart) / 1000.0 + *current;
    return *current + later * perFile;
}

} // namespace tq
