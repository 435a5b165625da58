/**
 * @file
 * @brief Image codecs backed by FreeImage: one per file extension FreeImage handles (except DDS).
 */
#ifndef ZORV_FREEIMAGECODEC_H
#define ZORV_FREEIMAGECODEC_H

#include <vector>

#include "ZorvCodec.h"

namespace Zorv {

/**
 * @brief Decodes and encodes one FreeImage format, registered under one of its extensions.
 */
class ZORV_EXPORT FreeImageCodec : public ImageCodec {
public:
    /// @param freeImageType the FreeImage format number served.
    FreeImageCodec(const String& type, unsigned int freeImageType);
    ~FreeImageCodec() override;

    DataStreamPtr code(MemoryDataStreamPtr& input, CodecDataPtr& data) const override;
    void codeToFile(MemoryDataStreamPtr& input, const String& fileName, CodecDataPtr& data) const override;
    DecodeResult decode(DataStreamPtr& input) const override;
    String getType() const override { return mType; }
    String magicNumberToFileExt(const char* magic, size_t length) const override;

    /// Initialises FreeImage and registers one codec per extension that has no codec yet.
    static void startup();
    /// Deinitialises FreeImage, then unregisters and deletes the codecs.
    static void shutdown();

private:
    /// Builds a FreeImage bitmap from the image bytes; the caller unloads it.
    void* encode(MemoryDataStreamPtr& input, CodecDataPtr& data) const;

    String mType;
    unsigned int mFreeImageType;

    static std::vector<FreeImageCodec*> msCodecList;
};

} // namespace Zorv

#endif
