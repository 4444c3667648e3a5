#pragma once

// Output names and encoder argument lists for one source file.
//
// Everything here is a free function of its arguments, so the window's `NextFile` reads as:
//
//     QString output = OutputPathFor(source, mode, destinationFolder);
//     output = UniqueOutput(output, [&](auto& p) { return batchFiles.taken(p); });
//     batchFiles.addOutput(output);                    // BatchFiles: see OutputFiles.h
//     WinShell->Start(ffpath, ProbeArguments(source));
//     ... the probe's text read by ConsoleProgress, the probe ended:
//     encodeSTR = EncodeArguments(source, output, mode, level, progress.Picture());
//
// The encoder is always started with a program and an argument list, never through a shell,
// so a file name holding quotes, "$(...)", backticks or ";" is just a name.
//
// What the probe says of the picture (SourcePicture) decides what depends on the source: the
// H.264 level, how interlaced pictures are handled, which colour matrix the pixels are
// converted to and how the output is tagged. Without it (a default SourcePicture) each format
// still gets a list that takes every source, deciding per frame what a filter can decide.

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace tq {

// The text after the last "." of the whole path; empty when the path holds no "." or ends
// with one. The "." may lie in a folder name, so the result may contain "/".
QString getextension(const QString& path);

// Position search ignoring ASCII letter case; positions are 1-based and 0 means not found.
// With start -1: the last occurrence of find that begins before the text's final character
// (the first occurrence when none does). With any other start: the first occurrence.
// An empty find is never found.
int InstrRev(const QString& text, const QString& find, int start);

// "mp4" -> "MP4", "apple" -> "VURirUvi", "dv" -> "DV" (letter case of mode ignored); an
// unknown mode falls back to MP4, the format selected at start.
QString FormatTag(const QString& mode);

// The output file for source: (destinationFolder if not empty, else the source's folder)
// + "/" + the source's file name without its extension + "_[" + tag + "].mov".
// The extension is the text after the last "." of the file name; folder names are never
// changed. A name that would pass 255 bytes (UTF-8), the limit of a file name, loses the end
// of its source part, cut between two characters. The result never starts with "-", so it
// cannot be read as an encoder option.
QString OutputPathFor(const QString& source, const QString& mode,
                      const QString& destinationFolder = QString());

// output itself when taken(output) is false, otherwise the first free (taken false) of
// ".../name_[TAG] (2).mov", "(3)", ... (name shortened as needed to stay within 255 bytes).
QString UniqueOutput(const QString& output, const std::function<bool(const QString&)>& taken);

// stem + ending as a file name, stem shortened (between two characters) so that the name
// takes at most 255 bytes of UTF-8.
QString FittedFileName(const QString& stem, const QString& ending);

// What the probe run printed of the source's picture: its first video stream that is not an
// attached picture (cover art). ConsoleProgress::Picture() reads it; a field the probe did
// not print stays empty or 0.
struct SourcePicture
{
    enum class Fields
    {
        Unknown,
        Progressive,
        TopFirst, // the top field is shown first
        BottomFirst,
        Interlaced // which field comes first is not said plainly: each frame's own mark tells
    };

    int width = 0; // as stored, before any turn the container asks for
    int height = 0;
    double rate = 0.0;   // frames per second, as the encoder will take it; 0 when unknown
    QString pixelFormat; // the encoder's names: "yuv420p", "rgb24", "yuv420p10le", ...
    QString range;       // "tv", "pc" or empty
    QString matrix;      // "bt709", "bt470bg", "smpte170m", "bt2020nc", ... or empty
    QString primaries;   // "bt709", "bt470bg", "bt2020", ... or empty
    QString transfer;    // "bt709", "smpte170m", "smpte2084", "arib-std-b67", ... or empty
    Fields fields = Fields::Unknown;

    // A video stream line was read (its size at least).
    bool known() const { return width > 0 && height > 0; }
    bool operator==(const SourcePicture&) const = default;
};

// The probe run's arguments: {"-y", "-i", source}.
QStringList ProbeArguments(const QString& source);
// One probe run for several files: {"-y", "-i", a, "-i", b, ...}.
QStringList ProbeArguments(const QStringList& sources);

// The format's own arguments, as the words a shell makes of the format's argument text.
// level is the ProRes profile number (0, 2 or 3); the other formats ignore it. picture is what
// the probe said of the source; a default one stands for a probe that said nothing.
QStringList FormatArguments(const QString& mode, int level,
                            const SourcePicture& picture = SourcePicture());

// The encode run's arguments: the probe's arguments, the format's arguments, the output.
QStringList EncodeArguments(const QString& source, const QString& output, const QString& mode,
                            int level, const SourcePicture& picture = SourcePicture());

// Whether an H.264 picture of width x height pixels at rate frames a second fits level 3.0
// (frame size, macroblocks per second and the longest side, as the standard's level table
// gives them). False when the size or the rate is unknown (0).
bool FitsH264Level30(int width, int height, double rate);

} // namespace tq
