/*
 * Translates between parameter strings and the typed getters and setters of an overlay element.
 * Each command receives an untyped target, recovers the element through the two casting helpers
 * and calls the matching method, so dirty flags and unit handling stay in the element. Unknown
 * words do not raise an error here: the mode and alignment commands fall back to a default, and
 * visibility is left alone.
 */
#include "ZorvOverlayElementCommands.h"

#include "ZorvOverlayElement.h"
#include "ZorvStringConverter.h"

namespace Zorv {
namespace OverlayElementCommands {

namespace {

// The dictionary hands commands the element's StringInterface part, its first base.
const OverlayElement* element(const void* target) {
    // The cast goes back in two steps because a void pointer carries no type. Casting it straight
    // to OverlayElement would skip the adjustment needed when the base does not start at the
    // element's own address.
    return static_cast<const OverlayElement*>(static_cast<const StringInterface*>(target));
}
OverlayElement* element(void* target) { return static_cast<OverlayElement*>(static_cast<StringInterface*>(target)); }

} // namespace

// The number is in the element's current metrics mode, so "10" may mean pixels or screen widths.
// It has to be read together with metrics_mode.
String CmdLeft::doGet(const void* target) const { return StringConverter::toString(element(target)->getLeft()); }
void CmdLeft::doSet(void* target, const String& val) { element(target)->setLeft(StringConverter::parseReal(val)); }

String CmdTop::doGet(const void* target) const { return StringConverter::toString(element(target)->getTop()); }
void CmdTop::doSet(void* target, const String& val) { element(target)->setTop(StringConverter::parseReal(val)); }

String CmdWidth::doGet(const void* target) const { return StringConverter::toString(element(target)->getWidth()); }
void CmdWidth::doSet(void* target, const String& val) { element(target)->setWidth(StringConverter::parseReal(val)); }

String CmdHeight::doGet(const void* target) const { return StringConverter::toString(element(target)->getHeight()); }
void CmdHeight::doSet(void* target, const String& val) {
    element(target)->setHeight(StringConverter::parseReal(val));
}

String CmdMaterial::doGet(const void* target) const { return element(target)->getMaterialName(); }
void CmdMaterial::doSet(void* target, const String& val) {
    // An empty value is ignored, whereas setMaterialName would clear the material. Copying from an
    // element without a material thus leaves the target's own in place. A name that cannot be
    // found still throws.
    if (!val.empty()) element(target)->setMaterialName(val);
}

String CmdCaption::doGet(const void* target) const { return element(target)->getCaption().asUTF8(); }
void CmdCaption::doSet(void* target, const String& val) { element(target)->setCaption(DisplayString(val)); }

String CmdMetricsMode::doGet(const void* target) const {
    switch (element(target)->getMetricsMode()) {
    case GMM_PIXELS: return "pixels";
    case GMM_RELATIVE_ASPECT_ADJUSTED: return "relative_aspect_adjusted";
    case GMM_RELATIVE: return "relative";
    }
    // Not reached for the three known modes; it gives a result for any other value and matches the
    // default in doSet.
    return "relative";
}
// The comparison is case sensitive, and any other text, "Pixels" included, selects relative.
// Setting the mode also converts the numbers already stored in the element.
void CmdMetricsMode::doSet(void* target, const String& val) {
    if (val == "pixels")
        element(target)->setMetricsMode(GMM_PIXELS);
    else if (val == "relative_aspect_adjusted")
        element(target)->setMetricsMode(GMM_RELATIVE_ASPECT_ADJUSTED);
    else
        element(target)->setMetricsMode(GMM_RELATIVE);
}

String CmdHorizontalAlign::doGet(const void* target) const {
    switch (element(target)->getHorizontalAlignment()) {
    case GHA_LEFT: return "left";
    case GHA_RIGHT: return "right";
    case GHA_CENTER: return "center";
    }
    return "center";
}
// Text other than "left" or "right" centres the element, including misspelt or empty text.
void CmdHorizontalAlign::doSet(void* target, const String& val) {
    if (val == "left")
        element(target)->setHorizontalAlignment(GHA_LEFT);
    else if (val == "right")
        element(target)->setHorizontalAlignment(GHA_RIGHT);
    else
        element(target)->setHorizontalAlignment(GHA_CENTER);
}

String CmdVerticalAlign::doGet(const void* target) const {
    switch (element(target)->getVerticalAlignment()) {
    case GVA_TOP: return "top";
    case GVA_BOTTOM: return "bottom";
    case GVA_CENTER: return "center";
    }
    return "center";
}
// Follows the same pattern, with the centre as the fallback.
void CmdVerticalAlign::doSet(void* target, const String& val) {
    if (val == "top")
        element(target)->setVerticalAlignment(GVA_TOP);
    else if (val == "bottom")
        element(target)->setVerticalAlignment(GVA_BOTTOM);
    else
        element(target)->setVerticalAlignment(GVA_CENTER);
}

String CmdVisible::doGet(const void* target) const { return element(target)->isVisible() ? "true" : "false"; }
// Only the two exact words act; with anything else the element stays as visible as it was.
void CmdVisible::doSet(void* target, const String& val) {
    if (val == "true")
        element(target)->show();
    else if (val == "false")
        element(target)->hide();
}

} // namespace OverlayElementCommands
} // namespace Zorv
