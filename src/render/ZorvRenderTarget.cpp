#include "ZorvRenderTarget.h"

#include "ZorvRenderWindow.h"

namespace Zorv {

RenderTarget::RenderTarget() = default;
RenderTarget::~RenderTarget() = default;

void RenderTarget::getMetrics(unsigned int& width, unsigned int& height, unsigned int& colourDepth) const {
    width = mWidth;
    height = mHeight;
    colourDepth = mColourDepth;
}

void RenderTarget::update(bool swap) {
    updateImpl();
    if (swap) swapBuffers();
}

void RenderTarget::swapBuffers(bool) {}

void RenderTarget::updateImpl() {
    // Viewports draw here once they exist; a bare target has nothing to draw.
}

RenderWindow::RenderWindow() = default;
RenderWindow::~RenderWindow() = default;

} // namespace Zorv
