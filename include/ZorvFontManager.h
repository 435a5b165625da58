/**
 * @file ZorvFontManager.h
 * @brief The resource manager of fonts (resource type "Font") and the reader of "*.fontdef" scripts.
 */
#ifndef ZORV_FONTMANAGER_H
#define ZORV_FONTMANAGER_H

#include "ZorvFont.h"
#include "ZorvResourceManager.h"
#include "ZorvSingleton.h"

namespace Zorv {

/**
 * @brief Makes `Font`s and reads font definitions (loading order 200, after the material scripts).
 *
 * A definition is a name (optionally after "font") and a block of attribute lines:
 * @code
 * font ZorvSans
 * {
 *     type        truetype
 *     source      DejaVuSans.ttf
 *     size        16
 *     resolution  96
 *     code_points 32-126 160-255
 * }
 * @endcode
 * Image fonts name an image as source and list "glyph <char or uNNN> u1 v1 u2 v2" lines. Bad
 * lines are logged and skipped; a script never stops its resource group's initialisation.
 * Made by Root; registers itself as resource manager and script loader.
 */
class ZORV_EXPORT FontManager : public ResourceManager, public Singleton<FontManager> {
public:
    FontManager();
    ~FontManager() override;

    void parseScript(DataStreamPtr& stream, const String& groupName) override;

    static FontManager& getSingleton();
    static FontManager* getSingletonPtr();

protected:
    Resource* createImpl(const String& name, ResourceHandle handle, const String& group, bool isManual,
                         ManualResourceLoader* loader, const NameValuePairList* createParams) override;

    void parseAttribute(const String& line, const FontPtr& font);
    void logBadAttrib(const String& line, const FontPtr& font);
};

template <> FontManager* Singleton<FontManager>::msSingleton;

} // namespace Zorv

#endif
