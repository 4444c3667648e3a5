#pragma once

#include <QPixmap>
#include <QWidget>

#include <functional>

namespace tq {

// Layer: conversion window (tq_conversion); depends on Qt Widgets and settings/ResourcesFolder.
// A plain drawing surface with an optional backdrop picture, drawn unscaled
// from the top-left corner. It takes no focus.
class Canvas : public QWidget
{
    Q_OBJECT
public:
    explicit Canvas(QWidget* parent);

    // The backdrop, and optionally where to find the same picture at twice its resolution,
    // which screens of scale above 1 show in its place so that it stays sharp. The sharper
    // picture is asked for at the first paint on such a screen, so that a screen of scale 1
    // never reads or keeps it; a null one leaves the backdrop in its place.
    void setBackdrop(const QPixmap& picture, std::function<const QPixmap&()> sharper = {});
    const QPixmap& backdrop() const { return m_backdrop; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_backdrop;
    std::function<const QPixmap&()> m_sharper;
};

// The drop hint picture "img.png" of the Resources folder, loaded on first use
// and kept for the rest of the run; null when the file is missing or unreadable.
const QPixmap& img();
// The same picture at twice the resolution, "img@2x.png" beside it, with a device pixel
// ratio of 2; null when missing, unreadable, not twice the size of img() or img() is null.
const QPixmap& img2x();
// Forgets the loaded pictures so that the next use reads the files again (tests).
void forgetImg();

} // namespace tq
