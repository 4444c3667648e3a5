#pragma once

#include <QPixmap>
#include <QWidget>

namespace tq {

// Layer: conversion window (tq_conversion); depends on Qt Widgets and settings/ResourcesFolder.
// A plain drawing surface with an optional backdrop picture, drawn unscaled
// from the top-left corner. It takes no focus.
class Canvas : public QWidget
{
    Q_OBJECT
public:
    explicit Canvas(QWidget* parent);

    void setBackdrop(const QPixmap& picture);
    const QPixmap& backdrop() const { return m_backdrop; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_backdrop;
};

// The drop hint picture "img.png" of the Resources folder, loaded on first use
// and kept for the rest of the run; null when the file is missing or unreadable.
const QPixmap& img();
// Forgets the loaded picture so that the next use reads the file again (tests).
void forgetImg();

} // namespace tq
