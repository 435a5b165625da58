// The configuration helpers every render system plug-in uses: one parser of video modes and one
// check of option values, so that the plug-ins agree on what they accept.
#include "ZorvRenderSystem.h"

#include "ZorvException.h"
#include "ZorvStringConverter.h"
#include "ZorvStringUtil.h"

namespace Zorv {

namespace {
const char* const kVideoMode = "Video Mode";
const unsigned int kMaxVideoModeSize = 16384;
} // namespace

bool RenderSystem::parseVideoMode(const String& text, unsigned int& width, unsigned int& height) {
    StringVector parts = StringUtil::split(text, "x", 2);
    if (parts.size() != 2 || text.find('x') != text.rfind('x')) return false;
    unsigned int size[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        String p = parts[i];
        StringUtil::trim(p);
        // Digits only: no sign, no exponent; five digits cover the largest size.
        if (p.empty() || p.size() > 5 || p.find_first_not_of("0123456789") != String::npos) return false;
        size[i] = StringConverter::parseUnsignedInt(p);
        if (size[i] == 0 || size[i] > kMaxVideoModeSize) return false;
    }
    width = size[0];
    height = size[1];
    return true;
}

ConfigOption& RenderSystem::checkConfigOption(ConfigOptionMap& options, const String& name, const String& value,
                                              const char* source) {
    auto it = options.find(name);
    if (it == options.end())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Option named '" + name + "' does not exist.", source);
    ConfigOption& opt = it->second;
    if (opt.immutable)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Option '" + name + "' can no longer be changed.", source);
    if (name == kVideoMode) return opt;
    for (const String& v : opt.possibleValues)
        if (v == value) return opt;
    ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                String(source) + ": '" + value + "' is not a value of option '" + name + "' (one of " +
                    StringConverter::toString(opt.possibleValues) + ")",
                source);
}

String RenderSystem::videoModeProblem(const ConfigOptionMap& options) {
    auto it = options.find(kVideoMode);
    if (it == options.end()) return String();
    unsigned int w = 0, h = 0;
    if (parseVideoMode(it->second.currentValue, w, h)) return String();
    return "Video mode '" + it->second.currentValue + "' is not of the form \"W x H\" with sizes from 1 to " +
           StringConverter::toString(kMaxVideoModeSize);
}

} // namespace Zorv
