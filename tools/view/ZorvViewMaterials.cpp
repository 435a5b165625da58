/*
 * Turns material script text into a map from material name to the settings of one pass. The lexer
 * and parser build a tree of nodes, and the helpers below walk it by looking for brace children,
 * which hold a block's contents. Each material starts from the defaults in ViewPass, and readPass
 * overwrites just the properties it recognises, so anything absent or unrecognised keeps its
 * default.
 */
#include "ZorvViewMaterials.h"

#include "ZorvScriptLexer.h"
#include "ZorvScriptParser.h"
#include "ZorvStringConverter.h"

namespace Zorv {
namespace Tools {

namespace {

// Returns a pointer into the node's own tree, so it is valid only while that tree lives. Null
// means the node has no brace block, which callers also use as a test.
const ConcreteNodeList* body(const ConcreteNodePtr& n) {
    for (const ConcreteNodePtr& c : n->children) {
        if (c->type == CNT_LBRACE) return &c->children;
    }
    return nullptr;
}

// A matching word without a block is passed over, and the result is a null pointer when nothing
// fits.
ConcreteNodePtr firstChild(const ConcreteNodePtr& n, const String& word) {
    if (const ConcreteNodeList* b = body(n)) {
        for (const ConcreteNodePtr& c : *b) {
            if (c->token == word && body(c)) return c;
        }
    }
    return ConcreteNodePtr();
}

// Looks at direct children only, so words inside a nested block are not mixed in with the node's
// own arguments.
StringVector values(const ConcreteNodePtr& n) {
    StringVector v;
    for (const ConcreteNodePtr& c : n->children) {
        if (c->type == CNT_WORD || c->type == CNT_QUOTE) v.push_back(c->token);
    }
    return v;
}

/// Three or four numbers as a colour; false when they are not.
bool colour(const StringVector& v, size_t from, size_t count, ColourValue& out) {
    if (v.size() < from + count) return false;
    // Alpha starts at 1, so "1 0 0" gives (1, 0, 0, 1). Writing to this local first leaves out
    // untouched when a later value is not a number.
    Real c[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < count; ++i) {
        if (!StringConverter::isNumber(v[from + i])) return false;
        c[i] = StringConverter::parseReal(v[from + i]);
    }
    out = ColourValue(c[0], c[1], c[2], c[3]);
    return true;
}

// Tracking bits accumulate across properties, hence the OR. Any other count of values leaves the
// target as it was.
void colourProperty(const StringVector& v, ColourValue& target, TrackVertexColourType bit, ViewPass& pass) {
    if (!v.empty() && v[0] == "vertexcolour") {
        pass.tracking = static_cast<TrackVertexColourType>(pass.tracking | bit);
    } else if (v.size() == 3 || v.size() == 4) {
        colour(v, 0, v.size(), target);
    }
}

void readPass(const ConcreteNodePtr& passNode, ViewPass& pass) {
    // The dereference relies on the caller passing a node that has a block, which firstChild
    // guarantees.
    for (const ConcreteNodePtr& p : *body(passNode)) {
        const StringVector v = values(p);
        if (p->token == "ambient") {
            colourProperty(v, pass.ambient, TVC_AMBIENT, pass);
        } else if (p->token == "diffuse") {
            colourProperty(v, pass.diffuse, TVC_DIFFUSE, pass);
        } else if (p->token == "emissive") {
            colourProperty(v, pass.emissive, TVC_EMISSIVE, pass);
        } else if (p->token == "specular") {
            if (!v.empty() && v[0] == "vertexcolour") {
                pass.tracking = static_cast<TrackVertexColourType>(pass.tracking | TVC_SPECULAR);
                if (v.size() > 1) pass.shininess = StringConverter::parseReal(v[1]);
            } else if (v.size() == 4 || v.size() == 5) {
                // The last value is the shininess, not part of the colour: "1 1 1 20" gives white
                // with alpha 1 and shininess 20, while a fifth value makes the fourth one alpha.
                colour(v, 0, v.size() - 1, pass.specular);
                pass.shininess = StringConverter::parseReal(v.back());
            }
        } else if (p->token == "scene_blend" && v.size() == 1) {
            pass.blended = v[0] != "replace";
            if (v[0] == "alpha_blend") {
                pass.source = SBF_SOURCE_ALPHA;
                pass.dest = SBF_ONE_MINUS_SOURCE_ALPHA;
            } else if (v[0] == "add") {
                pass.source = SBF_ONE;
                pass.dest = SBF_ONE;
            } else if (v[0] == "modulate") {
                pass.source = SBF_DEST_COLOUR;
                pass.dest = SBF_ZERO;
            } else if (v[0] == "colour_blend") {
                pass.source = SBF_SOURCE_COLOUR;
                pass.dest = SBF_ONE_MINUS_SOURCE_COLOUR;
            } else {
                // Reached by "replace" as well as by unlisted words; source and dest keep their
                // earlier values.
                pass.blended = false;
            }
        } else if (p->token == "depth_write" && v.size() == 1) {
            pass.depthWrite = StringConverter::parseBool(v[0], true);
        } else if (p->token == "lighting" && v.size() == 1) {
            pass.lighting = StringConverter::parseBool(v[0], true);
        } else if (p->token == "cull_hardware" && v.size() == 1) {
            if (v[0] == "none") pass.culling = CULL_NONE;
            if (v[0] == "clockwise") pass.culling = CULL_CLOCKWISE;
            if (v[0] == "anticlockwise") pass.culling = CULL_ANTICLOCKWISE;
        } else if (p->token == "texture_unit" && body(p)) {
            for (const ConcreteNodePtr& t : *body(p)) {
                const StringVector tv = values(t);
                // A unit without a texture name adds no entry, so positions in this list can
                // differ from unit positions.
                if (t->token == "texture" && !tv.empty()) pass.textures.push_back(tv[0]);
            }
        }
    }
}

} // namespace

std::map<String, ViewPass> readViewMaterials(const String& script, const String& fileName) {
    ScriptLexer lexer;
    ScriptParser parser;
    ConcreteNodeListPtr nodes = parser.parse(lexer.tokenize(script, fileName));
    std::map<String, ViewPass> out;
    for (const ConcreteNodePtr& m : *nodes) {
        if (m->token != "material" || m->children.empty() || !body(m)) continue;
        ViewPass pass;
        ConcreteNodePtr technique = firstChild(m, "technique");
        // Only the first technique with a block is searched; if it holds no usable pass, the
        // material is still listed, with defaults.
        ConcreteNodePtr passNode = technique.isNull() ? ConcreteNodePtr() : firstChild(technique, "pass");
        if (!passNode.isNull()) readPass(passNode, pass);
        // A repeated material name overwrites the earlier entry.
        out[m->children.front()->token] = pass;
    }
    return out;
}

} // namespace Tools
} // namespace Zorv
