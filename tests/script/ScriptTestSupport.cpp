/*
 * Turns a list of abstract nodes into one line of text so that tests can compare whole trees as
 * strings. It chooses the format by node type and calls itself for values and children.
 */
#include "ScriptTestSupport.h"

using namespace Zorv;

namespace ZorvTest {

std::string show(const AbstractNodeList& nodes) {
    std::string out;
    for (const AbstractNodePtr& n : nodes) {
        if (!out.empty()) out += " ";
        switch (n->type) {
        case ANT_OBJECT: {
            const ObjectAbstractNode& o = static_cast<const ObjectAbstractNode&>(*n);
            // An object without a name still gets the space after its class, so an unnamed pass
            // prints as "pass {...}".
            out += (o.abstract ? "abstract " : "") + o.cls + " " + o.name;
            if (!o.values.empty()) out += "(" + show(o.values) + ")";
            for (const String& b : o.bases) out += ":" + b;
            out += "{" + show(o.children) + "}";
            break;
        }
        case ANT_PROPERTY: {
            const PropertyAbstractNode& p = static_cast<const PropertyAbstractNode&>(*n);
            // A property keeps its parentheses even with no values, whereas an object drops them.
            out += p.name + "(" + show(p.values) + ")";
            break;
        }
        case ANT_VARIABLE_ACCESS: out += static_cast<const VariableAccessAbstractNode&>(*n).name; break;
        case ANT_IMPORT: out += "import " + static_cast<const ImportAbstractNode&>(*n).target; break;
        default: out += n->getValue(); break;
        }
    }
    return out;
}

} // namespace ZorvTest
