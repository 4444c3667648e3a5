#include "conversion/Canvas.h"

#include "settings/ResourcesFolder.h"

#include <QDir>
#include <QImageReader>
#include <QPainter>

#include <optional>

namespace tq {

Canvas::Canvas(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void Canvas::setBackdrop(const QPixmap& picture)
{
    m_backdrop = picture;
    update();
}

void Canvas::paintEvent(QPaintEvent*)
{
    if (m_backdrop.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_backdrop);
}

namespace {
std::optional<QPixmap>& loadedImg()
{
    static std::optional<QPixmap> picture;
    return picture;
}
} // namespace

const QPixmap& img()
{
    auto& picture = loadedImg();
    if (!picture) {
        QImageReader reader(QDir(ResourcesFolder()).filePath(QStringLiteral("img.png")));
        picture = QPixmap::fromImage(reader.read()); // null image when unreadable
    }
    return *picture;
}

void forgetImg()
{
    loadedImg().reset();
}

} // namespace tq
