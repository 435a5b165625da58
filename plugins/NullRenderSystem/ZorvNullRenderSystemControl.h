/**
 * @file ZorvNullRenderSystemControl.h
 * @brief What tests and tools may ask of the null render system beyond the `RenderSystem` interface.
 *
 * The null render system lives in a plug-in loaded with its symbols kept local, so a program can
 * reach only what it gets through virtual calls. This header is that channel: an interface of pure
 * virtual operations (no symbol of the plug-in is needed to call them), obtained with
 * `getCustomAttribute`:
 * @code
 * Zorv::RenderSystem* rs = root.getRenderSystemByName("Null Render System");
 * Zorv::NullRenderSystemControl* control = Zorv::NullRenderSystemControl::from(rs);
 * control->setRecording(true);
 * root.renderOneFrame();
 * for (const Zorv::String& call : control->getJournal()) std::cout << call << '\n';
 * @endcode
 *
 * Journal entries are the operation's name followed by its arguments, separated by single blanks:
 * numbers and enumerations as decimal numbers, booleans as "true"/"false", colours, vectors and
 * matrices in their `StringConverter` forms, viewports as "<target>:<Z-order>" (or "none"),
 * textures and frusta as "texture"/"none". For example "_setCullingMode 2",
 * "clearFrameBuffer 3 0 0 0 1 1 0", "_setViewport main:0", "swapBuffers main true".
 */
#ifndef ZORV_NULLRENDERSYSTEMCONTROL_H
#define ZORV_NULLRENDERSYSTEMCONTROL_H

#include "ZorvPixelFormat.h"
#include "ZorvPrerequisites.h"
#include "ZorvRenderSystem.h"

namespace Zorv {

class RenderTexture;

/**
 * @brief The null render system's own operations: the call journal, memory render textures and
 * the native formats of its texture manager.
 *
 * Owned by the null render system; valid as long as it exists.
 */
class NullRenderSystemControl {
public:
    /// The `getCustomAttribute` name that yields a `NullRenderSystemControl*`.
    static const char* attributeName() { return "NullRenderSystemControl"; }

    /// The control of a null render system, or null for any other render system (or null).
    static NullRenderSystemControl* from(RenderSystem* rs) {
        if (!rs || rs->getName() != "Null Render System") return nullptr;
        NullRenderSystemControl* control = nullptr;
        rs->getCustomAttribute(attributeName(), &control);
        return control;
    }

    /// Switches recording of every call into the journal on or off (off at start).
    virtual void setRecording(bool enabled) = 0;
    virtual bool isRecording() const = 0;
    /// The calls recorded so far, oldest first.
    virtual const StringVector& getJournal() const = 0;
    virtual void clearJournal() = 0;

    /**
     * @brief Creates and attaches a render texture: a cleared memory surface of that size.
     * @throws InvalidParametersException for a zero size, a name already in use, or a format
     * whose pixels cannot be read and written one by one
     */
    virtual RenderTexture* createRenderTexture(const String& name, unsigned int width, unsigned int height,
                                               PixelFormat format = PF_A8R8G8B8) = 0;

    /**
     * @brief Makes the texture manager report `native` as the device format for `format` (for
     * every texture type and usage); `PF_UNKNOWN` means the device cannot take it.
     *
     * Without a setting the null device keeps every format as asked, except that compressed
     * render targets become `PF_A8R8G8B8`.
     */
    virtual void setNativeFormat(PixelFormat format, PixelFormat native) = 0;
    /// Forgets every `setNativeFormat`.
    virtual void clearNativeFormats() = 0;

    /// The texel offsets the render system reports (0 and 0 at start), as some devices have.
    virtual void setTexelOffsets(Real horizontal, Real vertical) = 0;

protected:
    ~NullRenderSystemControl() = default;
};

} // namespace Zorv

#endif
