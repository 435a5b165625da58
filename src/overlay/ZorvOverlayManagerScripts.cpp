// The ".overlay" reader: a line-based format of overlays, containers, elements and templates.
// Problems are logged and the offending line (or block) skipped; nothing here throws, since a
// bad script must not stop its resource group from initialising.
#include "ZorvOverlayManager.h"

#include "ZorvDataStream.h"
#include "ZorvException.h"
#include "ZorvLogManager.h"
#include "ZorvOverlay.h"
#include "ZorvOverlayContainer.h"
#include "ZorvOverlayElement.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvStringUtil.h"
#include "ZorvStringConverter.h"

#include <limits>

namespace Zorv {

namespace {

// With no LogManager created yet the message is dropped, so scripts can be parsed before logging
// is set up.
void scriptLog(const String& message) {
    if (LogManager* lm = LogManager::getSingletonPtr()) lm->logMessage(message, MESSAGE_NORMAL);
}

// The engine's own exceptions carry a plain description; others only their text.
String describe(const std::exception& e) {
    if (const auto* ze = dynamic_cast<const Exception*>(&e)) return ze->getDescription();
    return e.what();
}

// The marker is looked for at the very start of the line. A "//" further along is left in place
// and reaches the parsers as part of the value.
bool isCommentOrEmpty(const String& line) { return line.empty() || line.compare(0, 2, "//") == 0; }

// Skips the rest of a block whose "{" has been read, nested blocks included.
void skipBlock(DataStreamPtr& chunk) {
    // The count starts at 1 for the brace the caller has consumed. Reading "{", "}", "}" takes it
    // 1, 2, 1, 0 and leaves the stream just after the block. A block that is missing its "}" ends
    // at the end of the stream.
    int depth = 1;
    while (depth > 0 && !chunk->eof()) {
        const String line = chunk->getLine();
        if (line == "{")
            ++depth;
        else if (line == "}")
            --depth;
    }
}

// Names the nearest holder for log messages: a parent container wins over the template flag, and
// that wins over the overlay.
String describeParent(OverlayContainer* parent, Overlay* overlay, bool isTemplate) {
    if (parent) return parent->getTypeName() + " " + parent->getName();
    if (isTemplate) return "template";
    return "overlay " + (overlay ? overlay->getName() : String());
}

} // namespace

// Reads the stream line by line, with pOverlay as the state: null means top level, where overlays
// and templates may start, and non-null means inside an overlay's braces. Nested blocks are
// consumed by parseChildren(), so a "}" seen by this loop closes the overlay itself. Streams
// without a name are not recorded in mLoadedScripts and are parsed each time they are given.
void OverlayManager::parseScript(DataStreamPtr& stream, const String& groupName) {
    if (stream.isNull()) return;
    const String scriptName = stream->getName();
    if (!scriptName.empty()) {
        if (mLoadedScripts.find(scriptName) != mLoadedScripts.end()) {
            scriptLog("Skipping loading overlay include: '" + scriptName + " as it is already loaded.");
            return;
        }
        // Entered before the body is read, so that a script including itself stops here.
        mLoadedScripts.insert(scriptName);
    }

    Overlay* pOverlay = nullptr;
    while (!stream->eof()) {
        String line = stream->getLine();
        if (isCommentOrEmpty(line)) continue;

        // Tested before the overlay state, so an include is honoured inside an overlay block too.
        // The included script still begins at top level, because the recursive call has a pOverlay
        // of its own.
        if (line.compare(0, 8, "#include") == 0) {
            // The angle brackets count as separators: "#include <menu.overlay>" gives "#include"
            // and "menu.overlay".
            const StringVector params = StringUtil::split(line, "\t\n ()<>");
            if (params.size() < 2) {
                scriptLog("Bad overlay include line: '" + line + "' in " + scriptName + ", expecting a file name");
                continue;
            }
            try {
                DataStreamPtr includeStream =
                    ResourceGroupManager::getSingleton().openResource(params[1], groupName, true);
                if (includeStream.isNull()) {
                    scriptLog("Could not open overlay include '" + params[1] + "' in " + scriptName);
                    continue;
                }
                parseScript(includeStream, groupName);
            } catch (const std::exception& e) {
                scriptLog("Could not open overlay include '" + params[1] + "' in " + scriptName + ": " +
                          describe(e));
            }
            continue;
        }

        if (!pOverlay) {
            if (StringUtil::startsWith(line, "overlay ")) {
                String overlayName = line.substr(8);
                StringUtil::trim(overlayName);
                try {
                    // If create() throws, the assignment does not happen and pOverlay stays null,
                    // so the loop carries on at top level once the handler has stepped over the
                    // block.
                    pOverlay = create(overlayName);
                    pOverlay->_notifyOrigin(scriptName);
                    skipToNextOpenBrace(stream);
                } catch (const std::exception& e) {
                    scriptLog("Skipping overlay '" + overlayName + "' in " + scriptName + ": " + describe(e));
                    // The opening brace is still unread when create() fails, and skipBlock()
                    // expects it to be consumed, hence the two steps in this order.
                    skipToNextOpenBrace(stream);
                    skipBlock(stream);
                }
            } else if (!parseChildren(stream, line, nullptr, true, nullptr)) {
                scriptLog("Bad overlay script line: '" + line + "' in " + scriptName +
                          ", expecting 'overlay name' or a template");
            }
            continue;
        }

        const StringVector params = StringUtil::split(line, "\t\n ()");
        if (!params.empty() && params[0] == "}") {
            pOverlay = nullptr;
            continue;
        }
        // Children are tried first. A line that parseChildren() declines, having read nothing
        // further from the stream, is then taken as an attribute of the overlay.
        if (!parseChildren(stream, line, pOverlay, false, nullptr)) parseAttrib(line, pOverlay);
    }
}

// Returns false when the line does not declare a child, which leaves it for the caller to
// interpret. True means the line was dealt with, even if it was malformed and merely logged, and
// the stream has moved on past it. With parseNewElement() it forms the recursion that walks nested
// blocks.
bool OverlayManager::parseChildren(DataStreamPtr& chunk, const String& line, Overlay* pOverlay, bool isTemplate,
                                   OverlayContainer* parent) {
    const StringVector params = StringUtil::split(line, "\t\n ()");
    size_t skipParam = 0;
    // The "template" keyword shifts the other tokens by one. It is optional: a top-level
    // "container" or "element" line without it is read as a template as well, since parseScript()
    // passes isTemplate as true there.
    if (isTemplate && !params.empty() && params[0] == "template") skipParam = 1;
    if (params.size() <= skipParam) return false;

    const String& kind = params[skipParam];
    const bool isContainer = kind == "container";
    // A plain element needs a container or a template around it; a container may also sit directly
    // in an overlay.
    if (!isContainer && !(kind == "element" && (parent || isTemplate))) return false;

    const size_t n = params.size();
    const String where = describeParent(parent, pOverlay, isTemplate);
    String templateName;
    // The line "container Panel(Menu) : Base" splits into container, Panel, Menu, ":" and Base,
    // which is five tokens, or six with a leading "template". Three tokens after skipParam mean no
    // inheritance, and templateName stays empty.
    if (n > skipParam + 3) {
        if (n != skipParam + 5) {
            scriptLog("Bad element/container line: '" + line + "' in " + where + ", expecting ':' templateName");
            skipToNextCloseBrace(chunk);
            return true;
        }
        if (params[skipParam + 3] != ":") {
            scriptLog("Bad element/container line: '" + line + "' in " + where +
                      ", expecting ':' for element inheritance");
            skipToNextCloseBrace(chunk);
            return true;
        }
        templateName = params[skipParam + 4];
    } else if (n < skipParam + 3) {
        scriptLog("Bad element/container line: '" + line + "' in " + where + ", expecting 'element type(name)'");
        skipToNextCloseBrace(chunk);
        return true;
    }

    // parseNewElement() starts from inside the block, so the brace has to be consumed before the
    // call.
    skipToNextOpenBrace(chunk);
    parseNewElement(chunk, params[skipParam + 1], params[skipParam + 2], isContainer, pOverlay, isTemplate,
                    templateName, parent);
    return true;
}

// Creates the element, attaches it to its container or overlay, then reads its block up to the
// matching "}". Children of a template are created with isTemplate set as well, because the flag
// is handed down through parseChildren().
void OverlayManager::parseNewElement(DataStreamPtr& chunk, const String& elemType, const String& elemName,
                                     bool /*isContainer*/, Overlay* pOverlay, bool isTemplate,
                                     const String& templateName, OverlayContainer* container) {
    OverlayElement* newElement = nullptr;
    try {
        newElement = createOverlayElementFromTemplate(templateName, elemType, elemName, isTemplate);
    } catch (const std::exception& e) {
        scriptLog("Skipping overlay element '" + elemName + "': " + describe(e));
        // The block is dropped with its nested children; otherwise its lines would be read as if
        // they belonged to the enclosing block.
        skipBlock(chunk);
        return;
    }

    // Whether the element can hold others is the type's to say, not the script's keyword.
    try {
        if (container) {
            container->addChild(newElement);
        } else if (pOverlay) {
            // The cast on the next line is valid only for containers, so the type is asked first.
            // An element that is refused here, or whose attachment throws, still has its block
            // read below, which keeps the stream in step with the braces.
            if (newElement->isContainer())
                pOverlay->add2D(static_cast<OverlayContainer*>(newElement));
            else
                scriptLog("Bad element/container line: element " + elemType + "(" + elemName +
                          ") is not a container and cannot sit directly in overlay " + pOverlay->getName());
        }
    } catch (const std::exception& e) {
        scriptLog("Could not attach overlay element '" + elemName + "': " + describe(e));
    }

    OverlayContainer* asParent = newElement->isContainer() ? static_cast<OverlayContainer*>(newElement) : nullptr;
    while (!chunk->eof()) {
        String line = chunk->getLine();
        if (isCommentOrEmpty(line)) continue;
        if (line == "}") return;
        if (asParent) {
            if (parseChildren(chunk, line, pOverlay, isTemplate, asParent)) continue;
        } else {
            const StringVector params = StringUtil::split(line, "\t\n ()");
            if (!params.empty() && (params[0] == "element" || params[0] == "container")) {
                // Only containers hold elements: report the line and drop the nested block.
                scriptLog("Bad element attribute line: '" + line + "' for element " + newElement->getName() +
                          " in overlay " + (pOverlay ? pOverlay->getName() : String()));
                // The nested block has to go as a whole, or its "}" would be taken for the end of
                // this element.
                skipToNextOpenBrace(chunk);
                skipBlock(chunk);
                continue;
            }
        }
        parseElementAttrib(line, pOverlay, newElement);
    }
}

void OverlayManager::parseAttrib(const String& line, Overlay* pOverlay) {
    // At most one split is made, so everything after the name stays together as the value.
    StringVector vecparams = StringUtil::split(line, "\t ", 1);
    String name = vecparams.empty() ? String() : vecparams[0];
    StringUtil::toLowerCase(name);
    if (name == "zorder" && vecparams.size() > 1) {
        const unsigned int z = StringConverter::parseUnsignedInt(vecparams[1]);
        // The value is clamped before narrowing: 70000 becomes 65535, where a bare cast would wrap
        // to 4464.
        pOverlay->setZOrder(static_cast<ushort>(std::min<unsigned int>(z, std::numeric_limits<ushort>::max())));
    } else {
        scriptLog("Bad overlay attribute line: '" + line + "' for overlay " + pOverlay->getName());
    }
}

// The name is lowercased before the lookup, while the value keeps its case and inner spaces:
// "Caption Hello World" sets "caption" to "Hello World". A name with no value passes an empty
// string.
void OverlayManager::parseElementAttrib(const String& line, Overlay* pOverlay, OverlayElement* pElement) {
    StringVector vecparams = StringUtil::split(line, "\t ", 1);
    String name = vecparams.empty() ? String() : vecparams[0];
    StringUtil::toLowerCase(name);
    String value = vecparams.size() > 1 ? vecparams[1] : String();
    StringUtil::trim(value);
    bool known = false;
    try {
        known = pElement->setParameter(name, value);
    } catch (const std::exception& e) {
        // A missing material or malformed caption text: the line is bad, the script goes on.
        scriptLog("Bad element attribute line: '" + line + "' for element " + pElement->getName() + " in overlay " +
                  (pOverlay ? pOverlay->getName() : String()) + ": " + describe(e));
        return;
    }
    if (!known)
        scriptLog("Bad element attribute line: '" + line + "' for element " + pElement->getName() + " in overlay " +
                  (pOverlay ? pOverlay->getName() : String()));
}

void OverlayManager::skipToNextCloseBrace(DataStreamPtr& chunk) {
    while (!chunk->eof()) {
        if (chunk->getLine() == "}") return;
    }
}

void OverlayManager::skipToNextOpenBrace(DataStreamPtr& chunk) {
    while (!chunk->eof()) {
        if (chunk->getLine() == "{") return;
    }
}

} // namespace Zorv
