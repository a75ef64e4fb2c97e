#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>

namespace fp::controls {

// The picture with every pixel of the key colour made transparent. A picture with its own
// transparency (an icon) is first laid on the key colour, so its clear parts drop out too.
QImage transparentPicture(const QPixmap& picture, const QColor& key);

// The disabled look's silhouette: the pixels of `picture` (already transparent where it should
// be) that come out dark when it is laid on white and reduced to black and white, painted in
// `color`; everything else is transparent.
QImage darkSilhouette(const QImage& picture, const QColor& color);

} // namespace fp::controls
