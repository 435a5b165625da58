// Pixel formats on the GL device: the internal format each engine format is kept in, how its
// pixels travel to and from GL (format and type of the transfer), and the device format chosen
// for a request (the same one when GL keeps it, else the nearest GL does).
#ifndef ZORV_GLPIXELFORMATS_H
#define ZORV_GLPIXELFORMATS_H

#include "ZorvGLPrerequisites.h"

#include "ZorvPixelFormat.h"

namespace Zorv {
namespace GLPixelFormats {

/// A transfer of pixels in memory: GL_NONE for a format GL cannot read or write as it lies.
struct Transfer {
    GLenum format;
    GLenum type;
};

/// The internal format, GL_NONE when the device does not keep the format.
GLenum internalFormat(PixelFormat format);
/**
 * The internal format that decodes sRGB texels to linear values when sampled, for textures with
 * hardware gamma: 8-bit colour and DXT formats have one; others are returned unchanged.
 */
GLenum gammaFormat(GLenum internal);
/// How pixels of `format` are handed to GL (compressed formats: GL_NONE, they go as blocks).
Transfer transfer(PixelFormat format);
/**
 * The device format for a texture asked to be `format`: itself when GL keeps it, DXT only with
 * `dxt` (S3TC), never compressed for render targets, else an uncompressed format at least as
 * precise. Depth requests give PF_DEPTH (render targets too: drawn into as the depth attachment).
 */
PixelFormat nativeFormat(PixelFormat format, bool dxt, bool renderTarget);
/// Whether the format can be a colour attachment of a framebuffer object.
bool isRenderable(PixelFormat format);

} // namespace GLPixelFormats
} // namespace Zorv

#endif
