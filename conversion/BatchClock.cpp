#include "conversion/BatchClock.h"

#include <algorithm>
#include <cmath>

namespace tq {

void BatchClock::StartBatch(int files, qint64 nowMs)
{
    *this = BatchClock();
    m_lengths.assign(std::max(0, files), 0.0);
    m_lastDone = nowMs;
}

void BatchClock::AddFiles(int count)
{
    if (count > 0)
        m_lengths.resize(m_lengths.size() + count, 0.0);
}

void BatchClock::SetLengthOf(int index, double seconds)
{
    if (index < 0 || index >= int(m_lengths.size()))
        return;
    m_lengths[index] = seconds > 0.0 ? seconds : 0.0;
}

void BatchClock::StartFile(int index, qint64 /*nowMs: a file's time counts from the last end*/)
{
    if (index < 0)
        return;
    if (index >= int(m_lengths.size()))
        m_lengths.resize(index + 1, 0.0);
    m_current = index;
    m_inFile = true;
    m_position = 0.0;
    m_anchored = false;
    m_fileEncoded = 0.0;
}

void BatchClock::Report(double position, double speed)
{
    m_position = std::max(0.0, position);
    if (!m_inFile || position <= 0.0 || speed <= 0.0)
        return;
    const double encoded = position / speed; // the encoder's seconds since its run began
    if (m_anchored && position < m_anchorPosition) {
        m_anchored = false; // a position gone back: count again from here
    } else if (m_anchored) {
        const double seconds = encoded - m_anchorEncoded;
        if (seconds <= 0.0)
            return; // speed= rounds: the increment is counted with the next report
        const double weight = std::exp2(-seconds / HalfLife);
        m_rateMedia = m_rateMedia * weight + (position - m_anchorPosition);
        m_rateSeconds = m_rateSeconds * weight + seconds;
        m_fileEncoded += seconds;
    }
    m_anchored = true;
    m_anchorPosition = position;
    m_anchorEncoded = encoded;
}

void BatchClock::FileDone(qint64 nowMs)
{
    // The batch's first file is not a sample: its probe ran alone, and the next files' probes
    // beside its encoding. From the second on, a file's time runs from the end of the one before.
    if (m_done > 0) {
        m_besideSeconds += std::max(0.0, (nowMs - m_lastDone) / 1000.0 - m_fileEncoded);
        ++m_besideFiles;
    }
    ++m_done;
    m_lastDone = nowMs;
    m_inFile = false;
    m_position = 0.0;
    m_anchored = false;
    m_fileEncoded = 0.0;
}

std::optional<double> BatchClock::rate() const
{
    if (m_rateSeconds <= 0.0 || m_rateMedia <= 0.0)
        return std::nullopt;
    return m_rateMedia / m_rateSeconds;
}

double BatchClock::besidePerFile(qint64 nowMs) const
{
    if (m_besideFiles > 0)
        return m_besideSeconds / m_besideFiles;
    // None done after the first yet: the current file's own, once it has reported.
    if (m_inFile && m_done > 0 && m_anchored)
        return std::max(0.0, (nowMs - m_lastDone) / 1000.0 - m_fileEncoded);
    return 0.0;
}

std::optional<double> BatchClock::FileLeft() const
{
    const std::optional<double> speed = rate();
    if (!m_inFile || !speed || m_lengths[m_current] <= 0.0)
        return std::nullopt;
    return std::max(0.0, m_lengths[m_current] - m_position) / *speed;
}

std::optional<double> BatchClock::BatchLeft(qint64 nowMs) const
{
    const std::optional<double> speed = rate();
    if (!speed)
        return std::nullopt;
    const double beside = besidePerFile(nowMs);

    double left = 0.0;
    if (m_inFile) {
        const std::optional<double> current = FileLeft();
        if (!current)
            return std::nullopt;
        left = *current;
    }

    // The files to come: their known lengths, and how many are not known yet.
    double knownToCome = 0.0;
    int toCome = 0;
    int unknown = 0;
    for (int index = m_current + 1; index < int(m_lengths.size()); ++index) {
        ++toCome;
        if (m_lengths[index] > 0.0)
            knownToCome += m_lengths[index];
        else
            ++unknown;
    }
    left += knownToCome / *speed + toCome * beside;
    if (unknown == 0)
        return left;

    // Unknown lengths: as long as the mean known one, when enough are known and alike.
    int known = 0;
    double sum = 0.0;
    for (double length : m_lengths)
        if (length > 0.0) {
            ++known;
            sum += length;
        }
    if (known < MinSample)
        return std::nullopt;
    const double mean = sum / known;
    double squares = 0.0;
    for (double length : m_lengths)
        if (length > 0.0)
            squares += (length - mean) * (length - mean);
    const double spread = std::sqrt(squares / (known - 1));
    left += unknown * mean / *speed;
    const double uncertain =
        spread * std::sqrt(unknown + double(unknown) * unknown / known) / *speed;
    if (uncertain > 0.1 * left)
        return std::nullopt;
    return left;
}

} // namespace tq
