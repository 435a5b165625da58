/*
 * Converts between RenderSystemCapabilities objects and the brace-delimited .rendercaps text. The
 * constructor fills tables that map a keyword to a value type and then to a setter or capability.
 * parseScript walks a stream line by line, buffers the body of a set and hands it to
 * parseCapabilitiesLines at the closing brace, which applies the lines through those tables.
 * writeScript emits the same keywords, so its output can be read back. The mCurrent members carry
 * the position and the object being filled from parseScript to its helpers and logParseError, so
 * they have meaning only during a parse.
 */
#include "ZorvRenderSystemCapabilitiesSerializer.h"

#include <fstream>
#include <memory>

#include "ZorvLogManager.h"
#include "ZorvRenderSystemCapabilitiesManager.h"
#include "ZorvStringConverter.h"
#include "ZorvStringUtil.h"

namespace Zorv {

namespace {

// Drops the message when no LogManager exists, so the serializer also works in a program that has
// not set up logging.
void logLine(const String& text, LogMessageLevel lml = MESSAGE_NORMAL) {
    if (LogManager* lm = LogManager::getSingletonPtr()) lm->logMessage(text, lml);
}

// Looks at the first token only: "// vbo true" is a comment, while in "vbo true // note" the
// slashes are ordinary tokens. The empty test must come first because tokens[0] is read after it.
bool isComment(const StringVector& tokens) { return !tokens.empty() && StringUtil::startsWith(tokens[0], "//", false); }

// The capability keywords in the order the writer lists them.
struct CapabilityKeyword {
    // Doubles as the key in the type map and the capability map, so it must be unique across all
    // keyword kinds.
    const char* keyword;
    Capabilities cap;
};
// Shared by both directions: the constructor registers the rows for parsing and writeScript prints
// them, so a new row here is enough to read and write another capability.
const CapabilityKeyword kCapabilityKeywords[] = {
    {"fixed_function", RSC_FIXED_FUNCTION},
    {"automipmap", RSC_AUTOMIPMAP},
    {"blending", RSC_BLENDING},
    {"anisotropy", RSC_ANISOTROPY},
    {"dot3", RSC_DOT3},
    {"cubemapping", RSC_CUBEMAPPING},
    {"hwstencil", RSC_HWSTENCIL},
    {"vbo", RSC_VBO},
    {"vertex_program", RSC_VERTEX_PROGRAM},
    {"fragment_program", RSC_FRAGMENT_PROGRAM},
    {"scissor_test", RSC_SCISSOR_TEST},
    {"two_sided_stencil", RSC_TWO_SIDED_STENCIL},
    {"stencil_wrap", RSC_STENCIL_WRAP},
    {"hwocclusion", RSC_HWOCCLUSION},
    {"user_clip_planes", RSC_USER_CLIP_PLANES},
    {"vertex_format_ubyte4", RSC_VERTEX_FORMAT_UBYTE4},
    {"infinite_far_plane", RSC_INFINITE_FAR_PLANE},
    {"hwrender_to_texture", RSC_HWRENDER_TO_TEXTURE},
    {"texture_float", RSC_TEXTURE_FLOAT},
    {"non_power_of_2_textures", RSC_NON_POWER_OF_2_TEXTURES},
    {"texture_3d", RSC_TEXTURE_3D},
    {"point_sprites", RSC_POINT_SPRITES},
    {"point_extended_parameters", RSC_POINT_EXTENDED_PARAMETERS},
    {"vertex_texture_fetch", RSC_VERTEX_TEXTURE_FETCH},
    {"mipmap_lod_bias", RSC_MIPMAP_LOD_BIAS},
    // Written too, so that a write/read round trip keeps every capability that has a keyword.
    {"geometry_program", RSC_GEOMETRY_PROGRAM},
    {"hwrender_to_vertex_buffer", RSC_HWRENDER_TO_VERTEX_BUFFER},
    {"texture_compression", RSC_TEXTURE_COMPRESSION},
    {"texture_compression_dxt", RSC_TEXTURE_COMPRESSION_DXT},
    {"texture_compression_vtc", RSC_TEXTURE_COMPRESSION_VTC},
    {"texture_compression_pvrtc", RSC_TEXTURE_COMPRESSION_PVRTC},
    {"gl1_5_novbo", RSC_GL1_5_NOVBO},
    {"fbo", RSC_FBO},
    {"fbo_arb", RSC_FBO_ARB},
    {"fbo_ati", RSC_FBO_ATI},
    {"pbuffer", RSC_PBUFFER},
    {"gl1_5_nohwocclusion", RSC_GL1_5_NOHWOCCLUSION},
    {"perstageconstant", RSC_PERSTAGECONSTANT},
};

} // namespace

// Registers each keyword in two steps: addKeywordType says how its value is read, and a dispatch
// table or the capability map says where the value goes. With only the first step done, a line
// using the keyword is logged as undefined and skipped.
RenderSystemCapabilitiesSerializer::RenderSystemCapabilitiesSerializer() {
    typedef RenderSystemCapabilities C;

    addKeywordType("render_system_name", SET_STRING_METHOD);
    mSetStringMethodDispatchTable["render_system_name"] = &C::setRenderSystemName;
    addKeywordType("device_name", SET_STRING_METHOD);
    mSetStringMethodDispatchTable["device_name"] = &C::setDeviceName;
    // Driver version and vendor go through parsing setters because writeScript stores them as
    // text, made by toString and vendorToString.
    addKeywordType("driver_version", SET_STRING_METHOD);
    mSetStringMethodDispatchTable["driver_version"] = &C::parseDriverVersionFromString;
    addKeywordType("vendor", SET_STRING_METHOD);
    mSetStringMethodDispatchTable["vendor"] = &C::parseVendorFromString;

    // These names match the counts table in writeScript. A name added only here would be read but
    // not written; one added only there would be logged as unknown when the file is read back.
    const std::pair<const char*, SetIntMethod> ints[] = {
        {"num_world_matrices", &C::setNumWorldMatrices},
        {"num_texture_units", &C::setNumTextureUnits},
        {"stencil_buffer_bit_depth", &C::setStencilBufferBitDepth},
        {"num_vertex_blend_matrices", &C::setNumVertexBlendMatrices},
        {"num_multi_render_targets", &C::setNumMultiRenderTargets},
        {"vertex_program_constant_float_count", &C::setVertexProgramConstantFloatCount},
        {"vertex_program_constant_int_count", &C::setVertexProgramConstantIntCount},
        {"vertex_program_constant_bool_count", &C::setVertexProgramConstantBoolCount},
        {"fragment_program_constant_float_count", &C::setFragmentProgramConstantFloatCount},
        {"fragment_program_constant_int_count", &C::setFragmentProgramConstantIntCount},
        {"fragment_program_constant_bool_count", &C::setFragmentProgramConstantBoolCount},
        {"geometry_program_constant_float_count", &C::setGeometryProgramConstantFloatCount},
        {"geometry_program_constant_int_count", &C::setGeometryProgramConstantIntCount},
        {"geometry_program_constant_bool_count", &C::setGeometryProgramConstantBoolCount},
        {"num_vertex_texture_units", &C::setNumVertexTextureUnits},
    };
    for (const auto& e : ints) {
        addKeywordType(e.first, SET_INT_METHOD);
        mSetIntMethodDispatchTable[e.first] = e.second;
    }

    addKeywordType("non_pow2_textures_limited", SET_BOOL_METHOD);
    mSetBoolMethodDispatchTable["non_pow2_textures_limited"] = &C::setNonPOW2TexturesLimited;
    addKeywordType("vertex_texture_units_shared", SET_BOOL_METHOD);
    mSetBoolMethodDispatchTable["vertex_texture_units_shared"] = &C::setVertexTextureUnitsShared;

    addKeywordType("max_point_size", SET_REAL_METHOD);
    mSetRealMethodDispatchTable["max_point_size"] = &C::setMaxPointSize;

    // Capabilities need no setter of their own: the mapped enum value is passed to setCapability.
    for (const CapabilityKeyword& k : kCapabilityKeywords) {
        addKeywordType(k.keyword, SET_CAPABILITY_ENUM_BOOL);
        addCapabilitiesMapping(k.keyword, k.cap);
    }

    // Has no dispatch table entry, since parseCapabilitiesLines calls addShaderProfile directly
    // for this type.
    addKeywordType("shader_profile", ADD_SHADER_PROFILE_STRING);
}

RenderSystemCapabilitiesSerializer::CapabilityKeywordType
RenderSystemCapabilitiesSerializer::getKeywordType(const String& keyword) const {
    // A lookup with find leaves the map unchanged for an unknown word, which operator[] would
    // insert.
    auto it = mKeywordTypeMap.find(keyword);
    if (it != mKeywordTypeMap.end()) return it->second;
    logParseError("Can't find the type for keyword: " + keyword);
    // The caller's switch has a case for this value and logs a second message there, so one
    // unknown keyword gives two log entries.
    return UNDEFINED_CAPABILITY_TYPE;
}

// Writes one complete set and replaces any previous content of the file. caps is dereferenced
// without a check, so it must not be null. Failures are only logged; the caller gets no result to
// test.
void RenderSystemCapabilitiesSerializer::writeScript(const RenderSystemCapabilities* caps, const String& name,
                                                     const String& filename) {
    std::ofstream file(filename.c_str(), std::ios::out | std::ios::trunc);
    if (!file) {
        logLine("RenderSystemCapabilitiesSerializer::writeScript: cannot open '" + filename +
                    "' for writing; capabilities '" + name + "' not written",
                MESSAGE_CRITICAL);
        return;
    }

    // The quotes are required: parseScript rejects a header whose name is not enclosed in them.
    file << "render_system_capabilities \"" << name << "\"\n";
    // The brace stands on its own line because the parser accepts it only as the sole token.
    file << "{\n";
    // Values are written without quotes, even when they contain spaces; the parser joins the
    // tokens after the keyword again.
    file << "\trender_system_name " << caps->getRenderSystemName() << "\n\n";
    file << "\tdevice_name " << caps->getDeviceName() << "\n";
    file << "\tdriver_version " << caps->getDriverVersion().toString() << "\n";
    file << "\tvendor " << RenderSystemCapabilities::vendorToString(caps->getVendor()) << "\n\n";

    // Missing capabilities are written too, as false. Reading such a line changes nothing, but it
    // makes the file a full listing.
    for (const CapabilityKeyword& k : kCapabilityKeywords)
        file << "\t" << k.keyword << " " << StringConverter::toString(caps->hasCapability(k.cap)) << "\n";

    // One line per profile, since the reader takes a single profile from each shader_profile line.
    for (const String& profile : caps->getSupportedShaderProfiles()) file << "\tshader_profile " << profile << "\n";

    file << "\tmax_point_size " << StringConverter::toString(caps->getMaxPointSize()) << "\n";
    file << "\tnon_pow2_textures_limited " << StringConverter::toString(caps->getNonPOW2TexturesLimited()) << "\n";
    file << "\tvertex_texture_units_shared " << StringConverter::toString(caps->getVertexTextureUnitsShared())
         << "\n";

    const std::pair<const char*, unsigned int> counts[] = {
        {"num_world_matrices", caps->getNumWorldMatrices()},
        {"num_texture_units", caps->getNumTextureUnits()},
        {"stencil_buffer_bit_depth", caps->getStencilBufferBitDepth()},
        {"num_vertex_blend_matrices", caps->getNumVertexBlendMatrices()},
        {"num_multi_render_targets", caps->getNumMultiRenderTargets()},
        {"vertex_program_constant_float_count", caps->getVertexProgramConstantFloatCount()},
        {"vertex_program_constant_int_count", caps->getVertexProgramConstantIntCount()},
        {"vertex_program_constant_bool_count", caps->getVertexProgramConstantBoolCount()},
        {"fragment_program_constant_float_count", caps->getFragmentProgramConstantFloatCount()},
        {"fragment_program_constant_int_count", caps->getFragmentProgramConstantIntCount()},
        {"fragment_program_constant_bool_count", caps->getFragmentProgramConstantBoolCount()},
        {"geometry_program_constant_float_count", caps->getGeometryProgramConstantFloatCount()},
        {"geometry_program_constant_int_count", caps->getGeometryProgramConstantIntCount()},
        {"geometry_program_constant_bool_count", caps->getGeometryProgramConstantBoolCount()},
        {"num_vertex_texture_units", caps->getNumVertexTextureUnits()},
    };
    for (const auto& c : counts) file << "\t" << c.first << " " << StringConverter::toString(c.second) << "\n";

    file << "}\n";
    // Closing flushes the buffered output, so a late write error shows up in the stream state
    // tested next. Left to the destructor, it would go unnoticed.
    file.close();
    if (!file)
        logLine("RenderSystemCapabilitiesSerializer::writeScript: writing '" + filename + "' failed", MESSAGE_CRITICAL);
}

// Runs a small state machine: header, opening brace, body lines, and back to the header after the
// closing brace, so one stream may hold several sets. A null stream is ignored. A bad header ends
// the whole parse, while sets completed before it keep their values.
void RenderSystemCapabilitiesSerializer::parseScript(DataStreamPtr& stream) {
    enum ParseAction { PARSE_HEADER, FIND_OPEN_BRACE, COLLECT_LINES };
    if (!stream) return;

    // Holds the address of the caller's pointer, not a copy, so it must be cleared on every way
    // out. Since this state lives in the object, one serializer can run only one parse at a time.
    mCurrentStream = &stream;
    mCurrentLine = nullptr;
    mCurrentLineNumber = 0;
    mCurrentCapabilities = nullptr;

    ParseAction parseAction = PARSE_HEADER;
    // Tells a stream with no header at all from one that ended inside or after a set, for the
    // messages at the end.
    bool setStarted = false;
    // Body lines wait here until the closing brace; none is applied before that.
    CapabilitiesLinesList capabilitiesLines;
    String line;
    char buf[128];

    while (!stream->eof()) {
        // The limit is one less than the size of buf, which leaves a byte spare. The returned
        // length, not a terminator, decides how much is copied into line.
        size_t n = stream->readLine(buf, 127);
        line.assign(buf, n);
        // Counted before blank and comment lines are skipped, so that reported numbers include
        // them.
        ++mCurrentLineNumber;
        mCurrentLine = &line;
        StringUtil::trim(line);
        // split gives one empty token for an empty line.
        if (line.empty()) continue;
        StringVector tokens = StringUtil::split(line, " \t\n");
        if (tokens.empty() || isComment(tokens)) continue;

        switch (parseAction) {
        case PARSE_HEADER: {
            if (tokens[0] != "render_system_capabilities") {
                logParseError("The first keyword must be render_system_capabilities. RenderSystemCapabilities NOT created!");
                mCurrentStream = nullptr;
                mCurrentLine = nullptr;
                return;
            }
            // The name is cut from the raw line rather than from the tokens, so spaces inside the
            // quotes survive.
            String rest = line.substr(tokens[0].size());
            StringUtil::trim(rest);
            if (!StringUtil::match(rest, "\"*\"")) {
                logParseError("The argument to render_system_capabilities must be a quote delimited (\"...\") "
                              "string. RenderSystemCapabilities NOT created!");
                mCurrentStream = nullptr;
                mCurrentLine = nullptr;
                return;
            }
            // Strips the two quotes: for "My Card" with its quotes, rest has 9 characters and
            // substr(1, 7) yields My Card.
            String name = rest.substr(1, rest.size() - 2);
            setStarted = true;
            RenderSystemCapabilitiesManager* manager = RenderSystemCapabilitiesManager::getSingletonPtr();
            RenderSystemCapabilities* caps = new RenderSystemCapabilities();
            // From this call on the object is the manager's concern. The pointer is kept for
            // filling only when the manager accepted it.
            if (manager && manager->_addRenderSystemCapabilities(name, caps)) {
                mCurrentCapabilities = caps;
                logLine("Created RenderSystemCapabilities" + name);
            } else {
                // Refused (duplicate name, already deleted by the manager) or nowhere to keep it:
                // the body is still read so the next set starts at the right line.
                if (!manager) {
                    // No manager has taken the object, so it is freed here.
                    delete caps;
                    logParseError("no RenderSystemCapabilitiesManager exists; capabilities '" + name + "' ignored");
                }
                // Null makes parseCapabilitiesLines check the body without calling any setter.
                mCurrentCapabilities = nullptr;
            }
            parseAction = FIND_OPEN_BRACE;
            break;
        }
        case FIND_OPEN_BRACE:
            if (tokens.size() != 1 || tokens[0] != "{") {
                // The state stays the same, so following lines are tried until one consists of the
                // brace alone.
                logParseError("Expected '{' got: " + line + ". Continuing to next line.");
            } else {
                parseAction = COLLECT_LINES;
            }
            break;
        case COLLECT_LINES:
            if (tokens.size() == 1 && tokens[0] == "}") {
                // Must run before mCurrentCapabilities is reset, because the lines are applied to
                // that object. The list is then emptied so the next set does not inherit them.
                parseCapabilitiesLines(capabilitiesLines);
                capabilitiesLines.clear();
                mCurrentCapabilities = nullptr;
                parseAction = PARSE_HEADER;
            } else {
                // The line number is stored with the text because the lines are interpreted later,
                // when the read position has already moved on to the closing brace.
                capabilitiesLines.emplace_back(line, mCurrentLineNumber);
            }
            break;
        }
    }

    // Problems found at the end of the stream belong to no single line, so logParseError then
    // leaves out the number.
    mCurrentLine = nullptr;
    if (!setStarted)
        logParseError("The file is empty");
    else if (parseAction == FIND_OPEN_BRACE)
        logParseError("Bad .rendercaps file. Were not able to find a '{'");
    else if (parseAction == COLLECT_LINES)
        logParseError("Bad .rendercaps file. Were not able to find a '}'");

    mCurrentCapabilities = nullptr;
    mCurrentStream = nullptr;
}

// Applies the buffered lines in file order. A faulty line is logged and skipped, and the rest
// still take effect. For a keyword given twice, both lines are applied in turn.
void RenderSystemCapabilitiesSerializer::parseCapabilitiesLines(CapabilitiesLinesList& lines) {
    for (auto& entry : lines) {
        // Restores the position of the buffered line, so messages point to where it stood in the
        // file.
        mCurrentLine = &entry.first;
        mCurrentLineNumber = entry.second;

        StringVector tokens = StringUtil::split(entry.first, " \t");
        // Guarantees that tokens[1] exists for every case below; a keyword without a value is
        // reported here.
        if (tokens.size() < 2) {
            logParseError("No parameters given for the capability keyword");
            continue;
        }
        const String& keyword = tokens[0];
        // A refused set is only checked, not filled.
        RenderSystemCapabilities* caps = mCurrentCapabilities;

        switch (getKeywordType(keyword)) {
        case UNDEFINED_CAPABILITY_TYPE:
            logParseError("Unknown capability keyword: " + keyword);
            break;
        case SET_STRING_METHOD: {
            auto it = mSetStringMethodDispatchTable.find(keyword);
            if (it == mSetStringMethodDispatchTable.end()) {
                logParseError("undefined keyword: " + keyword);
                break;
            }
            // Rebuilds a value of several words: "device_name Foo 12 GT" gives "Foo 12 GT". A tab
            // between words becomes a space.
            String value = tokens[1];
            for (size_t i = 2; i < tokens.size(); ++i) value += " " + tokens[i];
            if (caps) (caps->*(it->second))(value);
            break;
        }
        case SET_INT_METHOD: {
            auto it = mSetIntMethodDispatchTable.find(keyword);
            if (it == mSetIntMethodDispatchTable.end()) {
                logParseError("undefined keyword: " + keyword);
                break;
            }
            // The setters take a ushort, so values from 0 to 65535 arrive unchanged. Tokens after
            // the first value are ignored.
            if (caps) (caps->*(it->second))(static_cast<ushort>(StringConverter::parseInt(tokens[1])));
            break;
        }
        case SET_BOOL_METHOD: {
            auto it = mSetBoolMethodDispatchTable.find(keyword);
            if (it == mSetBoolMethodDispatchTable.end()) {
                logParseError("undefined keyword: " + keyword);
                break;
            }
            // Both true and false reach the setter, unlike the capability keywords below.
            if (caps) (caps->*(it->second))(StringConverter::parseBool(tokens[1]));
            break;
        }
        case SET_REAL_METHOD: {
            auto it = mSetRealMethodDispatchTable.find(keyword);
            if (it == mSetRealMethodDispatchTable.end()) {
                logParseError("undefined keyword: " + keyword);
                break;
            }
            if (caps) (caps->*(it->second))(StringConverter::parseReal(tokens[1]));
            break;
        }
        case SET_CAPABILITY_ENUM_BOOL: {
            // False leaves the capability as it is rather than clearing it: after "vbo true", a
            // later "vbo false" in the same set has no effect.
            if (!StringConverter::parseBool(tokens[1])) break;
            auto it = mCapabilitiesMap.find(keyword);
            if (it == mCapabilitiesMap.end()) {
                logParseError("Undefined capability: " + keyword);
                break;
            }
            if (caps) caps->setCapability(it->second);
            break;
        }
        case ADD_SHADER_PROFILE_STRING:
            if (caps) caps->addShaderProfile(tokens[1]);
            break;
        }
    }
    // The caller clears the list next, so a pointer into it must not remain.
    mCurrentLine = nullptr;
}

// Prefixes the message with the stream name, and with the line number while a line is current.
// Outside a parse there is no stream and the call does nothing, so getKeywordType can then fail
// silently.
void RenderSystemCapabilitiesSerializer::logParseError(const String& error) const {
    if (!mCurrentStream || !*mCurrentStream) return;
    const String& streamName = (*mCurrentStream)->getName();
    if (mCurrentLine)
        logLine("Error in .rendercaps " + streamName + ":" + StringConverter::toString(mCurrentLineNumber) + " : " +
                error);
    else
        logLine("Error in .rendercaps " + streamName + " : " + error);
}

} // namespace Zorv
