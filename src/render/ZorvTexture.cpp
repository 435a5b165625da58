/*
 * Moves pixel data from images into a texture's hardware buffers and back out again. loadImage and
 * loadRawData both end in _loadImages, which takes the size from the first image, settles the
 * format and mipmap count, has the buffers made, and then blits each level and face into them. The
 * mInternalResourcesCreated flag ties creating and freeing the buffers together, so repeated calls
 * of either do no harm. readSourceImages fetches the images in the shape _loadImages expects: one
 * image, or six in face order.
 */
#include "ZorvTexture.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "ZorvDataStream.h"
#include "ZorvException.h"
#include "ZorvLogManager.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvResourceManager.h"
#include "ZorvStringConverter.h"
#include "ZorvStringUtil.h"

namespace Zorv {

namespace {

// Does nothing when no log manager exists, so textures can be loaded without one.
void logLine(const String& text) {
    if (LogManager* lm = LogManager::getSingletonPtr()) lm->logMessage(text, MESSAGE_NORMAL);
}

// Gamma scales the first three bytes of a pixel, which are colour only in these formats.
bool gammaApplies(PixelFormat format) {
    switch (format) {
    case PF_R8G8B8:
    case PF_B8G8R8:
    case PF_A8R8G8B8:
    case PF_A8B8G8R8:
    case PF_X8R8G8B8:
    case PF_X8B8G8R8:
        return true;
    default:
        return false;
    }
}

// Extent of the next mipmap level, held at 1: 5 gives 2, 2 gives 1, and 1 stays 1.
uint32 halved(uint32 v) { return v > 1 ? v / 2 : 1; }

} // namespace

Texture::Texture(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group,
                 bool isManual, ManualResourceLoader* loader)
    : Resource(creator, name, handle, group, isManual, loader) {}

Texture::~Texture() = default;

void Texture::createInternalResources() {
    if (mInternalResourcesCreated) return;
    createInternalResourcesImpl();
    // Set only after the Impl has returned. If it throws, the flag stays false, so a later call
    // tries again, but freeInternalResources will then do nothing; the Impl has to undo its own
    // partial work.
    mInternalResourcesCreated = true;
}

void Texture::freeInternalResources() {
    if (!mInternalResourcesCreated) return;
    freeInternalResourcesImpl();
    mInternalResourcesCreated = false;
}

void Texture::unloadImpl() { freeInternalResources(); }

// Counts the base level of each face and no further mipmaps. A 64x64x1 cube map with 4 bytes per
// pixel gives 6 * 16384 = 98304.
size_t Texture::calculateSize() const {
    return getNumFaces() * PixelUtil::getMemorySize(mWidth, mHeight, mDepth, mFormat);
}

size_t Texture::getNumFaces() const { return mTextureType == TEX_TYPE_CUBE_MAP ? 6 : 1; }

// Sets the desired format too, so a later load converts to pf. With PF_UNKNOWN the load picks the
// format from the image instead.
void Texture::setFormat(PixelFormat pf) { mFormat = mDesiredFormat = mSrcFormat = pf; }

bool Texture::hasAlpha() const { return PixelUtil::hasAlpha(mFormat); }

void Texture::getCustomAttribute(const String&, void*) {}

void Texture::loadImage(const Image& img) {
    const LoadingState old = mLoadingState;
    // In any other state the call returns without an error and the image is ignored, so a loaded
    // texture has to be unloaded before it can take new pixels.
    if (old != LS_UNLOADED && old != LS_PREPARED) return;
    mLoadingState = LS_LOADING;
    try {
        _loadImages(ConstImagePtrList{&img});
    } catch (...) {
        // Going back to the old state lets the caller try the load again after handling the
        // exception.
        mLoadingState = old;
        throw;
    }
    mLoadingState = LS_LOADED;
    _dirtyState();
    if (mCreator) mCreator->_notifyResourceLoaded(this);
}

void Texture::loadRawData(DataStreamPtr& stream, ushort width, ushort height, PixelFormat format) {
    Image img;
    // Describes the stream as a single face of depth 1 with no mipmaps beyond the base. The stream
    // is handed over before loadImage looks at the loading state.
    img.loadRawData(stream, width, height, 1, format, 1, 0);
    loadImage(img);
}

void Texture::_loadImages(const ConstImagePtrList& images) {
    if (images.empty())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Cannot load empty vector of images", "Texture::loadImages");
    const Image& first = *images[0];

    // The first image decides the size and source format for the whole texture, even when each
    // face comes from its own image.
    mSrcWidth = mWidth = first.getWidth();
    mSrcHeight = mHeight = first.getHeight();
    mSrcDepth = mDepth = first.getDepth();
    mSrcFormat = first.getFormat();
    // Done before the format is chosen below, so that the choice starts from an alpha format.
    if (mTreatLuminanceAsAlpha && mSrcFormat == PF_L8) mSrcFormat = PF_A8;
    if (mDesiredFormat != PF_UNKNOWN)
        mFormat = mDesiredFormat;
    else
        mFormat = PixelUtil::getFormatForBitDepths(mSrcFormat, mDesiredIntegerBitDepth, mDesiredFloatBitDepth);

    // Counts the levels after the base one. An image that brings its own levels overrides the
    // requested count and turns automatic mipmaps off, so that its levels are the ones used.
    const size_t imageMips = first.getNumMipmaps();
    if (imageMips > 0) {
        mNumMipmaps = mNumRequestedMipmaps = imageMips;
        mUsage &= ~TU_AUTOMIPMAP;
    }

    // Buffers made here for a load that then fails are released again, so that a later load
    // makes them anew for its own images.
    const bool createdHere = !mInternalResourcesCreated;
    try {
        createInternalResources();

        const bool multiImage = images.size() > 1;
        // Several images supply one face each, while a single image may carry them all. The
        // smaller number wins: six images for a one-face texture upload one face, and a one-face
        // image for a cube map fills only face 0.
        const size_t faces = std::min(multiImage ? images.size() : first.getNumFaces(), getNumFaces());

        if (mCreator && mCreator->getVerbose()) {
            String line = "Texture: " + mName + ": Loading " + StringConverter::toString(faces) + " faces" + "(" +
                          PixelUtil::getFormatName(first.getFormat()) + "," + StringConverter::toString(mWidth) + "x" +
                          StringConverter::toString(mHeight) + "x" + StringConverter::toString(mDepth) + ") with ";
            if (!(mMipmapsHardwareGenerated && mNumMipmaps == 0)) line += StringConverter::toString(mNumMipmaps);
            if (mUsage & TU_AUTOMIPMAP) {
                if (mMipmapsHardwareGenerated) line += " hardware";
                line += " generated mipmaps";
            } else {
                line += " custom mipmaps";
            }
            line += multiImage ? " from multiple Images." : " from Image.";
            // Asks the buffer itself, because its real format and size may differ from what was
            // requested. This needs the buffers created above.
            HardwarePixelBufferSharedPtr buf = getBuffer(0, 0);
            line += " Internal format is " + PixelUtil::getFormatName(buf->getFormat()) + "," +
                    StringConverter::toString(buf->getWidth()) + "x" + StringConverter::toString(buf->getHeight()) +
                    "x" + StringConverter::toString(buf->getDepth()) + ".";
            logLine(line);
        }

        // The render system may have given the texture fewer levels than the image carries.
        const size_t levels = std::min(imageMips, mNumMipmaps);
        bool gammaSkipLogged = false;
        std::vector<uchar> gammaBuffer;
        // Level 0 is the base and levels counts those after it, so levels = 3 makes four passes.
        for (size_t level = 0; level <= levels; ++level) {
            for (size_t face = 0; face < faces; ++face) {
                PixelBox src = multiImage ? images[face]->getPixelBox(0, level) : first.getPixelBox(face, level);
                // Each face keeps its own image's format (the upload converts it); only the
                // luminance-as-alpha reading, which keeps the pixel size, is applied per image.
                if (mTreatLuminanceAsAlpha && src.format == PF_L8) src.format = PF_A8;
                if (mGamma != 1.0f) {
                    if (gammaApplies(src.format)) {
                        const size_t size = PixelUtil::getMemorySize(src.getWidth(), src.getHeight(),
                                                                     src.getDepth(), src.format);
                        // The images are const, so gamma is applied to a copy and src is pointed
                        // at it. The buffer is declared outside the loops to reuse its memory, and
                        // must stay unchanged until the blit below has read it.
                        gammaBuffer.assign(static_cast<const uchar*>(src.data),
                                           static_cast<const uchar*>(src.data) + size);
                        Image::applyGamma(gammaBuffer.data(), mGamma, size,
                                          static_cast<uchar>(PixelUtil::getNumElemBits(src.format)));
                        src.data = gammaBuffer.data();
                    } else if (!gammaSkipLogged) {
                        logLine("Texture: " + mName + ": gamma " + StringConverter::toString(mGamma) +
                                " not applied to " + PixelUtil::getFormatName(src.format) +
                                " pixels, whose first bytes are not 8-bit colour");
                        gammaSkipLogged = true;
                    }
                }
                getBuffer(face, level)->blitFromMemory(src);
            }
        }
        // Like calculateSize, but with the number of faces uploaded rather than the number the
        // texture type has.
        mSize = faces * PixelUtil::getMemorySize(mWidth, mHeight, mDepth, mFormat);
    } catch (...) {
        if (createdHere) {
            // An error during the clean-up is dropped so that the caller gets the one that made
            // the load fail.
            try {
                freeInternalResources();
            } catch (...) {
            }
        }
        throw;
    }
}

void Texture::copyToTexture(TexturePtr& target) {
    if (target->getNumFaces() != getNumFaces())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Texture types must match", "Texture::copyToTexture");
    size_t levels = std::min(getNumMipmaps(), target->getNumMipmaps());
    // If either side generates its own mipmaps, only level 0 is copied.
    if ((mUsage & TU_AUTOMIPMAP) || (target->getUsage() & TU_AUTOMIPMAP)) levels = 0;
    for (size_t face = 0; face < getNumFaces(); ++face)
        for (size_t level = 0; level <= levels; ++level) target->getBuffer(face, level)->blit(getBuffer(face, level));
}

void Texture::convertToImage(Image& destImage, bool includeMipMaps) {
    const size_t levels = includeMipMaps ? getNumMipmaps() + 1 : 1;
    const size_t faces = getNumFaces();
    // The image is laid out face by face, each with its levels from largest to smallest. A 4x4
    // face with 4 bytes per pixel and two further levels takes 64 + 16 + 4 = 84 bytes. The size
    // takes the number of levels after the base, hence levels - 1.
    const size_t size = Image::calculateSize(levels - 1, faces, mWidth, mHeight, mDepth, mFormat);
    std::unique_ptr<uchar[]> data(new uchar[size]);
    uchar* out = data.get();
    for (size_t face = 0; face < faces; ++face) {
        uint32 w = mWidth, h = mHeight, d = mDepth;
        for (size_t level = 0; level < levels; ++level) {
            PixelBox box(w, h, d, mFormat, out);
            getBuffer(face, level)->blitToMemory(box);
            out += PixelUtil::getMemorySize(w, h, d, mFormat);
            w = halved(w);
            h = halved(h);
            d = halved(d);
        }
    }
    destImage.loadDynamicImage(data.get(), mWidth, mHeight, mDepth, mFormat, true, faces, levels - 1);
    // destImage owns the array from here on. Giving it up only after loadDynamicImage has returned
    // means a throw there still frees it.
    data.release();
}

void Texture::readSourceImages(std::vector<Image>& images) const {
    images.clear();
    ResourceGroupManager& rgm = ResourceGroupManager::getSingleton();
    // A cube map may also be one file under its own name. Only when the group has no such file are
    // six separate faces read.
    if (mTextureType != TEX_TYPE_CUBE_MAP || rgm.resourceExists(mGroup, mName)) {
        images.resize(1);
        images[0].load(mName, mGroup);
        return;
    }
    // The order matters: the position in this list becomes the face index in _loadImages.
    static const char* const kFaceSuffixes[6] = {"_rt", "_lf", "_up", "_dn", "_fr", "_bk"};
    // The suffix goes before the extension: "sky.jpg" becomes "sky_rt.jpg", and "sky" becomes
    // "sky_rt".
    const size_t dot = mName.find_last_of('.');
    const String base = dot == String::npos ? mName : mName.substr(0, dot);
    const String ext = dot == String::npos ? String() : mName.substr(dot);
    images.resize(6);
    for (size_t face = 0; face < 6; ++face) images[face].load(base + kFaceSuffixes[face] + ext, mGroup);
}

String Texture::getSourceFileType() const {
    const size_t dot = mName.find_last_of('.');
    // "Wall.PNG" gives "png" without opening anything. A name with no dot, or one that ends in a
    // dot, goes on to have its type read from the file's first bytes.
    if (dot != String::npos && dot + 1 < mName.size()) {
        String ext = mName.substr(dot + 1);
        StringUtil::toLowerCase(ext);
        return ext;
    }
    ResourceGroupManager* rgm = ResourceGroupManager::getSingletonPtr();
    if (!rgm) return String();
    // A failed open gives a null stream instead of an exception, so that the next name can be
    // tried. If no name opens, the result is an empty string.
    auto tryOpen = [&](const String& name) {
        DataStreamPtr stream;
        try {
            stream = rgm->openResource(name, mGroup, true, nullptr);
        } catch (const Exception&) {
        }
        return stream;
    };
    DataStreamPtr stream = tryOpen(mName);
    if (stream.isNull() && mTextureType == TEX_TYPE_CUBE_MAP) stream = tryOpen(mName + "_rt");
    if (stream.isNull()) return String();
    return Image::getFileExtFromMagic(stream);
}

} // namespace Zorv
