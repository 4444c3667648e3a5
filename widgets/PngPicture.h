#pragma once

#include <QImage>
#include <QString>

namespace tq {

// Layer: shared widgets (tq_widgets); depends on Qt Gui only.
// The PNG picture of a file (or a Qt resource); a null image when it is missing or is no PNG
// picture, with nothing printed. The picture is read as PNG without guessing its format: a
// reader that may guess loads every image format plugin first (and their libraries), on the
// way to the window's first frame.
QImage ReadPngPicture(const QString& path);

} // namespace tq
