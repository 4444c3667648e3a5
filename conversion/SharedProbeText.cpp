#include "conversion/SharedProbeText.h"

#include <QRegularExpression>

namespace tq {

namespace {

// "Input #2, mov,mp4,..., from 'b.mov':" opens the third file's block.
bool OpensBlock(const QString& line, int file)
{
    static const QLatin1String input("Input #");
    if (!line.startsWith(input))
        return false;
    const QString number = QString::number(file);
    return line.mid(input.size(), number.size() + 1) == number + QLatin1Char(',');
}

// The file's input number in a line of the shared run, made the 0 of a run of its own: the
// block's heading, its streams and chapters ("  Stream #2:1", "    Chapter #2:0"), and the
// channel layout guessed as the file was opened.
QString Renumbered(const QString& line, int file, bool inBlock)
{
    if (file == 0)
        return line;
    const QString number = QString::number(file);
    if (inBlock) {
        static const QRegularExpression stream(
            QStringLiteral("^(\\s+(?:Stream|Chapter) #)(\\d+):"));
        const QRegularExpressionMatch match = stream.match(line);
        if (match.hasMatch() && match.captured(2) == number)
            return match.captured(1) + QLatin1Char('0') + line.mid(match.capturedEnd(2));
        return line;
    }
    if (OpensBlock(line, file))
        return QStringLiteral("Input #0") + line.mid(7 + number.size());
    static const QLatin1String guessed("Guessed Channel Layout for Input Stream #");
    if (line.startsWith(guessed) &&
        line.mid(guessed.size(), number.size() + 1) == number + QLatin1Char('.'))
        return guessed + QLatin1Char('0') + line.mid(guessed.size() + number.size());
    return line;
}

bool Indented(const QString& line)
{
    return line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('\t'));
}

} // namespace

SharedProbeText::SharedProbeText(const QStringList& sources)
    : m_sources(sources), m_given(files(), 0), m_whole(files(), false), m_named(files(), false)
{
}

bool SharedProbeText::ranToEnd() const
{
    return m_finished && m_file == files() - 1 &&
           (m_state == State::Block || m_state == State::After);
}

QList<SharedProbeText::Piece> SharedProbeText::Read(const QString& piece)
{
    QList<Piece> out;
    if (m_finished || files() == 0)
        return out;
    m_pending += piece;
    qsizetype from = 0;
    for (qsizetype end = m_pending.indexOf(QLatin1Char('\n')); end >= 0;
         end = m_pending.indexOf(QLatin1Char('\n'), from)) {
        line(m_pending.mid(from, end + 1 - from), out);
        from = end + 1;
    }
    m_pending.remove(0, from);
    // A line that never ends is cut at the bound: what comes after it is read as its own.
    if (m_pending.size() > MaxFileText) {
        line(m_pending, out);
        m_pending.clear();
    }
    return out;
}

QList<SharedProbeText::Piece> SharedProbeText::Finish(const std::optional<QString>& knownTrailer)
{
    QList<Piece> out;
    if (m_finished || files() == 0)
        return out;
    if (!m_pending.isEmpty())
        line(m_pending, out);
    m_pending.clear();
    m_finished = true;
    const int last = files() - 1;
    // A file whose turn came gets the banner even when nothing else was said of it.
    give(m_file, QString(), out);

    // A run for one file is that file's own run, whatever it said.
    if (ranToEnd() || last == 0) {
        for (int file = 0; file < last; ++file)
            give(file, m_trailer, out);
        m_whole.fill(true);
        return out;
    }
    // Stopped at m_file: before its block, it could not be opened, and its text (which names
    // it) is what a run of its own says; inside its block, the run ended abnormally there, and
    // text that does not name the file is not the encoder's word on it.
    const bool stoppedBeforeBlock = m_state != State::Block && m_named.at(m_file);
    for (int file = 0; file < m_file; ++file) {
        if (knownTrailer) {
            give(file, *knownTrailer, out);
            m_whole[file] = true;
        }
    }
    m_whole[m_file] = stoppedBeforeBlock;
    return out;
}

bool SharedProbeText::Whole(int file) const
{
    return file >= 0 && file < files() && m_whole.at(file);
}

std::optional<QString> SharedProbeText::Trailer() const
{
    if (!ranToEnd())
        return std::nullopt;
    return m_trailer;
}

void SharedProbeText::line(const QString& text, QList<Piece>& out)
{
    switch (m_state) {
    case State::Start:
        if (text.startsWith(QLatin1String("ffmpeg version "))) {
            m_banner += text;
            m_state = State::Banner;
            return;
        }
        m_state = State::Before;
        break;
    case State::Banner:
        if (Indented(text)) {
            if (m_banner.size() < MaxFileText)
                m_banner += text;
            return;
        }
        m_state = State::Before;
        break;
    case State::Block:
        if (Indented(text)) {
            give(m_file, Renumbered(text, m_file, true), out);
            return;
        }
        // The block has ended: the next file's text begins, or the run's closing text.
        if (m_file + 1 < files()) {
            m_file += 1;
            m_state = State::Before;
        } else {
            m_state = State::After;
        }
        break;
    case State::Before:
    case State::After:
        break;
    }

    if (m_state == State::After) {
        if (m_trailer.size() < MaxFileText)
            m_trailer += text;
        give(m_file, text, out);
        return;
    }
    if (OpensBlock(text, m_file))
        m_state = State::Block;
    give(m_file, Renumbered(text, m_file, false), out);
}

void SharedProbeText::give(int file, const QString& text, QList<Piece>& out)
{
    // The banner opens each file's text (nothing given yet: its text has not begun).
    QString piece = m_given.at(file) == 0 ? m_banner + text : text;
    if (!m_named.at(file) && !m_sources.at(file).isEmpty() && text.contains(m_sources.at(file)))
        m_named[file] = true;
    const qsizetype room = MaxFileText - m_given.at(file);
    if (piece.isEmpty() || room <= 0)
        return;
    if (piece.size() > room)
        piece.truncate(room);
    m_given[file] += piece.size();
    if (!out.isEmpty() && out.last().file == file)
        out.last().text += piece;
    else
        out.append({file, piece});
}

} // namespace tq
