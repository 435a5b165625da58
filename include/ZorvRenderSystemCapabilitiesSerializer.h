/**
 * @file ZorvRenderSystemCapabilitiesSerializer.h
 * @brief Reads and writes ".rendercaps" capability set files.
 */
#ifndef ZORV_RENDERSYSTEMCAPABILITIESSERIALIZER_H
#define ZORV_RENDERSYSTEMCAPABILITIESSERIALIZER_H

#include "ZorvDataStream.h"
#include "ZorvPrerequisites.h"
#include "ZorvRenderSystemCapabilities.h"

#include <map>
#include <utility>
#include <vector>

namespace Zorv {

/**
 * @brief Parses ".rendercaps" documents into capability sets and writes sets back.
 *
 * A document holds any number of sets:
 * @code
 * render_system_capabilities "Reduced"
 * {
 *     device_name Some Device
 *     num_texture_units 4
 *     hwstencil true
 *     shader_profile arbvp1
 * }
 * @endcode
 * Parsed sets are handed to the `RenderSystemCapabilitiesManager` (which must exist while
 * parsing). Problems are logged ("Error in .rendercaps ..."); parsing never throws.
 */
class ZORV_EXPORT RenderSystemCapabilitiesSerializer {
public:
    /// What the value of a keyword is.
    enum CapabilityKeywordType {
        UNDEFINED_CAPABILITY_TYPE = 0,
        SET_STRING_METHOD = 1,
        SET_INT_METHOD = 2,
        SET_BOOL_METHOD = 3,
        SET_REAL_METHOD = 4,
        SET_CAPABILITY_ENUM_BOOL = 5,
        ADD_SHADER_PROFILE_STRING = 6
    };

    RenderSystemCapabilitiesSerializer();
    virtual ~RenderSystemCapabilitiesSerializer() = default;

    /**
     * @brief Writes one set to a file (truncating it).
     *
     * A file that cannot be created writes nothing; the failure is logged as an error.
     */
    void writeScript(const RenderSystemCapabilities* caps, const String& name, const String& filename);

    /// Reads every set of a stream and registers each with the capabilities manager.
    void parseScript(DataStreamPtr& stream);

protected:
    typedef void (RenderSystemCapabilities::*SetStringMethod)(const String&);
    typedef void (RenderSystemCapabilities::*SetIntMethod)(ushort);
    typedef void (RenderSystemCapabilities::*SetBoolMethod)(bool);
    typedef void (RenderSystemCapabilities::*SetRealMethod)(Real);
    typedef std::vector<std::pair<String, int>> CapabilitiesLinesList;

    void addKeywordType(const String& keyword, CapabilityKeywordType type) { mKeywordTypeMap[keyword] = type; }
    CapabilityKeywordType getKeywordType(const String& keyword) const;
    void addCapabilitiesMapping(const String& name, Capabilities cap) { mCapabilitiesMap[name] = cap; }

    /// Applies the collected body lines of one set to `mCurrentCapabilities`.
    void parseCapabilitiesLines(CapabilitiesLinesList& lines);
    /// Logs a parse problem with the stream name and, when a line is current, its number.
    void logParseError(const String& error) const;

    std::map<String, CapabilityKeywordType> mKeywordTypeMap;
    std::map<String, SetStringMethod> mSetStringMethodDispatchTable;
    std::map<String, SetIntMethod> mSetIntMethodDispatchTable;
    std::map<String, SetBoolMethod> mSetBoolMethodDispatchTable;
    std::map<String, SetRealMethod> mSetRealMethodDispatchTable;
    std::map<String, Capabilities> mCapabilitiesMap;

    // Parse state, valid only inside parseScript.
    RenderSystemCapabilities* mCurrentCapabilities = nullptr;
    const String* mCurrentLine = nullptr;
    int mCurrentLineNumber = 0;
    DataStreamPtr* mCurrentStream = nullptr;
};

} // namespace Zorv

#endif
