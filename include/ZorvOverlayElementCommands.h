/**
 * @file ZorvOverlayElementCommands.h
 * @brief The named parameters every overlay element type has ("left", "material", "metrics_mode", ...).
 */
#ifndef ZORV_OVERLAYELEMENTCOMMANDS_H
#define ZORV_OVERLAYELEMENTCOMMANDS_H

#include "ZorvPrerequisites.h"

#include "ZorvStringInterface.h"

namespace Zorv {

/// Parameter commands of `OverlayElement`; their targets are overlay elements.
namespace OverlayElementCommands {

#define ZORV_OVERLAY_ELEMENT_COMMAND(Name)                                                                             \
    class ZORV_EXPORT Name : public ParamCommand {                                                                     \
    public:                                                                                                            \
        String doGet(const void* target) const override;                                                               \
        void doSet(void* target, const String& val) override;                                                          \
    };

/// "left", in the element's metrics mode.
ZORV_OVERLAY_ELEMENT_COMMAND(CmdLeft)
/// "top", in the element's metrics mode.
ZORV_OVERLAY_ELEMENT_COMMAND(CmdTop)
/// "width", in the element's metrics mode.
ZORV_OVERLAY_ELEMENT_COMMAND(CmdWidth)
/// "height", in the element's metrics mode.
ZORV_OVERLAY_ELEMENT_COMMAND(CmdHeight)
/// "material"; an empty value is ignored.
ZORV_OVERLAY_ELEMENT_COMMAND(CmdMaterial)
/// "caption", as UTF-8 text.
ZORV_OVERLAY_ELEMENT_COMMAND(CmdCaption)
/// "metrics_mode": "pixels", "relative_aspect_adjusted", any other word relative.
ZORV_OVERLAY_ELEMENT_COMMAND(CmdMetricsMode)
/// "horz_align": "left", "right", any other word center.
ZORV_OVERLAY_ELEMENT_COMMAND(CmdHorizontalAlign)
/// "vert_align": "top", "bottom", any other word center.
ZORV_OVERLAY_ELEMENT_COMMAND(CmdVerticalAlign)
/// "visible": "true" shows, "false" hides, other words do nothing.
ZORV_OVERLAY_ELEMENT_COMMAND(CmdVisible)

#undef ZORV_OVERLAY_ELEMENT_COMMAND

} // namespace OverlayElementCommands

} // namespace Zorv

#endif
