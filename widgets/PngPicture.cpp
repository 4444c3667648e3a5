#include "widgets/PngPicture.h"

#include <QFile>
#include <QImageReader>

namespace tq {

QImage ReadPngPicture(const QString& path)
{
    // Opened first: a reader that does not guess warns of a file it cannot open.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&file, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

} // namespace tq
