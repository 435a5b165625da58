/*
 * Adapts FreeImage to the engine's codec interface, registering one codec per file extension that
 * still lacks one. Decoding checks the size the header claims, loads the bitmap, reduces it to a
 * layout the engine has a pixel format for and copies the rows out top-down. Saving runs the other
 * way: encode picks a format FreeImage can store, converts the pixels and builds a bitmap, which
 * codeToFile and code then write. Both writers bracket the FreeImage call with beginSave and
 * endSave, which share two globals with the message callback. startup must run before the codecs
 * are used, and shutdown undoes it.
 */
#include "ZorvFreeImageCodec.h"

#include <FreeImage.h>

#include <cstring>

#include "ZorvException.h"
#include "ZorvImage.h"
#include "ZorvLogManager.h"
#include "ZorvPixelBox.h"
#include "ZorvStringUtil.h"

namespace Zorv {

// Owns the codecs created by startup. Being non-empty also serves as the "already started" flag
// for startup and shutdown.
std::vector<FreeImageCodec*> FreeImageCodec::msCodecList;

namespace {

// While saving, FreeImage's messages become the exception raised once it returns: throwing from
// inside its callback would unwind through library frames that hold their own allocations.
bool gSaving = false;
// One state for all codecs, so saves must not overlap: a message raised during another codec's
// save would land here too.
String gSaveError;

// Only the first message of a save is kept, so a follow-up message does not replace the initial
// one. Outside a save the text goes to the log, or is dropped when no log manager exists.
void freeImageMessage(FREE_IMAGE_FORMAT fif, const char* message) {
    const String text = message ? message : "";
    if (gSaving) {
        if (gSaveError.empty()) gSaveError = text;
        return;
    }
    LogManager* log = LogManager::getSingletonPtr();
    if (!log) return;
    String line = "FreeImage error: '" + text + "'";
    if (fif != FIF_UNKNOWN) {
        if (const char* name = FreeImage_GetFormatFromFIF(fif)) line += String(" when loading format ") + name;
    }
    log->logMessage(line, MESSAGE_NORMAL);
}

// Sole owner of a bitmap, so that each throw in decode and endSave still unloads it. Null is
// allowed and means there is nothing to free. Copying is deleted because two guards would unload
// the same bitmap.
struct BitmapGuard {
    FIBITMAP* dib;
    explicit BitmapGuard(FIBITMAP* d) : dib(d) {}
    ~BitmapGuard() {
        if (dib) FreeImage_Unload(dib);
    }
    // The argument is evaluated before the old bitmap is unloaded, so a conversion of the held
    // bitmap can be passed directly. If that conversion returns null, the guard ends up empty and
    // the caller must test dib.
    void reset(FIBITMAP* d) {
        if (dib) FreeImage_Unload(dib);
        dib = d;
    }
    BitmapGuard(const BitmapGuard&) = delete;
    BitmapGuard& operator=(const BitmapGuard&) = delete;
};

// Closes the FreeImage memory handle. A buffer the caller supplied to FreeImage_OpenMemory is only
// wrapped, so it stays the caller's to free and must outlive the guard.
struct MemoryGuard {
    FIMEMORY* mem;
    explicit MemoryGuard(FIMEMORY* m) : mem(m) {}
    ~MemoryGuard() {
        if (mem) FreeImage_CloseMemory(mem);
    }
    MemoryGuard(const MemoryGuard&) = delete;
    MemoryGuard& operator=(const MemoryGuard&) = delete;
};

void beginSave() {
    gSaving = true;
    gSaveError.clear();
}

// Any message collected since beginSave fails the save, even when FreeImage returned success; its
// text is preferred over the generic one. Both globals are reset before throwing so that the next
// save and later log messages start fresh.
void endSave(bool ok, const String& what) {
    gSaving = false;
    if (!gSaveError.empty()) {
        const String message = gSaveError;
        gSaveError.clear();
        ZORV_EXCEPT(Exception::ERR_CANNOT_WRITE_FILE, message, "FreeImageCodec::save");
    }
    if (!ok) {
        ZORV_EXCEPT(Exception::ERR_CANNOT_WRITE_FILE, "FreeImageCodec::save: FreeImage could not write " + what,
                    "FreeImageCodec::save");
    }
}

void checkDescribedSize(FREE_IMAGE_FORMAT fif, FIMEMORY* mem, size_t fileSize) {
    // FreeImage allocates the whole bitmap a header describes before it reads a pixel, so a few
    // bytes can ask for gigabytes. The header is read alone first (where the format allows it) and
    // held against what a file of this size can expand to: beyond deflate's bound (PNG), with room
    // for small files of very compressible formats.
    BitmapGuard header(FreeImage_LoadFromMemory(fif, mem, FIF_LOAD_NOPIXELS));
    // The header read moved the stream position, and the full load in decode starts from wherever
    // the stream stands.
    FreeImage_SeekMemory(mem, 0, SEEK_SET);
    if (!header.dib) return; // the full load reports the error
    // Widening the first factor makes the whole product 64-bit. 65536 x 65536 at 32 bits per pixel
    // is 17179869184 bytes, but would wrap to 0 in 32-bit arithmetic.
    const uint64 described =
        uint64(FreeImage_GetWidth(header.dib)) * FreeImage_GetHeight(header.dib) * FreeImage_GetBPP(header.dib) / 8;
    // A 1000-byte file may describe up to 8388608 + 1100000 = 9488608 bytes: 1500 x 1500 at 24
    // bits (6750000) passes, 2000 x 2000 (12000000) is rejected.
    const uint64 possible = (uint64(8) << 20) + uint64(fileSize) * 1100;
    if (described > possible) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "FreeImageCodec::decode: the header describes a " + std::to_string(FreeImage_GetWidth(header.dib)) +
                        " x " + std::to_string(FreeImage_GetHeight(header.dib)) + " image of " +
                        std::to_string(described) + " bytes, more than a file of " + std::to_string(fileSize) +
                        " bytes can hold",
                    "FreeImageCodec::decode");
    }
}

} // namespace

FreeImageCodec::FreeImageCodec(const String& type, unsigned int freeImageType)
    : mType(type), mFreeImageType(freeImageType) {}

FreeImageCodec::~FreeImageCodec() = default;

void FreeImageCodec::startup() {
    if (!msCodecList.empty()) return;
    FreeImage_Initialise(FALSE);
    LogManager* log = LogManager::getSingletonPtr();
    if (log) {
        log->logMessage(String("FreeImage version: ") + FreeImage_GetVersion(), MESSAGE_NORMAL);
        log->logMessage(FreeImage_GetCopyrightMessage(), MESSAGE_NORMAL);
    }
    String seen;
    for (int i = 0; i < FreeImage_GetFIFCount(); ++i) {
        if (i == FIF_DDS) continue; // the engine's own codec reads and writes DDS
        const char* list = FreeImage_GetFIFExtensionList(FREE_IMAGE_FORMAT(i));
        if (!list) continue;
        for (String ext : StringUtil::split(list, ",")) {
            StringUtil::trim(ext);
            StringUtil::toLowerCase(ext);
            if (ext.empty()) continue;
            if (!seen.empty()) seen += ",";
            seen += ext;
            // The first codec for an extension wins, whether it was registered elsewhere or by an
            // earlier FreeImage format in this loop. The extension is still listed in the log
            // line.
            if (Codec::isCodecRegistered(ext)) continue;
            auto* codec = new FreeImageCodec(ext, unsigned(i));
            msCodecList.push_back(codec);
            Codec::registerCodec(codec);
        }
    }
    if (log) log->logMessage("Supported formats: " + seen, MESSAGE_NORMAL);
    // Installed last, so messages FreeImage emits during the registration above do not reach this
    // callback.
    FreeImage_SetOutputMessage(freeImageMessage);
}

void FreeImageCodec::shutdown() {
    if (msCodecList.empty()) return;
    FreeImage_DeInitialise();
    for (FreeImageCodec* codec : msCodecList) {
        // Unregistered before deletion so the registry does not keep a pointer to a freed codec.
        Codec::unRegisterCodec(codec);
        delete codec;
    }
    msCodecList.clear();
}

String FreeImageCodec::magicNumberToFileExt(const char* magic, size_t length) const {
    if (!magic || length == 0) return String();
    FIMEMORY* mem = FreeImage_OpenMemory(reinterpret_cast<BYTE*>(const_cast<char*>(magic)), DWORD(length));
    MemoryGuard guard(mem);
    const FREE_IMAGE_FORMAT fif = FreeImage_GetFileTypeFromMemory(mem, int(length));
    if (fif == FIF_UNKNOWN) return String();
    String name = FreeImage_GetFormatFromFIF(fif);
    StringUtil::toLowerCase(name);
    // Some format names ("pgmraw", "exr" variants) are not extensions: answer one that has a codec.
    if (!Codec::isCodecRegistered(name)) {
        if (const char* list = FreeImage_GetFIFExtensionList(fif)) {
            for (String ext : StringUtil::split(list, ",")) {
                StringUtil::trim(ext);
                StringUtil::toLowerCase(ext);
                if (Codec::isCodecRegistered(ext)) return ext;
            }
        }
    }
    // Reached with a registered name, or with an unregistered one when none of the format's
    // extensions has a codec either; the caller may therefore get a name no codec answers to.
    return name;
}

Codec::DecodeResult FreeImageCodec::decode(DataStreamPtr& input) const {
    // Declared before the guards and so destroyed after them, because the FreeImage memory handle
    // reads straight from this buffer.
    MemoryDataStream bytes(input, true, true);
    FIMEMORY* mem = FreeImage_OpenMemory(bytes.getPtr(), DWORD(bytes.size()));
    MemoryGuard memGuard(mem);
    checkDescribedSize(FREE_IMAGE_FORMAT(mFreeImageType), mem, bytes.size());
    BitmapGuard fib(FreeImage_LoadFromMemory(FREE_IMAGE_FORMAT(mFreeImageType), mem, 0));
    if (!fib.dib) {
        ZORV_EXCEPT(Exception::ERR_INTERNAL, "Error decoding image", "FreeImageCodec::decode");
    }

    auto* data = new ImageData();
    // Takes ownership at once, so the throws below release the description. The raw pointer stays
    // in use for the ImageData fields.
    CodecDataPtr dataPtr(data);
    data->depth = 1;
    data->numMipmaps = 0;
    data->flags = 0;

    switch (FreeImage_GetImageType(fib.dib)) {
    case FIT_BITMAP: {
        const FREE_IMAGE_COLOR_TYPE colourType = FreeImage_GetColorType(fib.dib);
        // Greyscale of any depth becomes 8 bits with 0 as black, which also turns white-is-zero
        // images the right way round for PF_L8.
        if (colourType == FIC_MINISWHITE || colourType == FIC_MINISBLACK) {
            fib.reset(FreeImage_ConvertToGreyscale(fib.dib));
        } else if (colourType == FIC_PALETTE || colourType == FIC_CMYK || FreeImage_GetBPP(fib.dib) < 8) {
            // Palette indexes mean nothing without their palette, and the engine format carries
            // none, so the colours are expanded into the pixels.
            fib.reset(FreeImage_ConvertTo24Bits(fib.dib));
        }
        if (!fib.dib) {
            ZORV_EXCEPT(Exception::ERR_INTERNAL, "Error decoding image", "FreeImageCodec::decode");
        }
        switch (FreeImage_GetBPP(fib.dib)) {
        case 8: data->format = PF_L8; break;
        // Two 16-bit layouts share this depth and differ in the green field: 0x7E0 covers bits 5
        // to 10, six bits, which is 5-6-5. Other masks are taken as 5-5-5 with a top bit.
        case 16: data->format = FreeImage_GetGreenMask(fib.dib) == 0x7E0 ? PF_R5G6B5 : PF_A1R5G5B5; break;
        case 24: data->format = PF_R8G8B8; break;
        case 32: data->format = PF_A8R8G8B8; break;
        default:
            ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Unknown or unsupported image format", "FreeImageCodec::decode");
        }
        break;
    }
    case FIT_UINT16:
    case FIT_INT16: data->format = PF_L16; break;
    case FIT_FLOAT: data->format = PF_FLOAT32_R; break;
    case FIT_RGB16: data->format = PF_SHORT_RGB; break;
    case FIT_RGBA16: data->format = PF_SHORT_RGBA; break;
    case FIT_RGBF: data->format = PF_FLOAT32_RGB; break;
    case FIT_RGBAF: data->format = PF_FLOAT32_RGBA; break;
    default:
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Unknown or unsupported image format", "FreeImageCodec::decode");
    }

    data->width = FreeImage_GetWidth(fib.dib);
    data->height = FreeImage_GetHeight(fib.dib);
    // Output rows are packed tightly, while FreeImage pads scan lines to 4 bytes: a 24-bit row 3
    // pixels wide holds 9 bytes but occupies 12. Hence the copy goes row by row, and only rowBytes
    // of each.
    const size_t rowBytes = size_t(data->width) * PixelUtil::getNumElemBytes(data->format);
    data->size = rowBytes * data->height;
    MemoryDataStreamPtr output(new MemoryDataStream(data->size));
    // FreeImage stores rows bottom-up; images here run top-down.
    uchar* dest = output->getPtr();
    for (uint32 y = 0; y < data->height; ++y) {
        std::memcpy(dest + size_t(y) * rowBytes, FreeImage_GetScanLine(fib.dib, int(data->height - 1 - y)), rowBytes);
    }
    return DecodeResult(output, dataPtr);
}

// Returns a new FIBITMAP that the caller must unload; both callers put it in a BitmapGuard.
// codecData must really be an ImageData, since the cast is unchecked.
void* FreeImageCodec::encode(MemoryDataStreamPtr& input, CodecDataPtr& codecData) const {
    const auto* data = static_cast<const ImageData*>(codecData.get());
    const auto fif = FREE_IMAGE_FORMAT(mFreeImageType);
    // The format the pixels are stored in. It must always match the layout of the FreeImage type
    // chosen beside it, because rows are copied byte for byte at the end.
    PixelFormat writable = data->format;
    FREE_IMAGE_TYPE type;
    // Compared below with numeric enum values, so renumbering PixelFormat changes which formats
    // take the bitmap branch.
    const int f = int(data->format);
    if (data->format == PF_L8 || data->format == PF_A8) {
        type = FIT_BITMAP;
    } else if (data->format == PF_L16) {
        type = FIT_UINT16;
    } else if ((f >= 4 && f <= 16) || (f >= 26 && f <= 28) || f == 31) {
        type = FIT_BITMAP;
        // Alpha survives only if the source has it and the file format can export 32 bits;
        // otherwise the pixels are reduced to 24-bit colour.
        writable = PixelUtil::hasAlpha(data->format) && FreeImage_FIFSupportsExportBPP(fif, 32) ? PF_A8R8G8B8
                                                                                               : PF_R8G8B8;
    } else if (data->format == PF_FLOAT16_RGB || data->format == PF_FLOAT32_RGB || data->format == PF_FLOAT16_GR ||
               data->format == PF_FLOAT32_GR) {
        type = FIT_RGBF;
        // FreeImage has no half-float or two-channel float type, so these widen to three 32-bit
        // floats.
        writable = PF_FLOAT32_RGB;
    } else if (data->format == PF_FLOAT16_RGBA || data->format == PF_FLOAT32_RGBA) {
        type = FIT_RGBAF;
        writable = PF_FLOAT32_RGBA;
    } else if (data->format == PF_SHORT_RGBA) {
        type = FIT_RGBA16;
    } else if (data->format == PF_FLOAT16_R || data->format == PF_FLOAT32_R) {
        type = FIT_FLOAT;
        writable = PF_FLOAT32_R;
    } else if (data->format == PF_SHORT_GR || data->format == PF_SHORT_RGB) {
        type = FIT_RGB16;
        writable = PF_SHORT_RGB;
    } else {
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Invalid image format", "FreeImageCodec::encode");
    }
    if (type == FIT_BITMAP && writable == PF_A8R8G8B8 && !FreeImage_FIFSupportsExportBPP(fif, 32)) {
        writable = PF_R8G8B8;
    }
    if (type == FIT_RGBAF && !FreeImage_FIFSupportsExportType(fif, FIT_RGBAF)) {
        // Falls back to three channels, dropping alpha, when the file format cannot store four
        // floats.
        type = FIT_RGBF;
        writable = PF_FLOAT32_RGB;
    }

    // Measured in the source format, since that is what the input holds before conversion. A
    // larger buffer is accepted and its tail ignored.
    const size_t needed = PixelUtil::getMemorySize(data->width, data->height, 1, data->format);
    if (data->width == 0 || data->height == 0 || input->size() < needed) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "FreeImageCodec::encode: " + std::to_string(data->width) + " x " + std::to_string(data->height) +
                        " " + PixelUtil::getFormatName(data->format) + " needs " + std::to_string(needed) +
                        " bytes but " + std::to_string(input->size()) + " were given",
                    "FreeImageCodec::encode");
    }

    const uchar* src = input->getPtr();
    // Lives at function scope because src may point into it until the rows are copied.
    std::vector<uchar> converted;
    if (writable != data->format) {
        converted.resize(PixelUtil::getMemorySize(data->width, data->height, 1, writable));
        PixelUtil::bulkPixelConversion(
            PixelBox(data->width, data->height, 1, data->format, const_cast<uchar*>(src)),
            PixelBox(data->width, data->height, 1, writable, converted.data()));
        src = converted.data();
    }

    const int bpp = int(PixelUtil::getNumElemBits(writable));
    FIBITMAP* dib = FreeImage_AllocateT(type, int(data->width), int(data->height), bpp, FI_RGBA_RED_MASK,
                                        FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
    if (!dib) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "FreeImage_AllocateT failed - possibly out of memory. ",
                    "encode");
    }
    // Pixels of an 8-bit bitmap are palette indexes, so an identity ramp makes a stored 128 read
    // as grey 128. PF_A8 data is written as grey the same way.
    if (type == FIT_BITMAP && bpp == 8) {
        RGBQUAD* palette = FreeImage_GetPalette(dib);
        for (int i = 0; i < 256; ++i) {
            palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = BYTE(i);
            palette[i].rgbReserved = 0;
        }
    }
    const size_t rowBytes = size_t(data->width) * PixelUtil::getNumElemBytes(writable);
    for (uint32 y = 0; y < data->height; ++y) {
        std::memcpy(FreeImage_GetScanLine(dib, int(data->height - 1 - y)), src + size_t(y) * rowBytes, rowBytes);
    }
    return dib;
}

void FreeImageCodec::codeToFile(MemoryDataStreamPtr& input, const String& fileName, CodecDataPtr& data) const {
    // encode runs before beginSave, so an exception from it cannot leave the saving flag set.
    BitmapGuard dib(static_cast<FIBITMAP*>(encode(input, data)));
    beginSave();
    const BOOL ok = FreeImage_Save(FREE_IMAGE_FORMAT(mFreeImageType), dib.dib, fileName.c_str(), 0);
    endSave(ok != FALSE, "'" + fileName + "'");
}

DataStreamPtr FreeImageCodec::code(MemoryDataStreamPtr& input, CodecDataPtr& data) const {
    BitmapGuard dib(static_cast<FIBITMAP*>(encode(input, data)));
    MemoryGuard mem(FreeImage_OpenMemory());
    beginSave();
    const BOOL ok = FreeImage_SaveToMemory(FREE_IMAGE_FORMAT(mFreeImageType), dib.dib, mem.mem, 0);
    endSave(ok != FALSE, "a ." + mType + " image to memory");
    BYTE* bytes = nullptr;
    DWORD size = 0;
    // Yields a pointer into the stream's own buffer, valid only until mem closes it, so the bytes
    // are copied into the returned stream.
    FreeImage_AcquireMemory(mem.mem, &bytes, &size);
    MemoryDataStreamPtr output(new MemoryDataStream(size));
    std::memcpy(output->getPtr(), bytes, size);
    return output;
}

} // namespace Zorv
