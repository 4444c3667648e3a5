#include "conversion/Canvas.h"

#include "settings/ResourcesFolder.h"
#include "widgets/PngPicture.h"

#include <QDir>
#include <QPainter>

#include <optional>

namespace tq {

Canvas::Canvas(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void Canvas::setBackdrop(const QPixmap& picture, std::function<const QPixmap&()> sharper)
{
    m_backdrop = picture;
    m_sharper = picture.isNull() ? nullptr : std::move(sharper);
    update();
}

void Canvas::paintEvent(QPaintEvent*)
{
    if (m_backdrop.isNull())
        return;
    QPainter painter(this);
    // The sharper picture has a device pixel ratio of 2: drawn at the backdrop's size.
    if (devicePixelRatioF() > 1.0 && m_sharper) {
        const QPixmap& sharper = m_sharper();
        if (!sharper.isNull()) {
            painter.drawPixmap(0, 0, sharper);
            return;
        }
    }
    painter.drawPixmap(0, 0, m_backdrop);
}

namespace {
std::optional<QPixmap>& loadedImg()
{
    static std::optional<QPixmap> picture;
    return picture;
}

std::optional<QPixmap>& loadedImg2x()
{
    static std::optional<QPixmap> picture;
    return picture;
}

// A picture of the Resources folder; null when missing or unreadable.
QPixmap resourcePicture(const QString& name)
{
    return QPixmap::fromImage(ReadPngPicture(QDir(ResourcesFolder()).filePath(name)));
}
} // namespace

const QPixmap& img()
{
    auto& picture = loadedImg();
    if (!picture)
        picture = resourcePicture(QStringLiteral("img.png"));
    return *picture;
}

const QPixmap& img2x()
{
    auto& picture = loadedImg2x();
    if (!picture) {
        picture = resourcePicture(QStringLiteral("img@2x.png"));
        if (img().isNull() || picture->size() != img().size() * 2)
            picture = QPixmap();
        picture->setDevicePixelRatio(2.0);
    }
    return *picture;
}

void forgetImg()
{
    loadedImg().reset();
    loadedImg2x().reset();
}

} // namespace tq
