// Configuration files, read from a stream, then walked as an application would.
#include "ZorvConfigFile.h"
#include "ZorvFuzzSupport.h"

// Loads the input as a configuration file, then visits each section, its settings and a lookup of
// "key" there. Iterators are peeked before they advance, so key and value belong to one setting.
// Summing sizes uses every string returned.
ZORV_FUZZ_TARGET(data, size) {
    ZorvFuzz::environment();
    Zorv::ConfigFile config;
    config.load(ZorvFuzz::stream(data, size, "fuzz.cfg"));
    size_t seen = 0;
    Zorv::ConfigFile::SectionIterator sections = config.getSectionIterator();
    while (sections.hasMoreElements()) {
        const Zorv::String section = sections.peekNextKey();
        sections.moveNext();
        Zorv::ConfigFile::SettingsIterator settings = config.getSettingsIterator(section);
        while (settings.hasMoreElements()) {
            seen += settings.peekNextKey().size() + settings.peekNextValue().size();
            settings.moveNext();
        }
        seen += config.getSetting("key", section).size();
    }
    (void)seen;
}
