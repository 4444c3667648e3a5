#pragma once

// Layer: conversion core (tq_conversion_core); Qt Core only.
// Where the window may open so that the user can see it and take it by its title bar: a
// saved position can lie on a monitor that has since been unplugged, and the centred
// position on a small screen puts the title bar above the top.
//
//     const QPoint centred = KeptOnScreen(centredPosition(screen, size), size, titleBar, area);
//     if (!TitleBarOnScreen(saved, size, titleBar, areas))
//         saved = centred;
//
// Positions are those of the window's content; the title bar is the strip of titleBar pixels
// above it, as wide as the content (the frame's sides are left out). A titleBar of 0 is a
// window without one (no window manager frames it): its content's top row stands for it.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace tq {

// The title bar strip of a window whose content is at position; with no title bar, the
// content's top row.
QRect TitleBarStrip(QPoint position, QSize window, int titleBar);

// Whether the title bar can be seen and taken: at least half its width, at its whole height,
// lies in the available areas of the screens (together: a window across two screens counts
// what each shows).
bool TitleBarOnScreen(QPoint position, QSize window, int titleBar, const QList<QRect>& areas);

// position moved, as little as it takes, into area: the whole window when it fits, and
// always the title bar's top and the content's left edge, which win when the window is
// taller or wider than the area.
QPoint KeptOnScreen(QPoint position, QSize window, int titleBar, const QRect& area);

} // namespace tq
