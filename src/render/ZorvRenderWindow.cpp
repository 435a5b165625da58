/*
 * Gives a render window default behaviour: the fullscreen, move and visibility calls do nothing,
 * while the metrics are copied out of stored fields.
 */
#include "ZorvRenderWindow.h"

namespace Zorv {

RenderWindow::RenderWindow() = default;
RenderWindow::~RenderWindow() = default;

void RenderWindow::setFullscreen(bool, unsigned int, unsigned int) {}

void RenderWindow::windowMovedOrResized() {}

void RenderWindow::setVisible(bool) {}

void RenderWindow::getMetrics(unsigned int& width, unsigned int& height, unsigned int& colourDepth, int& left,
                              int& top) const {
    width = mWidth;
    height = mHeight;
    colourDepth = mColourDepth;
    left = mLeft;
    top = mTop;
}

} // namespace Zorv
